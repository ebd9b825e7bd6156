#include "data/util/parallel_for.h"

#include "data/util/work_batch.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <memory>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zembra {

namespace {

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
    const auto batch = std::make_shared<WorkBatch>(count, work);
    for (std::size_t n = 0; n < helpers; ++n)
        pool.pool.start([batch] {
            lowerThisThreadsPriority();
            batch->drain();
        });
    batch->drain();
    batch->wait();
}

} // namespace zembra
