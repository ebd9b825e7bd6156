#include "features/idea_map/idea_map_band_threads.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace zembra {

// One frame's bands, shared by the caller and the helpers. A helper that
// wakes only after the caller returned finds no item left and never touches
// `paint`, which may be gone by then; the job itself lives as long as the
// last helper holding it.
struct IdeaMapBandThreads::Job
{
    Job(int itemCount, const std::function<void(int)> &itemPaint) : count(itemCount), paint(&itemPaint) {}

    const int count;
    const std::function<void(int)> *paint;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    int done = 0; // guarded by mutex
    std::exception_ptr failure; // guarded by mutex

    void drain()
    {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            std::exception_ptr thrown;
            try {
                (*paint)(i);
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

IdeaMapBandThreads::IdeaMapBandThreads(int helpers) : m_helpers(std::max(0, helpers))
{
    m_threads.reserve(size_t(m_helpers));
    for (int i = 0; i < m_helpers; ++i)
        m_threads.emplace_back([this] { serve(); });
}

IdeaMapBandThreads::~IdeaMapBandThreads()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void IdeaMapBandThreads::serve()
{
    unsigned seen = 0;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping)
                return;
            seen = m_generation;
            job = m_job;
        }
        if (job)
            job->drain();
    }
}

void IdeaMapBandThreads::run(int count, const std::function<void(int)> &paint)
{
    if (count <= 0)
        return;
    const auto job = std::make_shared<Job>(count, paint);
    if (m_helpers > 0 && count > 1) {
        {
            const std::lock_guard lock(m_mutex);
            m_job = job;
            ++m_generation;
        }
        m_wake.notify_all();
    }
    job->drain();
    {
        std::unique_lock lock(job->mutex);
        job->allDone.wait(lock, [&] { return job->done == job->count; });
    }
    {
        // The helpers keep no frame alive between frames.
        const std::lock_guard lock(m_mutex);
        if (m_job == job)
            m_job.reset();
    }
    if (job->failure)
        std::rethrow_exception(job->failure);
}

} // namespace zembra
