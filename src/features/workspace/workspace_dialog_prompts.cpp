#include "features/workspace/workspace_dialog_prompts.h"

#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace zembra {

namespace {

// The answer that has the focus and is pressed by Enter when the question
// opens: the filled main action, or, where that deletes or discards, the
// first answer that does neither (the Cancel); none past the end.
std::size_t firstFocus(const std::vector<PromptAction> &actions)
{
    const auto main = std::find_if(actions.crbegin(), actions.crend(), [](const PromptAction &action) {
        return action.kind == PromptActionKind::filled;
    });
    if (main != actions.crend() && !main->destructive)
        return std::size_t(std::distance(main, actions.crend()) - 1);
    const auto safe = std::find_if(actions.cbegin(), actions.cend(), [](const PromptAction &action) {
        return !action.destructive && action.kind == PromptActionKind::text;
    });
    return std::size_t(std::distance(actions.cbegin(), safe));
}

} // namespace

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
    // Questions carry names from outside (a file, another computer's name):
    // they are shown as written, never as markup.
    auto *heading = new LocalizedText(title, dialog);
    heading->setTextFormat(Qt::PlainText);
    applyTextStyle(heading, AppTextStyle::headlineSmall);
    column->addWidget(heading);
    auto *body = new LocalizedText(text, dialog);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(16);
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    const std::size_t first = firstFocus(actions);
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
        // A user still typing when the question opens presses Space or
        // Enter into it: that answer must keep their work.
        if (i == first) {
            button->setDefault(true);
            button->setFocus(Qt::OtherFocusReason);
        }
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
