#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

namespace zembra {

// One batch of independent items, shared by the thread that waits for it and
// the threads helping it: each takes the next item until none is left. A
// helper that arrives only after the batch ended finds no item and never
// touches `work`, which may be gone by then; hold the batch in a shared
// pointer so that it lives as long as the last helper holding it.
class WorkBatch
{
public:
    WorkBatch(std::size_t count, const std::function<void(std::size_t)> &work) : m_count(count), m_work(&work) {}
    WorkBatch(const WorkBatch &) = delete;
    WorkBatch &operator=(const WorkBatch &) = delete;

    // Runs items until none is left. An exception an item throws is kept
    // for wait().
    void drain()
    {
        for (std::size_t i = m_next.fetch_add(1); i < m_count; i = m_next.fetch_add(1)) {
            std::exception_ptr thrown;
            try {
                (*m_work)(i);
            } catch (...) {
                thrown = std::current_exception();
            }
            const std::lock_guard lock(m_mutex);
            if (thrown && !m_failure)
                m_failure = thrown;
            if (++m_done == m_count)
                m_allDone.notify_all();
        }
    }

    // Returns once every item has run, and rethrows the first exception an
    // item threw.
    void wait()
    {
        std::exception_ptr failure;
        {
            std::unique_lock lock(m_mutex);
            m_allDone.wait(lock, [this] { return m_done == m_count; });
            failure = m_failure;
        }
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    const std::size_t m_count;
    const std::function<void(std::size_t)> *m_work;
    std::atomic<std::size_t> m_next{0};
    std::mutex m_mutex;
    std::condition_variable m_allDone;
    std::size_t m_done = 0; // guarded by m_mutex
    std::exception_ptr m_failure; // guarded by m_mutex
};

} // namespace zembra
