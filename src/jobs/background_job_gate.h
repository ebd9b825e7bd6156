// For tests of what a screen shows while its work runs (loading, busy,
// progress): every background job, of any owner, started while a gate is
// closed waits on its pool thread before its work begins until that gate
// opens, so the state between the start and the end of the work lasts until
// the test has looked at it. A job started before the gate closed runs on:
// which jobs wait follows the order of the interface thread, not the moment
// a pool thread happens to pick a job up.
#pragma once

#include <memory>

namespace zembra {

// One gate at a time; it opens when it goes, and when all background jobs
// are stopped (the program ends), so that none waits there for ever.
class BackgroundJobGate
{
public:
    BackgroundJobGate();
    // A gate further in: the jobs started while it is closed wait at the
    // first share of their work they tell at or past atShare (0 to 1)
    // instead, for tests of what happens inside long work.
    explicit BackgroundJobGate(double atShare);
    ~BackgroundJobGate();
    BackgroundJobGate(const BackgroundJobGate &) = delete;
    BackgroundJobGate &operator=(const BackgroundJobGate &) = delete;

    // Lets the waiting jobs and every later one through.
    void open();
    // The jobs waiting at the gate now.
    int waiting() const;

    struct State;

private:
    std::shared_ptr<State> _state;
};

// Where work of a pool thread of its own (not one of BackgroundJobs) begins:
// it waits at the closed gate as a background job does, and returns at once
// while none is closed.
void passBackgroundJobGate();

} // namespace zembra
