#include "data/util/parallel_for.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zembra {

namespace {

// Shared by the caller and its helpers. A helper that the pool starts only
// after everything is done finds no item left and never touches `work`, which
// may be gone by then; the state itself lives as long as the last helper.
struct ParallelRun
{
    explicit ParallelRun(std::size_t itemCount, const std::function<void(std::size_t)> &itemWork)
        : count(itemCount), work(&itemWork)
    {
    }

    const std::size_t count;
    const std::function<void(std::size_t)> *work;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t done = 0; // guarded by mutex
    std::exception_ptr failure; // guarded by mutex

    void drain()
    {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            std::exception_ptr thrown;
            try {
                (*work)(i);
            } catch (...) {
                thrown = std::current_exception();
            }
            const std::lock_guard lock(mutex);
            if (thrown && !failure)
                failure = thrown;
            if (++done == count)
                allDone.notify_all();
        }
    }
};

// How much the helpers raise their nice value: they yield to the threads
// of normal priority.
constexpr int helperNice = 5;

// The threads that help the caller. Not Qt's global pool: the interface
// thread's painting splits large fills and image conversions over that one
// and waits for them, so long work there would hold up the window. With the
// caller, the work takes one core fewer than the machine has, so that the
// interface thread finds one free while it runs.
struct HelperPool
{
    // Besides the caller; none on a machine of two cores or fewer.
    const int helpers = std::max(0, QThread::idealThreadCount() - 2);
    QThreadPool pool;

    HelperPool() { pool.setMaxThreadCount(std::max(1, helpers)); }
};

// The helpers yield to the interface thread when they share a core with it:
// each raises its nice value once. (On Linux each thread has its own;
// elsewhere they keep the process's.)
void lowerThisThreadsPriority()
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        // From the main thread's value: a helper started by another helper
        // inherits the raised one.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, id_t(getpid()));
        if (errno == 0)
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), std::min(nice + helperNice, 19));
    }
#endif
}

HelperPool &helperPool()
{
    static HelperPool instance;
    return instance;
}

} // namespace

void parallelFor(std::size_t count, const std::function<void(std::size_t)> &work)
{
    if (count == 0)
        return;
    HelperPool &pool = helperPool();
    const std::size_t helpers = std::min<std::size_t>(count - 1, std::size_t(pool.helpers));
    const auto run = std::make_shared<ParallelRun>(count, work);
    for (std::size_t n = 0; n < helpers; ++n)
        pool.pool.start([run] {
            lowerThisThreadsPriority();
            run->drain();
        });
    run->drain();
    std::unique_lock lock(run->mutex);
    run->allDone.wait(lock, [&] { return run->done == run->count; });
    if (run->failure)
        std::rethrow_exception(run->failure);
}

} // namespace zembra
