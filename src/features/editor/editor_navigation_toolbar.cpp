/*
 * Builds the row of tool buttons once and then keeps it in step with two sources: the inputs
 * handed to refresh() and the command registry those inputs carry. The constructor only creates
 * the controls and binds them to command ids. refresh() follows the registry, redraws the version
 * counter and the icons, and ends in applyCommands(). The registry's change signal runs
 * applyCommands() alone, so a command that changes between redraws still reaches the buttons and
 * the AI tools menu, whose entries are made again each time.
 */
#include "features/editor/editor_navigation_toolbar.h"

#include "features/editor/editor_version_commands.h"
#include "ui_kit/editor_widget_style.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/number_text.h"
#include "l10n/tooltip.h"
#include "l10n/user_action.h"
#include "session/command_registry.h"
#include "session/workspace_command_ids.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QAction>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

namespace zembra {

EditorNavigationToolbar::EditorNavigationToolbar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EditorNavigationToolbar"));
    setFixedHeight(rowHeight);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row grows with the toolbar while there is room; once its contents need more, the area
    // scrolls sideways.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    // The row and its layout must exist before the first addButton(), which appends to them: the
    // order of the calls below is the order on screen.
    _row = new QWidget(scroll);
    auto *row = new QHBoxLayout(_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    scroll->setWidget(_row);

    addButton(QStringLiteral("EditorPreviousItem"), QStringLiteral("navigate_before"), QStringLiteral("Previous structure item"), command_ids::previousNode);
    addButton(QStringLiteral("EditorNextItem"), QStringLiteral("navigate_next"), QStringLiteral("Next structure item"), command_ids::nextNode);
    addButton(QStringLiteral("EditorFocusMode"), QStringLiteral("center_focus_strong"), QStringLiteral("Focus mode"), editor_pane_commands::enterFocusMode);

    _position = new QWidget(_row);
    _position->setObjectName(QStringLiteral("current-version-position"));
    // The fixed width keeps the buttons after the box in place while the numbers change length;
    // refresh() fits the text to the box instead.
    _position->setFixedSize(positionWidth, rowHeight);
    auto *positionRow = new QHBoxLayout(_position);
    // refresh() subtracts these side margins (6 + 6) and the spacing of 4 again when it works out
    // the room for the numbers, so they change together.
    positionRow->setContentsMargins(6, 0, 6, 0);
    positionRow->setSpacing(4);
    _positionIcon = new QLabel(_position);
    _positionText = new QLabel(_position);
    applyTextStyle(_positionText, AppTextStyle::labelLarge);
    positionRow->addWidget(_positionIcon);
    positionRow->addWidget(_positionText, 1);
    row->addWidget(_position);

    addButton(QStringLiteral("EditorCompareVersions"), QStringLiteral("compare"), QStringLiteral("Compare versions"), command_ids::compareVersions);
    addButton(QStringLiteral("EditorCheckSection"), QStringLiteral("spellcheck"), QStringLiteral("Check current section"), command_ids::checkSection);

    _aiMenu = new QToolButton(_row);
    _aiMenu->setObjectName(QStringLiteral("ai-tools-menu"));
    // The button has no action of its own: a press opens the menu at once.
    _aiMenu->setPopupMode(QToolButton::InstantPopup);
    _aiMenu->setAutoRaise(true);
    _aiMenu->setIconSize(QSize(IconButton::defaultIconSize, IconButton::defaultIconSize));
    _aiMenu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    Tooltip::attach(_aiMenu, QStringLiteral("AI tools"));
    // The button owns this one menu for its whole life; fillAiMenu() replaces only the entries.
    _aiMenu->setMenu(new QMenu(_aiMenu));
    row->addWidget(_aiMenu);

    addButton(QStringLiteral("EditorNewVersion"), QStringLiteral("library_add"), QStringLiteral("New version"), command_ids::createVersion);
    addButton(QStringLiteral("EditorToggleLock"), QStringLiteral("lock_open"), QStringLiteral("Lock current version"), command_ids::toggleVersionLock);
    addButton(QStringLiteral("EditorTogglePin"), QStringLiteral("push_pin"), QStringLiteral("Pin current section"), editor_pane_commands::togglePinned);
    addButton(QStringLiteral("EditorShowInIdeaMap"), QStringLiteral("bubble_chart"), QStringLiteral("Show in idea map"), editor_pane_commands::showOnIdeaMap);
    addButton(QStringLiteral("EditorEditWithChildren"), QStringLiteral("view_stream"), QStringLiteral("Edit selected item with children"), editor_pane_commands::openContinuousEditor);
    addButton(QStringLiteral("EditorAddToCollection"), QStringLiteral("collections_bookmark"), QStringLiteral("Add to collection"), editor_pane_commands::addToCollection);
    addButton(QStringLiteral("EditorDetailsPanel"), QStringLiteral("view_sidebar"), QStringLiteral("Details panel"), editor_pane_commands::toggleInspector);
    // Takes the spare width, so the buttons stay together at the leading edge.
    row->addStretch(1);
}

// The object name is what button() looks a control up by, so it has to be unique within the row.
IconButton *EditorNavigationToolbar::addButton(const QString &objectName, const QString &icon, const QString &tooltip,
                                               const char *commandId)
{
    auto *button = new IconButton(icon, tooltip, nullptr, _row);
    button->setObjectName(objectName);
    _row->layout()->addWidget(button);
    // The lock and the pin say what a press will do, as their owner words it.
    _bindings.bind(button, commandId, {.tooltipFromText = true, .selectionFromChecked = true});
    return button;
}

// Runs at the end of each refresh() and on the registry's change signal. Without a registry the AI
// tools menu ends up empty and its button hidden.
void EditorNavigationToolbar::applyCommands()
{
    _bindings.apply(_commands);
    fillAiMenu();
}

void EditorNavigationToolbar::fillAiMenu()
{
    // The AI tools menu holds the entries whose commands are offered (shown);
    // an entry triggers its command's action.
    QMenu *menu = _aiMenu->menu();
    // The old entries go first, or every call would add the same tools once more.
    clearMenuAfterUserActions(menu);
    // Each label serves twice: translated as the entry's text, and as it stands in the entry's
    // object name, which therefore stays the same in every language.
    const std::pair<const char *, const char *> aiEntries[] = {
        {uiKey("Revise with AI"), command_ids::reviseSectionWithAi},
        {uiKey("Export for AI"), command_ids::exportSectionForAi},
        {uiKey("Import from AI"), command_ids::importSectionFromAi},
    };
    bool enabled = false;
    for (const auto &[label, commandId] : aiEntries) {
        // A missing registry and an unknown id both give null here, and the entry is left out like
        // that of a hidden command.
        QAction *command = _commands ? _commands->find(QString::fromLatin1(commandId)) : nullptr;
        if (!command || !command->isVisible())
            continue;
        QAction *entry = menu->addAction(uiText(QString::fromUtf8(label)));
        entry->setObjectName(QStringLiteral("ai-tools-") + QString::fromUtf8(label));
        entry->setEnabled(command->isEnabled());
        // One usable entry is enough to enable the button: with two entries shown and one enabled
        // the menu opens, with both disabled the button stays visible but greyed.
        enabled = enabled || command->isEnabled();
        // The entry does not own the command's action, which may be gone by the time the entry is
        // used; the guarded pointer then turns the press into nothing.
        QPointer<QAction> target(command);
        QObject::connect(entry, &QAction::triggered, menu, [target]() {
            runUserAction([target]() {
                if (target)
                    target->trigger();
            });
        });
    }
    _aiMenu->setVisible(!menu->isEmpty());
    _aiMenu->setEnabled(enabled);
}

// Measures the row inside the scroll area, since the area itself may be narrower than its
// contents. Hidden buttons take no part in the size hint, so the result changes with the commands
// shown. EditorPane::minimumSizeHint() builds on it.
int EditorNavigationToolbar::wholeWidth() const
{
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    return _row->sizeHint().width() + margins.left() + margins.right();
}

// Answers null for a name no button has; refresh() uses the result for the lock unchecked, so that
// name must match the constructor's.
IconButton *EditorNavigationToolbar::button(const QString &objectName) const
{
    return _row->findChild<IconButton *>(objectName);
}

void EditorNavigationToolbar::refresh(const EditorPaneInputs &inputs)
{
    _inputs = inputs;
    const EditorPaneInputs &in = _inputs;
    // Reconnects only when the registry is another one. Dropping the kept connection first leaves
    // one connection at a time, so a change does not fill the menu twice.
    if (_commands != in.commands) {
        disconnect(_commandsChanged);
        _commands = in.commands;
        if (_commands)
            _commandsChanged = connect(_commands, &CommandRegistry::changed, this, &EditorNavigationToolbar::applyCommands);
    }
    const std::optional<NodeVersion> current = in.currentVersion();

    // The namespace is spelled out because the member function of the same name hides the free
    // one. Positions count from 1; anything lower means the current version has no place in the
    // list.
    const int position = zembra::versionPosition(in.versions, in.currentVersionId);
    _position->setVisible(current && position >= 1);
    if (current && position >= 1) {
        editor_style::setIconPixmap(_positionIcon, QStringLiteral("history"), 18,
                                    editor_style::color(ColorRole::onSurfaceVariant));
        const QString count = formatGroupedInteger(qint64(position)) + QStringLiteral(" / ") + formatGroupedInteger(qint64(in.versions.size()));
        // The font below starts from the full text style on every redraw, so a count that gets
        // shorter grows back to its normal size.
        _positionText->setText(count);
        // Shrinks the numbers until they fit the box.
        QFont font = textFont(AppTextStyle::labelLarge);
        // 88 less 12 for the side margins, 18 for the icon and 4 for the spacing leaves 54 pixels.
        const int room = positionWidth - 12 - 18 - 4;
        // Stops at 8 pixels even if the count is still too wide; the tooltip carries it in full.
        // The style's font must be sized in pixels, as pixelSize() answers -1 for one sized in
        // points.
        while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(count) > room)
            font.setPixelSize(font.pixelSize() - 1);
        _positionText->setFont(font);
        _position->setToolTip(uiText(QStringLiteral("Current version")) + QStringLiteral(": ") + current->label
                              + QStringLiteral(" (") + count + QStringLiteral(")"));
    }

    // The icon is painted in fixed colours, so it has to be made again on each redraw to follow a
    // theme switch.
    _aiMenu->setIcon(app_icons::icon(QStringLiteral("auto_awesome"), editor_style::color(ColorRole::onSurfaceVariant),
                                     editor_style::disabledGlyphColor()));
    // Only the padlock's shape comes from the inputs; the button's wording and state come from its
    // command.
    button(QStringLiteral("EditorToggleLock"))
        ->setIconName(in.currentVersionLocked ? QStringLiteral("lock") : QStringLiteral("lock_open"));
    // The menu's entries are translated anew with every redraw.
    applyCommands();
}

} // namespace zembra
