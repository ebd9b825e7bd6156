#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace zembra {

// Runs the App's start-up tasks, which nobody awaits: each runs on by itself
// to its end, and an error it ends with is not lost. It is logged with
// qWarning and reported through failed() and failures(), for the App to show.
//
// A task must not outlive what it uses; when this object is gone by the time
// a task fails, the failure is still logged.
class StartupTasks : public QObject
{
    Q_OBJECT
public:
    explicit StartupTasks(QObject *parent = nullptr);
    ~StartupTasks() override;

    // Runs task detached. what names it in the report ("Asking the host for
    // the launch file").
    void start(QCoro::Task<> task, const QString &what);

    // Every report so far, in order: "<what> failed: <message>".
    const QStringList &failures() const { return m_failures; }

signals:
    void failed(const QString &report);

private:
    void report(const QString &text);

    QStringList m_failures;
};

} // namespace zembra
