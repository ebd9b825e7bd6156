/*
 * Runs a detached task inside a wrapper coroutine that turns an escaping exception into one line
 * of text, logs it, then hands it to the owner if that still exists.
 */
#include "app/start_task.h"

#include "jobs/await_guard.h"

#include <QPointer>

#include <exception>
#include <functional>

namespace zembra {
namespace {

// Parameters are taken by value so that the coroutine frame owns them: start() returns at the
// first suspension, and references would dangle.
QCoro::Task<> runReporting(QCoro::Task<> task, QString what, std::function<void(const QString &)> report)
{
    QString message;
    try {
        co_await task;
        co_return;
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QStringLiteral("an unknown error");
    }
    const QString text = QStringLiteral("%1 failed: %2").arg(what, message);
    qWarning("%s", qPrintable(text));
    report(text);
}

} // namespace

StartupTasks::StartupTasks(QObject *parent)
    : QObject(parent)
{
}

StartupTasks::~StartupTasks() = default;

void StartupTasks::start(QCoro::Task<> task, const QString &what)
{
    const AwaitGuard self(this);
    // The wrapper runs on by itself: its own task is dropped here on purpose.
    runReporting(std::move(task), what, [self](const QString &text) {
        if (self)
            self->report(text);
    });
}

void StartupTasks::report(const QString &text)
{
    // Stored before the signal, so a directly connected slot that reads failures() already finds
    // this report.
    m_failures.append(text);
    emit failed(text);
}

} // namespace zembra
