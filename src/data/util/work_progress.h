#pragma once

#include <QtGlobal>

#include <functional>
#include <stdexcept>

namespace zembra {

// Thrown from WorkProgress::step once the work was asked to stop; whoever
// started the work catches it and drops what was done.
class WorkStopped : public std::runtime_error
{
public:
    WorkStopped() : std::runtime_error("The work was stopped.") {}
};

// How far a long piece of work got, told from whatever thread it runs on, and
// the point where it stops when asked to. A default one reports nowhere and
// never stops, so the work runs the same with or without a watcher.
class WorkProgress
{
public:
    // The share done, 0 to 1. Called on the working thread.
    using Report = std::function<void(double share)>;
    // True once the work should stop. Called on the working thread.
    using StopAsked = std::function<bool()>;

    WorkProgress() = default;
    WorkProgress(Report report, StopAsked stopAsked);

    // done of total steps of this stretch are finished. Throws WorkStopped
    // when the work was asked to stop.
    void step(qint64 done, qint64 total) const;
    // Throws WorkStopped when the work was asked to stop, reporting nothing:
    // for the points between steps where the work can still end early (a
    // page of a layout). Safe to call from several threads at once.
    void throwIfStopped() const;
    // The stretch from..to (shares of this one) as a progress of its own:
    // the reading and the writing of an export each report within theirs.
    WorkProgress part(double from, double to) const;

private:
    Report _report;
    StopAsked _stopAsked;
    double _from = 0;
    double _to = 1;
};

} // namespace zembra
