#include "features/workspace/zembra_workspace_app_bar.h"

#include "l10n/icon_button.h"
#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace zembra {

ZembraWorkspaceAppBar::ZembraWorkspaceAppBar(ZembraWorkspaceAppBarInputs inputs, QWidget *parent)
    : InputsPlaceholder(QStringLiteral("ZembraWorkspaceAppBar"), std::move(inputs), parent)
{
    setFixedHeight(height);
    setThemeBackground(this, ColorRole::surfaceContainer);
    QLayout *content = replaceContent();
    auto *row = new QHBoxLayout();
    static_cast<QBoxLayout *>(content)->addLayout(row);
    content->setContentsMargins(0, 0, 0, 0);
    row->setContentsMargins(16, 4, 8, 4);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("AppBarTitle"));
    applyTextStyle(_title, AppTextStyle::titleMedium);
    row->addWidget(_title, 1);
    _previous = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Previous structure item"), nullptr, this);
    _next = new IconButton(QStringLiteral("arrow_forward"), QStringLiteral("Next structure item"), nullptr, this);
    _save = new IconButton(QStringLiteral("save"), QStringLiteral("Save"), nullptr, this);
    _save->setObjectName(QStringLiteral("AppBarSave"));
    _focus = new IconButton(QStringLiteral("center_focus_strong"), QStringLiteral("Focus mode"), nullptr, this);
    _focus->setObjectName(QStringLiteral("AppBarFocus"));
    for (IconButton *button : {_previous, _next, _save, _focus})
        row->addWidget(button);
    update();
}

void ZembraWorkspaceAppBar::refresh(ZembraWorkspaceAppBarInputs inputs)
{
    setInputs(std::move(inputs));
    update();
}

void ZembraWorkspaceAppBar::update()
{
    const ZembraWorkspaceAppBarInputs &in = inputs();
    _title->setText(in.title);
    _previous->setOnPressed(in.canGoToPreviousNode ? in.goToPreviousNode : nullptr);
    _next->setOnPressed(in.canGoToNextNode ? in.goToNextNode : nullptr);
    _save->setOnPressed(in.selectionIsTextNode && !in.currentVersionLocked ? in.save : nullptr);
    _focus->setOnPressed(in.projectOpen ? in.toggleFocusMode : nullptr);
    _focus->setSelected(in.focusMode);
}

} // namespace zembra
