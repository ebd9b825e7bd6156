#pragma once

#include "data/util/error_text.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace zembra {

class ProjectDatabase;
class ProjectManuscriptRepository;

// How a background job ended. A dropped job's result arrived after its
// owner went away or after the project it read was replaced: nobody is to
// see it.
enum class BackgroundJobStatus { finished, failed, dropped };

template<typename T>
struct BackgroundJobResult
{
    BackgroundJobStatus status = BackgroundJobStatus::dropped;
    std::optional<T> value; // finished
    QString error;          // failed: the message of what the work threw
};

namespace detail {

// Opens its own connection to the project file, read-only, on the calling
// (pool) thread; the connection closes when the returned object goes.
struct ReadOnlyProject
{
    explicit ReadOnlyProject(const QString &path);
    ~ReadOnlyProject();
    ReadOnlyProject(const ReadOnlyProject &) = delete;
    ReadOnlyProject &operator=(const ReadOnlyProject &) = delete;
    ProjectDatabase &database();
    // The same connection as the book's manuscript.
    ProjectManuscriptRepository &manuscript();

private:
    struct Connection;
    std::unique_ptr<Connection> _connection;
};

// Hands the work the manuscript repository when it asks for no more, and the
// whole read-only project otherwise.
template<typename Work>
decltype(auto) runOn(Work &work, ReadOnlyProject &project)
{
    if constexpr (std::is_invocable_v<Work &, ProjectManuscriptRepository &>)
        return work(project.manuscript());
    else
        return work(project.database());
}

} // namespace detail

// Long reads of a project (the check, exports, analysis, previews) run here
// instead of on the interface thread: the work gets a read-only connection of
// its own to the project file on a pool thread, and its caller awaits the
// result. Writes stay on the interface thread's connection. While any job
// runs, busy() is true, so the window can show that work is going on.
class BackgroundJobs : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundJobs(QObject *parent = nullptr);

    bool busy() const { return _running > 0; }

    // Runs work(ProjectManuscriptRepository &) or work(ProjectDatabase &) on a pool thread with a read-only
    // connection to projectPath. The result is dropped when this object is
    // gone by the time it arrives, or when stillCurrent (if given) says the
    // project is no longer the one shown. What the work throws comes back as
    // failed with its message.
    template<typename Work, typename T = decltype(detail::runOn(std::declval<Work &>(),
                                                                  std::declval<detail::ReadOnlyProject &>()))>
    QCoro::Task<BackgroundJobResult<T>> run(QString projectPath, Work work, std::function<bool()> stillCurrent = {})
    {
        QPointer<BackgroundJobs> self(this);
        started();
        QFuture<BackgroundJobResult<T>> future =
            QtConcurrent::run([path = std::move(projectPath), work = std::move(work)]() mutable {
                BackgroundJobResult<T> result;
                try {
                    detail::ReadOnlyProject project(path);
                    result.value.emplace(detail::runOn(work, project));
                    result.status = BackgroundJobStatus::finished;
                } catch (...) {
                    result.status = BackgroundJobStatus::failed;
                    result.error = currentErrorText();
                }
                return result;
            });
        BackgroundJobResult<T> result = co_await future;
        if (!self)
            co_return BackgroundJobResult<T>{};
        self->finished();
        if (stillCurrent && !stillCurrent())
            co_return BackgroundJobResult<T>{};
        co_return result;
    }

signals:
    void busyChanged(bool busy);

private:
    void started();
    void finished();

    int _running = 0;
};

} // namespace zembra
