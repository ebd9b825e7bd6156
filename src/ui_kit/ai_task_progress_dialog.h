#pragma once

#include "data/ai/ai_cancellation.h"

#include <QDialog>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace zembra {

class LocalizedButton;
class LocalizedText;

// The progress of one AI request: a waiting line while the task runs (with
// Stop, which closes the dialog and cancels the attempt, so that its request
// is aborted), the task's error with Close and Retry once it failed. Escape
// and the window's close button do not dismiss it; it closes itself when the
// task succeeds. The program's quit closes it as Stop does. Each attempt runs with a cancellation token of its own.
class AiTaskProgressDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int contentWidth = 440;

    using Work = std::function<QCoro::Task<>(AiCancellation)>;
    AiTaskProgressDialog(const QString &englishTitle, Work work, QWidget *parent = nullptr);
    // A dialog that goes while its attempt runs cancels it.
    ~AiTaskProgressDialog() override;

    bool running() const { return _running; }
    const QString &errorText() const { return _error; }
    // The line beside the indicator; the waiting text while none.
    void setProgressText(const std::optional<QString> &text);
    QString waitingText() const;

    LocalizedButton *stopButton() const { return _stop; }
    LocalizedButton *closeButton() const { return _close; }
    LocalizedButton *retryButton() const { return _retry; }

    // Starts an attempt of the task (the first one starts on its own).
    void retry();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> attempt(int number);
    void redraw();

    Work _work;
    AiCancellation _cancellation;
    int _attempt = 0;
    bool _running = false;
    bool _closing = false;
    // The program's quit is closing the windows now.
    bool _quitting = false;
    QString _error;
    std::optional<QString> _progressText;
    QStackedWidget *_pages;
    LocalizedText *_waiting;
    QLabel *_errorLabel;
    LocalizedButton *_stop;
    LocalizedButton *_close;
    LocalizedButton *_retry;
};

namespace detail {

// One attempt of a task, keeping its value where the dialog's caller reads it.
// Everything it needs lives in its own frame.
template<typename T>
QCoro::Task<> runAiTaskInto(std::function<QCoro::Task<T>(AiCancellation)> task,
                            std::shared_ptr<std::optional<T>> result, AiCancellation cancellation)
{
    QCoro::Task<T> running = task(std::move(cancellation));
    T value = co_await running;
    *result = std::move(value);
}

} // namespace detail

// Runs the task inside the progress dialog: its result, or none when the
// user stopped the request or closed the dialog after a failure.
template<typename T>
QCoro::Task<std::optional<T>> showAiTaskProgressDialog(QWidget *parent, QString englishTitle,
                                                       std::function<QCoro::Task<T>(AiCancellation)> task)
{
    auto result = std::make_shared<std::optional<T>>();
    AiTaskProgressDialog dialog(
        englishTitle,
        [task, result](AiCancellation cancellation) {
            return detail::runAiTaskInto<T>(task, result, std::move(cancellation));
        },
        parent);
    if (dialog.exec() != QDialog::Accepted)
        co_return std::nullopt;
    std::optional<T> answer = std::move(*result);
    co_return answer;
}

} // namespace zembra
