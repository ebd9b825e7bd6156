/*
 * Shares the bands of one frame between the calling thread and a fixed set of helpers. run
 * publishes a batch under the mutex and raises the generation; helpers wake, take the batch and
 * drain it beside the caller.
 */
#include "features/idea_map/idea_map_band_threads.h"

#include "data/util/work_batch.h"

#include <algorithm>
#include <exception>

namespace zembra {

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
        // Set under the mutex so that a helper about to sleep cannot miss the wake-up.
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
        std::shared_ptr<WorkBatch> job;
        {
            std::unique_lock lock(m_mutex);
            // Comparing generations ignores spurious wake-ups; a helper that slept through several
            // frames joins the latest.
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
    const std::function<void(std::size_t)> band = [&paint](std::size_t i) { paint(int(i)); };
    const auto job = std::make_shared<WorkBatch>(std::size_t(count), band);
    if (m_helpers > 0 && count > 1) {
        {
            const std::lock_guard lock(m_mutex);
            m_job = job;
            ++m_generation;
        }
        m_wake.notify_all();
    }
    job->drain();
    std::exception_ptr failure;
    // The exception is held back so that the shared job is released before it travels on.
    try {
        job->wait();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        // The helpers keep no frame alive between frames.
        const std::lock_guard lock(m_mutex);
        if (m_job == job)
            m_job.reset();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zembra
