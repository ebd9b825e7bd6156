#include "data/util/parallel_for.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace zembra;

namespace {

// Holds the first item until another item runs beside it, so that the work
// is certainly shared however busy the machine is (bounded against a hang:
// a helper usually joins within milliseconds).
class FirstItemWaitsForCompany
{
public:
    explicit FirstItemWaitsForCompany(bool wait) : _wait(wait) {}

    // Called by every item with the items running now, its own included.
    void enter(int runningNow)
    {
        if (runningNow >= 2)
            _company = true;
        if (!_wait || _firstTaken.exchange(true))
            return;
        const QDeadlineTimer bound(60'000);
        while (!_company && !bound.hasExpired())
            QThread::yieldCurrentThread();
    }

private:
    const bool _wait;
    std::atomic<bool> _firstTaken{false};
    std::atomic<bool> _company{false};
};

} // namespace

TEST(ParallelForTest, RunsEveryItemExactlyOnce)
{
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(1000)}) {
        std::vector<std::atomic<int>> runs(count);
        parallelFor(count, [&](std::size_t i) { runs[i].fetch_add(1); });
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "item " << i << " of " << count;
    }
}

TEST(ParallelForTest, RethrowsTheFailureAfterTheOtherItemsRan)
{
    std::atomic<int> ran{0};
    EXPECT_THROW(parallelFor(64,
                             [&](std::size_t i) {
                                 ran.fetch_add(1);
                                 if (i == 5)
                                     throw std::runtime_error("item 5 failed");
                             }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 64);
}

// Called from pool threads while every pool thread is taken, the work still
// finishes: each caller does its items itself.
TEST(ParallelForTest, FinishesWhenThePoolIsBusy)
{
    std::atomic<int> inner{0};
    parallelFor(std::size_t(QThreadPool::globalInstance()->maxThreadCount()) * 2, [&](std::size_t) {
        parallelFor(50, [&](std::size_t) { inner.fetch_add(1); });
    });
    EXPECT_EQ(inner.load(), QThreadPool::globalInstance()->maxThreadCount() * 2 * 50);
}

// The window's painting waits for Qt's global pool and needs a core: long
// work leaves the one alone and the other free.
TEST(ParallelForTest, LeavesTheGlobalPoolAndACoreFree)
{
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    std::atomic<int> mostGlobal{0};
    const int items = QThread::idealThreadCount() * 8;
    FirstItemWaitsForCompany gate(QThread::idealThreadCount() >= 4);
    parallelFor(std::size_t(items), [&](std::size_t) {
        const int now = running.fetch_add(1) + 1;
        gate.enter(now);
        int most = mostRunning.load();
        while (now > most && !mostRunning.compare_exchange_weak(most, now)) {
        }
        const int global = QThreadPool::globalInstance()->activeThreadCount();
        int mostSeen = mostGlobal.load();
        while (global > mostSeen && !mostGlobal.compare_exchange_weak(mostSeen, global)) {
        }
        running.fetch_sub(1);
    });
    EXPECT_EQ(mostGlobal.load(), 0);
    EXPECT_LE(mostRunning.load(), std::max(1, QThread::idealThreadCount() - 1));
    // It still spreads the work where there are cores to spare.
    if (QThread::idealThreadCount() >= 4) {
        EXPECT_GE(mostRunning.load(), 2);
    }
}

#ifdef Q_OS_LINUX
// The helpers give way to the interface thread where they share a core with
// it: each runs at a lower priority (a higher nice value) than the caller.
TEST(ParallelForTest, HelpersRunAtALowerPriorityThanTheCaller)
{
    const auto niceOfThisThread = [] { return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))); };
    const int callerNice = niceOfThisThread();
    const QThread *caller = QThread::currentThread();
    std::atomic<int> helperItems{0};
    std::atomic<int> helperItemsAtNormalPriority{0};
    std::atomic<int> running{0};
    FirstItemWaitsForCompany gate(QThread::idealThreadCount() >= 4);
    parallelFor(std::size_t(QThread::idealThreadCount()) * 8, [&](std::size_t) {
        gate.enter(running.fetch_add(1) + 1);
        if (QThread::currentThread() != caller) {
            helperItems.fetch_add(1);
            if (niceOfThisThread() <= callerNice)
                helperItemsAtNormalPriority.fetch_add(1);
        }
        running.fetch_sub(1);
    });
    EXPECT_EQ(niceOfThisThread(), callerNice);
    if (QThread::idealThreadCount() >= 4 && callerNice < 19) {
        EXPECT_GT(helperItems.load(), 0);
        EXPECT_EQ(helperItemsAtNormalPriority.load(), 0);
    }
}
#endif
