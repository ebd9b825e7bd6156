// Bounded waits on the event loop for tests: no sleeps, and a test that waits
// for something that never comes fails after the bound instead of hanging.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zembra::test {

// The bound of a wait unless it names its own: a guard against a hang, not a
// measure. What the tests wait for usually comes within a second, also under
// the sanitizers; a machine busy with other work may take many times that.
inline constexpr int kWaitBoundMs = 30'000;

// Runs the event loop until done() holds or the bound passes; answers done().
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = kWaitBoundMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets every queued delivery run (several hops: call, handler, reply). Not for
// checking that nothing happened: a check after settle() passes as well when
// the thing was merely late. Wait instead for a later positive answer sent
// after it (a call that is answered, a command that arrives), then check.
inline void settle(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace detail {
template<typename T>
struct TaskState
{
    bool finished = false;
    std::optional<T> value;
    std::exception_ptr error;
};
struct VoidTaskState
{
    bool finished = false;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<TaskState<T>> state)
{
    try {
        state->value = co_await task;
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
}

inline QCoro::Task<> runInto(QCoro::Task<> task, std::shared_ptr<VoidTaskState> state)
{
    try {
        co_await task;
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
}
} // namespace detail

// Runs a coroutine to its end and answers its value (or rethrows its error).
template<typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = kWaitBoundMs)
{
    auto state = std::make_shared<detail::TaskState<T>>();
    detail::runInto(std::move(task), state);
    if (!waitUntil([&] { return state->finished; }, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->value);
}

inline void awaitTask(QCoro::Task<> task, int timeoutMs = kWaitBoundMs)
{
    auto state = std::make_shared<detail::VoidTaskState>();
    detail::runInto(std::move(task), state);
    if (!waitUntil([&] { return state->finished; }, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
    if (state->error)
        std::rethrow_exception(state->error);
}

} // namespace zembra::test
