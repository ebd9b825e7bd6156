#include "features/workspace/workspace_dialog_prompts.h"

#include "l10n/localized_button.h"
#include "l10n/localized_text.h"
#include "theme/app_theme.h"
#include "ui_kit/steered_line_breaks.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <coroutine>
#include <iterator>
#include <memory>
#include <utility>

namespace zembra {

namespace {

// An answer that never holds the focus when the question opens.
bool keptFromFirstFocus(const PromptAction &action)
{
    return action.destructive || action.quits;
}

// The answer that has the focus and is pressed by Enter when the question
// opens: the filled main action, or, where that deletes, discards or quits,
// the first answer that does none of these (the Cancel); none past the end.
std::size_t firstFocus(const std::vector<PromptAction> &actions)
{
    const auto main = std::find_if(actions.crbegin(), actions.crend(), [](const PromptAction &action) {
        return action.kind == PromptActionKind::filled;
    });
    if (main != actions.crend() && !keptFromFirstFocus(*main))
        return std::size_t(std::distance(main, actions.crend()) - 1);
    const auto safe = std::find_if(actions.cbegin(), actions.cend(), [](const PromptAction &action) {
        return !keptFromFirstFocus(action) && action.kind == PromptActionKind::text;
    });
    return std::size_t(std::distance(actions.cbegin(), safe));
}

// Waits for a window's first frame: the coroutine waiting goes on once the
// window has been shown and has painted, or once it is gone.
class FirstFrameWatch : public QObject
{
public:
    explicit FirstFrameWatch(QWidget *window)
        : _window(window)
    {
    }

    bool shows() const { return !_window || _window->isVisible(); }
    bool windowThere() const { return !_gone && _window; }
    void wait(std::coroutine_handle<> waiting)
    {
        _waiting = waiting;
        _window->installEventFilter(this);
        // Queued: the window is being destroyed when this fires, and the
        // waiting question goes on only once that is over.
        connect(
            _window, &QObject::destroyed, this,
            [this]() {
                _gone = true;
                resume();
            },
            Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // On the next turn: the frame reaches the screen once every widget
        // of it has painted.
        if (watched == _window && event->type() == QEvent::Paint && _waiting && !_queued) {
            _queued = true;
            QTimer::singleShot(0, this, &FirstFrameWatch::resume);
        }
        return false;
    }

private:
    void resume()
    {
        if (_window && !_gone)
            _window->removeEventFilter(this);
        if (const std::coroutine_handle<> waiting = std::exchange(_waiting, nullptr))
            waiting.resume();
    }

    QPointer<QWidget> _window;
    std::coroutine_handle<> _waiting;
    bool _queued = false;
    bool _gone = false;
};

// Awaited before a question over a window that does not show yet (one asked
// while the program starts): goes on once the window has painted its first
// frame, so that the question never stands over an empty window; at once
// over a window that shows. Answers whether the window is still there. (A
// copy waits on the same watch: a compiler may copy the awaiter.)
class WindowPainted
{
public:
    explicit WindowPainted(QWidget *window)
        : _watch(std::make_shared<FirstFrameWatch>(window))
    {
    }

    bool await_ready() const { return _watch->shows(); }
    void await_suspend(std::coroutine_handle<> waiting) { _watch->wait(waiting); }
    bool await_resume() const { return _watch->windowThere(); }

private:
    std::shared_ptr<FirstFrameWatch> _watch;
};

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
    body->setObjectName(QStringLiteral("WorkspacePromptText"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    // A path in the question breaks only after a folder separator or at a
    // space, as in the message bar, so that no name is cut in two.
    body->setShownForm([](const QString &translated) { return withSteeredBreaks(translated); });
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
    return chooseWithChangingText(std::move(title), std::make_shared<ChangingText>(std::move(text)),
                                  std::move(actions));
}

QCoro::Task<std::optional<int>> WorkspaceDialogPrompts::chooseWithChangingText(UiText title,
                                                                               std::shared_ptr<ChangingText> text,
                                                                               std::vector<PromptAction> actions)
{
    WindowPainted painted(_window);
    const bool windowThere = co_await painted;
    if (!windowThere || !_window)
        co_return std::nullopt;
    std::optional<int> chosen;
    // Escape or closing the dialog answers nothing. The window may close
    // while the dialog is open, and the dialog with it.
    QPointer<QDialog> dialog = createChoiceDialog(_window, title, text->text(), actions, chosen);
    const QPointer<LocalizedText> body = dialog->findChild<LocalizedText *>(QStringLiteral("WorkspacePromptText"));
    text->setShown([body, dialog](const UiText &now) {
        if (!body)
            return;
        body->setEnglishText(now);
        if (dialog)
            dialog->adjustSize();
    });
    dialog->exec();
    text->setShown({});
    delete dialog;
    co_return chosen;
}

} // namespace zembra
