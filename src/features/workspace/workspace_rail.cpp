/*
 * Builds the narrow button column at the side of the workspace and keeps it in step with one set
 * of inputs. The constructor lays out the fixed parts, and update() then applies the inputs to
 * them; setInputs() replaces the inputs and runs update() again. Mode buttons are rebuilt only
 * when the list of modes changes, while handlers, colours and icons are set on each update. The
 * rail holds no mode of its own: a press calls back to the owner, and the highlight moves when new
 * inputs arrive.
 */
#include "features/workspace/workspace_rail.h"

#include "l10n/icon_button.h"
#include "theme/app_theme.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zembra {

namespace {

IconButton *railButton(const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *button = new IconButton(icon, tooltip, nullptr, parent);
    button->setFixedSize(WorkspaceRail::width, WorkspaceRail::buttonHeight);
    // Rules of the button alone: a rule without a selector would also style
    // the button's tooltip.
    button->setStyleSheet(QStringLiteral("QToolButton { border-radius: 0px; }"));
    return button;
}

// The line sits in a holder whose layout margins indent it on both sides, so the divider takes the
// full rail width while the visible line is shorter.
QWidget *railDivider(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(WorkspaceRail::dividerIndent, 0, WorkspaceRail::dividerIndent, 0);
    auto *line = new QFrame(holder);
    line->setFixedHeight(1);
    setThemeBackground(line, ColorRole::outlineVariant);
    row->addWidget(line);
    return holder;
}

} // namespace

WorkspaceRail::WorkspaceRail(WorkspaceRailInputs inputs, QWidget *parent)
    : QWidget(parent)
    , _inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("WorkspaceRail"));
    setFixedWidth(width);
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    setThemeBackground(this, ColorRole::surfaceContainerLow);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _structureButton = railButton(QStringLiteral("keyboard_double_arrow_left"), QStringLiteral("Hide structure panel"),
                                  this);
    _structureButton->setObjectName(QStringLiteral("RailStructureToggle"));
    column->addWidget(_structureButton);
    column->addWidget(railDivider(this));

    // The mode buttons scroll when the window is short.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    _modeColumn = new QWidget(scroll);
    auto *modeColumn = new QVBoxLayout(_modeColumn);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    modeColumn->setSpacing(0);
    // The stretch stays last in the column and takes the spare height, which keeps the mode
    // buttons together at the top.
    modeColumn->addStretch(1);
    scroll->setWidget(_modeColumn);
    // The scroll area alone has a stretch factor, so it absorbs the height left over and the trash
    // button stays at the bottom.
    column->addWidget(scroll, 1);

    column->addWidget(railDivider(this));
    _trashButton = railButton(QStringLiteral("delete_outline"), QStringLiteral("Trash"), this);
    _trashButton->setObjectName(QStringLiteral("RailTrash"));
    column->addWidget(_trashButton);
    update();
}

void WorkspaceRail::setInputs(WorkspaceRailInputs inputs)
{
    _inputs = std::move(inputs);
    update();
}

// Brings the buttons in line with the modes and returns at once when the list is the one last
// built, so a mere change of the current mode keeps the existing widgets. Mode ids must be
// distinct, as they key the button map.
void WorkspaceRail::buildModeButtons()
{
    if (_builtModes == _inputs.modes)
        return;
    // Deleting a widget also removes it from its layout, so only the stretch is left when the new
    // buttons go in.
    for (auto &entry : _modeButtons)
        delete entry.second;
    _modeButtons.clear();
    auto *modeColumn = static_cast<QVBoxLayout *>(_modeColumn->layout());
    int row = 0;
    for (const WorkspaceRailMode &mode : _inputs.modes) {
        IconButton *button = railButton(mode.icon, mode.tooltip, _modeColumn);
        button->setObjectName(QStringLiteral("RailMode_") + mode.id);
        _modeButtons.emplace(mode.id, button);
        // Inserting by index puts the buttons ahead of the stretch: three modes take positions 0,
        // 1 and 2, and the stretch moves to 3.
        modeColumn->insertWidget(row++, button);
    }
    _builtModes = _inputs.modes;
}

// Applies the whole of the inputs, so it can be called repeatedly with the same outcome. It hides
// QWidget::update(), so calling it on the rail does not merely request a repaint.
void WorkspaceRail::update()
{
    // Has to come first: the loop below looks buttons up with at(), which throws for an id that
    // has no button.
    buildModeButtons();
    const bool editorMode = _inputs.mode == QStringLiteral("editor");
    _structureButton->setIconName(_inputs.structurePanelShown ? QStringLiteral("keyboard_double_arrow_left")
                                                              : QStringLiteral("keyboard_double_arrow_right"));
    _structureButton->setEnglishTooltip(_inputs.structurePanelShown ? QStringLiteral("Hide structure panel")
                                                                    : QStringLiteral("Show structure panel"));
    // The structure panel can be toggled only in editor mode; in other modes the button gets an
    // empty handler.
    _structureButton->setOnPressed(editorMode ? _inputs.toggleStructurePanel : nullptr);

    for (const WorkspaceRailMode &railMode : _inputs.modes) {
        IconButton *button = _modeButtons.at(railMode.id);
        const QString &mode = railMode.id;
        // A mode that needs a book is enabled only while one is open. With needsBook true and
        // bookOpen false, press stays empty.
        const bool enabled = !railMode.needsBook || _inputs.bookOpen;
        std::function<void()> press;
        // The handler captures copies of the callback and the id, so it does not refer to _inputs,
        // which setInputs() may replace.
        if (enabled && _inputs.setMode)
            press = [setMode = _inputs.setMode, mode]() { setMode(mode); };
        button->setOnPressed(press);
        const bool current = mode == _inputs.mode;
        button->setIconColor(current ? std::optional<QColor>(ThemeScope::instance().theme().color(
                                           ColorRole::onPrimaryContainer))
                                     : std::nullopt);
        // Both branches repeat the square corners, because setting a style sheet replaces the
        // whole previous one.
        button->setStyleSheet(
            current ? QStringLiteral("QToolButton { border-radius: 0px; background-color: %1; }")
                          .arg(ThemeScope::instance().theme().color(ColorRole::primaryContainer).name())
                    : QStringLiteral("QToolButton { border-radius: 0px; }"));
        button->setProperty("current", current);
    }
    _trashButton->setOnPressed(_inputs.bookOpen ? _inputs.showTrash : nullptr);
}

} // namespace zembra
