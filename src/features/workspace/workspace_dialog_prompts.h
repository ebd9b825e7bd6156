#pragma once

#include "ui_kit/workspace_prompts.h"

#include <QPointer>
#include <QWidget>

class QDialog;

namespace zembra {

// The window's modal questions as real dialogs over the given window.
class WorkspaceDialogPrompts : public WorkspacePrompts
{
public:
    explicit WorkspaceDialogPrompts(QWidget *window);

    QCoro::Task<std::optional<int>> choose(UiText title, UiText text, std::vector<PromptAction> actions) override;
    QCoro::Task<std::optional<int>> chooseWithChangingText(UiText title, std::shared_ptr<ChangingText> text,
                                                           std::vector<PromptAction> actions) override;
    // The question as a dialog that writes the index of the chosen action
    // into `chosen` (which must outlive it) and closes.
    static QDialog *createChoiceDialog(QWidget *parent, const UiText &title, const UiText &text,
                                       const std::vector<PromptAction> &actions, std::optional<int> &chosen);

private:
    QPointer<QWidget> _window;
};

} // namespace zembra
