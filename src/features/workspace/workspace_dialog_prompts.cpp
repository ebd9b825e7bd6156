#include "features/workspace/workspace_dialog_prompts.h"

#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zembra {

WorkspaceDialogPrompts::WorkspaceDialogPrompts(QWidget *window)
    : _window(window)
{
}

QDialog *WorkspaceDialogPrompts::createChoiceDialog(QWidget *parent, const UiText &title, const UiText &text,
                                                   const std::vector<PromptAction> &actions,
                                                   std::optional<int> &chosen)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("WorkspacePromptDialog"));
    dialog->setModal(true);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 16);
    auto *heading = new LocalizedText(title, dialog);
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    column->addWidget(heading);
    auto *body = new LocalizedText(text, dialog);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(16);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const PromptAction &action = actions[i];
        auto *button = new LocalizedButton(action.label, action.kind == PromptActionKind::filled ? ButtonKind::filled
                                                                                                 : ButtonKind::text,
                                           dialog);
        button->setObjectName(QStringLiteral("PromptAction_") + action.label.english());
        if (!action.icon.isEmpty())
            button->setIconName(action.icon);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, &chosen, i]() {
            chosen = int(i);
            dialog->accept();
        });
        row->addWidget(button);
    }
    column->addLayout(row);
    return dialog;
}

QCoro::Task<std::optional<int>> WorkspaceDialogPrompts::choose(UiText title, UiText text,
                                                               std::vector<PromptAction> actions)
{
    if (!_window)
        co_return std::nullopt;
    std::optional<int> chosen;
    // Escape or closing the dialog answers nothing. The window may close
    // while the dialog is open, and the dialog with it.
    QPointer<QDialog> dialog = createChoiceDialog(_window, title, text, actions, chosen);
    dialog->exec();
    delete dialog;
    co_return chosen;
}

} // namespace zembra
