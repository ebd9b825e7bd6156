#pragma once

#include "data/util/error_text.h"
#include "data/util/work_progress.h"
#include "jobs/await_guard.h"
#include "jobs/background_job_gate.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace zembra {

class ProjectDatabase;
class ProjectIdeaMapRepository;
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

// Opens its own connection to the project file on the calling (pool)
// thread, read-only unless the job writes; the connection closes when the
// returned object goes.
struct JobProject
{
    enum class Access { readOnly, readWrite };

    JobProject(const QString &path, Access access);
    ~JobProject();
    JobProject(const JobProject &) = delete;
    JobProject &operator=(const JobProject &) = delete;
    ProjectDatabase &database();
    // The connection as one repository interface of the project, so that the
    // work of a screen need not know the whole store.
    template<typename Repository>
    Repository &as();

private:
    struct Connection;
    std::unique_ptr<Connection> _connection;
};

// The threads the jobs run on. Not Qt's global pool: the interface thread's
// painting splits large fills and image conversions over that one and waits
// for them, so a long job there would hold up the window.
QThreadPool *jobPool();

// What one running job and the interface thread share: the share done, told
// by the job, and the request to stop, set by the interface thread.
struct JobTicket
{
    JobTicket();

    std::atomic<int> permille{-1}; // -1: the job tells no share
    std::atomic<bool> stop{false};
    // Asked on the interface thread only.
    std::function<bool()> stillCurrent;
    // How many times all jobs were stopped (stopBackgroundJobs) before this
    // one started.
    const quint64 stopsBefore;

    // Whether the job is to stop: asked for it, or all jobs were stopped
    // since it started. Any thread.
    bool stopAsked() const;

    // The test's gate closed when the job was started, if any: the job waits
    // there before its work begins.
    std::shared_ptr<BackgroundJobGate::State> gate;

    static WorkProgress progressOf(const std::shared_ptr<JobTicket> &ticket);
};

// work(args..., progress) when the work takes a progress, else work(args...).
template<typename Work, typename... Args>
constexpr bool takesProgress = std::is_invocable_v<Work &, Args &..., const WorkProgress &>;

template<typename Work, typename... Args>
using WorkResult = typename std::conditional_t<takesProgress<Work, Args...>,
                                               std::invoke_result<Work &, Args &..., const WorkProgress &>,
                                               std::invoke_result<Work &, Args &...>>::type;

template<typename Work, typename... Args>
decltype(auto) callWork(Work &work, const WorkProgress &progress, Args &...args)
{
    if constexpr (takesProgress<Work, Args...>)
        return work(args..., progress);
    else
        return work(args...);
}

// Runs the body on the calling thread and turns its end into a result: a
// stop asked for drops it, an error fails it with its message.
template<typename T, typename Body>
std::shared_ptr<BackgroundJobResult<T>> attempt(Body &body)
{
    auto made = std::make_shared<BackgroundJobResult<T>>();
    BackgroundJobResult<T> &result = *made;
    try {
        result.value.emplace(body());
        result.status = BackgroundJobStatus::finished;
    } catch (const WorkStopped &) {
        result.status = BackgroundJobStatus::dropped;
    } catch (...) {
        result.status = BackgroundJobStatus::failed;
        result.error = currentErrorText();
    }
    return made;
}

template<>
ProjectDatabase &JobProject::as<ProjectDatabase>();
template<>
ProjectManuscriptRepository &JobProject::as<ProjectManuscriptRepository>();
template<>
ProjectIdeaMapRepository &JobProject::as<ProjectIdeaMapRepository>();

} // namespace detail

// Asks every background job of the program, running or queued, to stop at
// its next step, and waits until none runs and the pool's threads have
// ended; the coroutines awaiting them then learn that they ended (dropped).
// A job started meanwhile is stopped as well. Called on the interface thread
// before the application object goes, so that no work outlives the
// application it uses (its font database above all). Jobs started afterwards
// run as usual.
void stopBackgroundJobs();

// Long work (the check, exports, analysis, previews) runs here instead of on
// the interface thread: on a pool thread, with a read-only connection of its
// own to the project file when it reads one, and its caller awaits the
// result. Writes to the project stay on the interface thread's connection,
// except a large one that would hold up the window (write, below).
// While any job runs, busy() is true and progress() tells the share done of
// the jobs that report one, so the window can show that work is going on.
//
// A job whose project is no longer the one shown (its stillCurrent answers
// false), or whose owner (this object) goes away, is asked to stop at its
// next progress step, and its result is dropped.
class BackgroundJobs : public QObject
{
    Q_OBJECT

public:
    // How often the running jobs' shares and currency are looked at.
    static constexpr int pollIntervalMs = 50;

    explicit BackgroundJobs(QObject *parent = nullptr);
    ~BackgroundJobs() override;

    bool busy() const { return !_tickets.empty(); }
    // Thousandths done of the running jobs that report a share; none while
    // no running job does.
    std::optional<int> progress() const;

    // Runs work(Repository &) or work(Repository &, const WorkProgress &) on
    // a pool thread with a read-only connection to projectPath, seen as the
    // Repository (the whole ProjectDatabase unless the caller names one of
    // its interfaces). The result is dropped when this object is gone by the
    // time it arrives, or when stillCurrent (if given) says the project is no
    // longer the one shown. What the work throws comes back as failed with
    // its message.
    template<typename Repository = ProjectDatabase, typename Work,
             typename T = detail::WorkResult<Work, Repository>>
    QCoro::Task<BackgroundJobResult<T>> run(QString projectPath, Work work, std::function<bool()> stillCurrent = {})
    {
        return onProject<Repository, Work, T>(std::move(projectPath), detail::JobProject::Access::readOnly,
                                              std::move(work), std::move(stillCurrent));
    }

    // The same with a connection that writes: for a write too large for the
    // interface thread (megabytes of pictures). The work writes in one
    // transaction of its own; SQLite lets one connection write at a time, so
    // the caller keeps the interface thread's connection from writing the
    // project until the result is in (waiting on the lock would stall the
    // window), and the window's connection sees the change from its next
    // read on. The transaction holds the file locked against readers only
    // while it commits. A job asked to stop still finishes its write; only
    // its result is dropped.
    template<typename Repository = ProjectDatabase, typename Work,
             typename T = detail::WorkResult<Work, Repository>>
    QCoro::Task<BackgroundJobResult<T>> write(QString projectPath, Work work, std::function<bool()> stillCurrent = {})
    {
        return onProject<Repository, Work, T>(std::move(projectPath), detail::JobProject::Access::readWrite,
                                              std::move(work), std::move(stillCurrent));
    }

    // Runs work() or work(const WorkProgress &) on a pool thread, for long
    // work on values already read (a layout, a computation).
    template<typename Work, typename T = detail::WorkResult<Work>>
    QCoro::Task<BackgroundJobResult<T>> compute(Work work, std::function<bool()> stillCurrent = {})
    {
        std::shared_ptr<detail::JobTicket> ticket = started(std::move(stillCurrent));
        QFuture<std::shared_ptr<BackgroundJobResult<T>>> future =
            QtConcurrent::run(detail::jobPool(), [work = std::move(work), ticket]() mutable {
            const WorkProgress progress = detail::JobTicket::progressOf(ticket);
            auto body = [&]() -> T { return detail::callWork(work, progress); };
            return detail::attempt<T>(body);
        });
        return awaitJob(std::move(future), std::move(ticket));
    }

signals:
    void busyChanged(bool busy);
    // The thousandths done, or -1 while no running job reports a share.
    void progressChanged(int permille);

private:
    template<typename Repository, typename Work, typename T>
    QCoro::Task<BackgroundJobResult<T>> onProject(QString projectPath, detail::JobProject::Access access, Work work,
                                                  std::function<bool()> stillCurrent)
    {
        std::shared_ptr<detail::JobTicket> ticket = started(std::move(stillCurrent));
        QFuture<std::shared_ptr<BackgroundJobResult<T>>> future = QtConcurrent::run(
            detail::jobPool(), [path = std::move(projectPath), access, work = std::move(work), ticket]() mutable {
                const WorkProgress progress = detail::JobTicket::progressOf(ticket);
                auto body = [&]() -> T {
                    detail::JobProject project(path, access);
                    return detail::callWork(work, progress, project.template as<Repository>());
                };
                return detail::attempt<T>(body);
            });
        return awaitJob(std::move(future), std::move(ticket));
    }

    template<typename T>
    QCoro::Task<BackgroundJobResult<T>> awaitJob(QFuture<std::shared_ptr<BackgroundJobResult<T>>> future,
                                                 std::shared_ptr<detail::JobTicket> ticket)
    {
        const AwaitGuard alive(this);
        // The result comes across as a pointer and is moved out here: a large
        // one (a long book's check) is neither copied nor freed on this thread
        // by the future.
        const std::shared_ptr<BackgroundJobResult<T>> arrived = co_await future;
        BackgroundJobResult<T> result = std::move(*arrived);
        if (!alive)
            co_return BackgroundJobResult<T>{};
        const bool current = !ticket->stillCurrent || ticket->stillCurrent();
        finished(ticket);
        if (!current)
            co_return BackgroundJobResult<T>{};
        co_return result;
    }

    std::shared_ptr<detail::JobTicket> started(std::function<bool()> stillCurrent);
    void finished(const std::shared_ptr<detail::JobTicket> &ticket);
    // Stops the jobs no longer current and tells the share done.
    void poll();

    std::vector<std::shared_ptr<detail::JobTicket>> _tickets;
    QTimer _poll;
    int _shownPermille = -1;
};

} // namespace zembra
