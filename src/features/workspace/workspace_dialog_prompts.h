#pragma once

#include "ui_kit/workspace_prompts.h"

#include <QPointer>
#include <QWidget>

namespace zembra {

// The window's modal questions as real dialogs over the given window.
class WorkspaceDialogPrompts : public WorkspacePrompts
{
public:
    explicit WorkspaceDialogPrompts(QWidget *window);

    QCoro::Task<std::optional<int>> choose(UiText title, UiText text, std::vector<PromptAction> actions) override;

private:
    QPointer<QWidget> _window;
};

} // namespace zembra
