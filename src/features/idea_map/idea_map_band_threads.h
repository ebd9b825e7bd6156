#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zembra {

class WorkBatch;

// Threads of the canvas that paint bands of a frame beside the interface
// thread. Of their own, at normal priority: a frame waits for its bands, so
// they must neither queue behind long background work nor yield to it.
// Started at the first frame painted so, stopped and joined when it goes.
class IdeaMapBandThreads
{
public:
    // helpers: threads beside the caller.
    explicit IdeaMapBandThreads(int helpers);
    IdeaMapBandThreads(const IdeaMapBandThreads &) = delete;
    IdeaMapBandThreads &operator=(const IdeaMapBandThreads &) = delete;
    ~IdeaMapBandThreads();

    int helpers() const { return m_helpers; }

    // Calls paint(i) for every i in [0, count) on the calling thread and the
    // helpers, and returns when every call returned. The caller takes items
    // too, so the work ends even when no helper gets a processor. The first
    // exception a call throws is rethrown here once all calls ended.
    void run(int count, const std::function<void(int)> &paint);

private:
    void serve();

    const int m_helpers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<WorkBatch> m_job; // guarded by m_mutex
    unsigned m_generation = 0; // guarded by m_mutex
    bool m_stopping = false; // guarded by m_mutex
    std::vector<std::thread> m_threads;
};

} // namespace zembra
