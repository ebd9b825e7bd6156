/*
 * Scales progress within nested stretches onto one 0 to 1 range and turns a stop request into a
 * WorkStopped exception.
 */
#include "data/util/work_progress.h"

#include <algorithm>

namespace zembra {

WorkProgress::WorkProgress(Report report, StopAsked stopAsked)
    : _report(std::move(report)), _stopAsked(std::move(stopAsked))
{
}

void WorkProgress::throwIfStopped() const
{
    if (_stopAsked && _stopAsked())
        throw WorkStopped();
}

void WorkProgress::step(qint64 done, qint64 total) const
{
    throwIfStopped();
    if (!_report)
        return;
    const double share = total > 0 ? std::clamp(double(done) / double(total), 0.0, 1.0) : 1.0;
    _report(_from + (_to - _from) * share);
}

WorkProgress WorkProgress::part(double from, double to) const
{
    // Part 0.5..1 of the stretch 0.2..0.6 becomes 0.4..0.6, with both callbacks copied along.
    WorkProgress stretch = *this;
    stretch._from = _from + (_to - _from) * from;
    stretch._to = _from + (_to - _from) * to;
    return stretch;
}

} // namespace zembra
