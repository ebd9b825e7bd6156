#include "jobs/background_jobs.h"

#include "jobs/background_job_gate.h"

#include "data/store/project_database.h"
#include "data/util/errors.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <SQLiteCpp/Database.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

namespace zembra {

struct BackgroundJobGate::State
{
    mutable std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int waiting = 0;
    // Where the jobs wait: before their work begins (negative), or at the
    // first share they tell at or past this one.
    double atShare = -1;
};

namespace {

// The closed gate, if any: a job holds its state while it waits, so the
// gate may go meanwhile.
std::mutex gateMutex;
std::shared_ptr<BackgroundJobGate::State> closedGate;

std::shared_ptr<BackgroundJobGate::State> currentGate()
{
    const std::lock_guard lock(gateMutex);
    return closedGate;
}

// Waits until the gate, if any, opens; returns at once otherwise.
void passJobGate(const std::shared_ptr<BackgroundJobGate::State> &gate)
{
    if (!gate)
        return;
    std::unique_lock lock(gate->mutex);
    ++gate->waiting;
    gate->opened.wait(lock, [&gate] { return gate->open; });
    --gate->waiting;
}

} // namespace

void passBackgroundJobGate()
{
    passJobGate(currentGate());
}

BackgroundJobGate::BackgroundJobGate() : _state(std::make_shared<State>())
{
    const std::lock_guard lock(gateMutex);
    closedGate = _state;
}

BackgroundJobGate::BackgroundJobGate(double atShare) : BackgroundJobGate()
{
    _state->atShare = atShare;
}

BackgroundJobGate::~BackgroundJobGate()
{
    open();
}

namespace {

void openGate(const std::shared_ptr<BackgroundJobGate::State> &state)
{
    {
        const std::lock_guard lock(gateMutex);
        if (closedGate == state)
            closedGate.reset();
    }
    const std::lock_guard lock(state->mutex);
    state->open = true;
    state->opened.notify_all();
}

} // namespace

void BackgroundJobGate::open()
{
    openGate(_state);
}

int BackgroundJobGate::waiting() const
{
    const std::lock_guard lock(_state->mutex);
    return _state->waiting;
}

namespace detail {

struct JobProject::Connection
{
    explicit Connection(const QString &path) : database(path) {}
    ProjectDatabase database;
};

namespace {

// A project that went away while the job was queued must not be made anew
// by opening it: the store would create an empty file at the path.
const QString &existingProject(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw StateError(QStringLiteral("Project file was not found"));
    return path;
}

// How much a write job's connection holds of the pages it has written
// before it spills them into the file: 32 MiB.
constexpr int kUnspilledWriteKiB = 32 * 1024;

} // namespace

JobProject::JobProject(const QString &path, Access access)
    : _connection(std::make_unique<Connection>(existingProject(path)))
{
    SQLite::Database &db = _connection->database.database();
    if (access == Access::readOnly) {
        // The interface thread's connection has already brought the file to
        // the current schema, so opening it again writes nothing; from here
        // on this connection refuses every write.
        db.exec("PRAGMA query_only = ON");
    } else {
        // Pages written stay in this connection's memory until the commit
        // instead of spilling into the file part-way, which would lock the
        // file against the window's reads for the rest of the write; up to a
        // bound, past which a write of tens of megabytes (a long imported
        // text) would hold all its pages besides the rows it writes.
        db.exec("PRAGMA cache_spill = " + std::to_string(-kUnspilledWriteKiB));
    }
}

JobProject::~JobProject() = default;

ProjectDatabase &JobProject::database()
{
    return _connection->database;
}

template<>
ProjectDatabase &JobProject::as<ProjectDatabase>()
{
    return _connection->database;
}

template<>
ProjectManuscriptRepository &JobProject::as<ProjectManuscriptRepository>()
{
    return _connection->database;
}

template<>
ProjectIdeaMapRepository &JobProject::as<ProjectIdeaMapRepository>()
{
    return _connection->database;
}

namespace {

// The pool, once made; it goes with the application that owns it.
QPointer<QThreadPool> &pool()
{
    static QPointer<QThreadPool> made;
    return made;
}

// How many times all jobs were stopped, and whether that is going on now:
// a job started before the last stop, or during one, is to stop.
std::atomic<quint64> stopsOfAll{0};
std::atomic<bool> stoppingAll{false};

} // namespace

QThreadPool *jobPool()
{
    // Threads that wait on the disk count as well, so as many as the
    // machine has cores; a thread left idle ends after the default time.
    // The application owns the pool as a last resort: its end waits for the
    // jobs still running. The program stops and waits for them before
    // (stopBackgroundJobs), while the application they use still exists.
    QPointer<QThreadPool> &made = pool();
    if (!made) {
        made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    }
    return made.data();
}

JobTicket::JobTicket() : stopsBefore(stopsOfAll.load())
{
}

bool JobTicket::stopAsked() const
{
    return stop.load() || stoppingAll.load() || stopsBefore != stopsOfAll.load();
}

WorkProgress JobTicket::progressOf(const std::shared_ptr<JobTicket> &ticket)
{
    // Every job asks for its progress on its pool thread before its work
    // begins: the place where the test's gate closed at its start holds it,
    // unless that gate stands further in, at a share of the work.
    std::shared_ptr<BackgroundJobGate::State> inside;
    if (ticket->gate && ticket->gate->atShare >= 0)
        inside = ticket->gate;
    else
        passJobGate(ticket->gate);
    auto passed = std::make_shared<std::atomic<bool>>(false);
    return WorkProgress(
        [ticket, inside, passed](double share) {
            ticket->permille.store(int(share * 1000));
            if (inside && share >= inside->atShare && !passed->exchange(true))
                passJobGate(inside);
        },
        [ticket]() { return ticket->stopAsked(); });
}

} // namespace detail

void stopBackgroundJobs()
{
    QThreadPool *const pool = detail::pool().data();
    if (!pool)
        return;
    detail::stoppingAll.store(true);
    detail::stopsOfAll.fetch_add(1);
    // A job held at a test's gate could never end otherwise.
    if (const std::shared_ptr<BackgroundJobGate::State> gate = currentGate())
        openGate(gate);
    do {
        // Waiting for the jobs also ends the pool's threads, and with them
        // what each kept of the fonts it used.
        pool->waitForDone();
        // The coroutines awaiting the jobs hear of their end and run on (a
        // job's owner is gone, or its result is dropped), then free the
        // watchers they awaited with; nothing of theirs is left behind to
        // be freed by nobody once the event loop no longer runs. One of them
        // may start another job, stopped at once: wait for that as well.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (pool->activeThreadCount() > 0);
    detail::stoppingAll.store(false);
}

BackgroundJobs::BackgroundJobs(QObject *parent) : QObject(parent)
{
    _poll.setInterval(pollIntervalMs);
    connect(&_poll, &QTimer::timeout, this, &BackgroundJobs::poll);
}

BackgroundJobs::~BackgroundJobs()
{
    // Nobody will take the results: the jobs stop at their next step.
    for (const auto &ticket : _tickets)
        ticket->stop.store(true);
}

std::optional<int> BackgroundJobs::progress() const
{
    int sum = 0;
    int telling = 0;
    for (const auto &ticket : _tickets) {
        const int permille = ticket->permille.load();
        if (permille >= 0) {
            sum += permille;
            ++telling;
        }
    }
    if (telling == 0)
        return std::nullopt;
    return sum / telling;
}

std::shared_ptr<detail::JobTicket> BackgroundJobs::started(std::function<bool()> stillCurrent)
{
    auto ticket = std::make_shared<detail::JobTicket>();
    ticket->stillCurrent = std::move(stillCurrent);
    ticket->gate = currentGate();
    _tickets.push_back(ticket);
    if (_tickets.size() == 1) {
        _poll.start();
        emit busyChanged(true);
    }
    return ticket;
}

void BackgroundJobs::finished(const std::shared_ptr<detail::JobTicket> &ticket)
{
    std::erase(_tickets, ticket);
    if (_tickets.empty()) {
        _poll.stop();
        if (std::exchange(_shownPermille, -1) != -1)
            emit progressChanged(-1);
        emit busyChanged(false);
        return;
    }
    poll();
}

void BackgroundJobs::poll()
{
    for (const auto &ticket : _tickets) {
        try {
            if (ticket->stillCurrent && !ticket->stillCurrent())
                ticket->stop.store(true);
        } catch (...) {
            ticket->stop.store(true);
        }
    }
    const int permille = progress().value_or(-1);
    if (permille != _shownPermille) {
        _shownPermille = permille;
        emit progressChanged(permille);
    }
}

} // namespace zembra
