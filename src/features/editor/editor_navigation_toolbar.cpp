#include "features/editor/editor_navigation_toolbar.h"

#include "features/editor/editor_version_commands.h"
#include "ui_kit/editor_widget_style.h"
#include "l10n/app_localizations.h"
#include "l10n/icon_button.h"
#include "l10n/tooltip.h"
#include "l10n/user_action.h"
#include "session/workspace_command_ids.h"
#include "theme/app_icons.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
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
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    _row = new QWidget(scroll);
    auto *row = new QHBoxLayout(_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    scroll->setWidget(_row);

    addButton(QStringLiteral("EditorPreviousItem"), QStringLiteral("navigate_before"), QStringLiteral("Previous structure item"), command_ids::previousNode);
    addButton(QStringLiteral("EditorNextItem"), QStringLiteral("navigate_next"), QStringLiteral("Next structure item"), command_ids::nextNode);
    addButton(QStringLiteral("EditorFocusMode"), QStringLiteral("center_focus_strong"), QStringLiteral("Focus mode"), command_ids::toggleFocusMode);

    _position = new QWidget(_row);
    _position->setObjectName(QStringLiteral("current-version-position"));
    _position->setFixedSize(positionWidth, rowHeight);
    auto *positionRow = new QHBoxLayout(_position);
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
    _aiMenu->setPopupMode(QToolButton::InstantPopup);
    _aiMenu->setAutoRaise(true);
    _aiMenu->setIconSize(QSize(IconButton::defaultIconSize, IconButton::defaultIconSize));
    _aiMenu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    Tooltip::attach(_aiMenu, QStringLiteral("AI tools"));
    _aiMenu->setMenu(new QMenu(_aiMenu));
    row->addWidget(_aiMenu);

    addButton(QStringLiteral("EditorNewVersion"), QStringLiteral("library_add"), QStringLiteral("New version"), command_ids::createVersion);
    addButton(QStringLiteral("EditorToggleLock"), QStringLiteral("lock_open"), QStringLiteral("Lock current version"), command_ids::toggleVersionLock);
    addButton(QStringLiteral("EditorTogglePin"), QStringLiteral("push_pin"), QStringLiteral("Pin current section"), editor_pane_commands::togglePinned);
    addButton(QStringLiteral("EditorShowInIdeaMap"), QStringLiteral("bubble_chart"), QStringLiteral("Show in idea map"), editor_pane_commands::showOnIdeaMap);
    addButton(QStringLiteral("EditorEditWithChildren"), QStringLiteral("view_stream"), QStringLiteral("Edit selected item with children"), editor_pane_commands::openContinuousEditor);
    addButton(QStringLiteral("EditorAddToCollection"), QStringLiteral("collections_bookmark"), QStringLiteral("Add to collection"), editor_pane_commands::addToCollection);
    addButton(QStringLiteral("EditorDetailsPanel"), QStringLiteral("view_sidebar"), QStringLiteral("Details panel"), editor_pane_commands::toggleInspector);
    row->addStretch(1);
}

IconButton *EditorNavigationToolbar::addButton(const QString &objectName, const QString &icon, const QString &tooltip,
                                               const char *commandId)
{
    const QString id = QString::fromLatin1(commandId);
    auto *button = new IconButton(
        icon, tooltip,
        [this, id]() {
            if (_inputs.actions)
                _inputs.actions->runCommand(id);
        },
        _row);
    button->setObjectName(objectName);
    _row->layout()->addWidget(button);
    return button;
}

bool EditorNavigationToolbar::offers(const char *commandId) const
{
    return _inputs.actions && _inputs.actions->offers(QString::fromLatin1(commandId));
}

int EditorNavigationToolbar::wholeWidth() const
{
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    return _row->sizeHint().width() + margins.left() + margins.right();
}

IconButton *EditorNavigationToolbar::button(const QString &objectName) const
{
    return _row->findChild<IconButton *>(objectName);
}

void EditorNavigationToolbar::refresh(const EditorPaneInputs &inputs)
{
    _inputs = inputs;
    const EditorPaneInputs &in = _inputs;
    const std::optional<NodeVersion> current = in.currentVersion();
    button(QStringLiteral("EditorPreviousItem"))->setEnabled(in.canGoToPreviousNode);
    button(QStringLiteral("EditorNextItem"))->setEnabled(in.canGoToNextNode);
    button(QStringLiteral("EditorFocusMode"))->setEnabled(in.canEdit);

    const int position = zembra::versionPosition(in.versions, in.currentVersionId);
    _position->setVisible(current && position >= 1);
    if (current && position >= 1) {
        editor_style::setIconPixmap(_positionIcon, QStringLiteral("history"), 18,
                                    editor_style::color(ColorRole::onSurfaceVariant));
        const QString count = QString::number(position) + QStringLiteral(" / ") + QString::number(in.versions.size());
        _positionText->setText(count);
        // Shrinks the numbers until they fit the box.
        QFont font = textFont(AppTextStyle::labelLarge);
        const int room = positionWidth - 12 - 18 - 4;
        while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(count) > room)
            font.setPixelSize(font.pixelSize() - 1);
        _positionText->setFont(font);
        _position->setToolTip(uiText(QStringLiteral("Current version")) + QStringLiteral(": ") + current->label
                              + QStringLiteral(" (") + count + QStringLiteral(")"));
    }

    button(QStringLiteral("EditorCompareVersions"))->setEnabled(in.versions.size() > 1);
    IconButton *check = button(QStringLiteral("EditorCheckSection"));
    check->setVisible(offers(command_ids::checkSection));
    check->setEnabled(in.canEdit);

    // The AI tools menu holds only the actions the window offers.
    QMenu *menu = _aiMenu->menu();
    clearMenuAfterUserActions(menu);
    const std::pair<const char *, const char *> aiEntries[] = {
        {uiKey("Revise with AI"), command_ids::reviseSectionWithAi},
        {uiKey("Export for AI"), command_ids::exportSectionForAi},
        {uiKey("Import from AI"), command_ids::importSectionFromAi},
    };
    for (const auto &[label, commandId] : aiEntries) {
        if (!offers(commandId))
            continue;
        QAction *action = menu->addAction(uiText(QString::fromUtf8(label)));
        action->setObjectName(QStringLiteral("ai-tools-") + QString::fromUtf8(label));
        const QString id = QString::fromLatin1(commandId);
        EditorPaneActions *actions = in.actions;
        QObject::connect(action, &QAction::triggered, menu, [actions, id]() {
            runUserAction([actions, id]() { actions->runCommand(id); });
        });
    }
    _aiMenu->setVisible(!menu->isEmpty());
    _aiMenu->setEnabled(in.canEdit);
    _aiMenu->setIcon(app_icons::icon(QStringLiteral("auto_awesome"), editor_style::color(ColorRole::onSurfaceVariant),
                                     editor_style::color(ColorRole::outline)));

    button(QStringLiteral("EditorNewVersion"))->setEnabled(in.canEdit);
    IconButton *lock = button(QStringLiteral("EditorToggleLock"));
    lock->setIconName(in.currentVersionLocked ? QStringLiteral("lock") : QStringLiteral("lock_open"));
    lock->setEnglishTooltip(in.currentVersionLocked ? QStringLiteral("Unlock current version")
                                                    : QStringLiteral("Lock current version"));
    lock->setEnabled(current.has_value());
    IconButton *pin = button(QStringLiteral("EditorTogglePin"));
    pin->setEnglishTooltip(in.isPinnedNode ? QStringLiteral("Unpin current section")
                                           : QStringLiteral("Pin current section"));
    pin->setSelected(in.isPinnedNode);
    // Pinning is offered once the window can pin.
    pin->setEnabled(in.canEdit && offers(editor_pane_commands::togglePinned));
    IconButton *ideaMap = button(QStringLiteral("EditorShowInIdeaMap"));
    ideaMap->setVisible(offers(editor_pane_commands::showOnIdeaMap));
    ideaMap->setEnabled(in.canEdit);
    IconButton *continuous = button(QStringLiteral("EditorEditWithChildren"));
    continuous->setVisible(offers(editor_pane_commands::openContinuousEditor));
    continuous->setEnabled(true);
    IconButton *collection = button(QStringLiteral("EditorAddToCollection"));
    collection->setVisible(offers(editor_pane_commands::addToCollection));
    collection->setEnabled(in.canEdit);
    button(QStringLiteral("EditorDetailsPanel"))->setEnabled(in.canEdit);
}

} // namespace zembra
