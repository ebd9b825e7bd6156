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
    button->setStyleSheet(QStringLiteral("border-radius: 0px;"));
    return button;
}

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
    auto *modes = new QWidget(scroll);
    auto *modeColumn = new QVBoxLayout(modes);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    modeColumn->setSpacing(0);
    for (WorkspaceMode mode : allWorkspaceModes) {
        const WorkspaceModeButton look = workspaceModeButton(mode);
        IconButton *button = railButton(QString::fromLatin1(look.icon), QString::fromUtf8(look.tooltip), modes);
        button->setObjectName(QStringLiteral("RailMode_") + enumName(mode));
        _modeButtons.emplace(mode, button);
        modeColumn->addWidget(button);
    }
    modeColumn->addStretch(1);
    scroll->setWidget(modes);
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

void WorkspaceRail::update()
{
    const bool editorMode = _inputs.mode == WorkspaceMode::editor;
    _structureButton->setIconName(_inputs.structurePanelShown ? QStringLiteral("keyboard_double_arrow_left")
                                                              : QStringLiteral("keyboard_double_arrow_right"));
    _structureButton->setEnglishTooltip(_inputs.structurePanelShown ? QStringLiteral("Hide structure panel")
                                                                    : QStringLiteral("Show structure panel"));
    _structureButton->setOnPressed(editorMode ? _inputs.toggleStructurePanel : nullptr);

    for (auto &[mode, button] : _modeButtons) {
        const bool enabled = mode == WorkspaceMode::editor || _inputs.bookOpen;
        std::function<void()> press;
        if (enabled && _inputs.setMode)
            press = [setMode = _inputs.setMode, mode = mode]() { setMode(mode); };
        button->setOnPressed(press);
        const bool current = mode == _inputs.mode;
        button->setIconColor(current ? std::optional<QColor>(ThemeScope::instance().theme().color(
                                           ColorRole::onPrimaryContainer))
                                     : std::nullopt);
        button->setStyleSheet(
            current ? QStringLiteral("border-radius: 0px; background-color: %1;")
                          .arg(ThemeScope::instance().theme().color(ColorRole::primaryContainer).name())
                    : QStringLiteral("border-radius: 0px;"));
        button->setProperty("current", current);
    }
    _trashButton->setOnPressed(_inputs.bookOpen ? _inputs.showTrash : nullptr);
}

} // namespace zembra
