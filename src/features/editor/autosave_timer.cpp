/*
 * Runs a callback once after a delay that restarts can push back only as far as a fixed deadline.
 * CappedAutosaveTimer::start() works out the wait and arms the alarm, whose callback leads to
 * expire() and from there to the caller's function.
 */
#include "features/editor/autosave_timer.h"

#include "ui_kit/display_timer.h"

#include <algorithm>

namespace zembra {

QtAutosaveAlarm::QtAutosaveAlarm()
    : _timer(std::make_unique<DisplayTimer>())
{
    _timer->setSingleShot(true);
    _timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(_timer.get(), &DisplayTimer::timeout, _timer.get(), [this] {
        // Moved out first: the callback may arm the alarm again.
        auto callback = std::move(_onAlarm);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        _onAlarm = nullptr;
        if (callback)
            callback();
    });
}

QtAutosaveAlarm::~QtAutosaveAlarm() = default;

void QtAutosaveAlarm::arm(std::chrono::milliseconds after, std::function<void()> onAlarm)
{
    _onAlarm = std::move(onAlarm);
    _timer->start(after);
}

void QtAutosaveAlarm::disarm()
{
    _timer->stop();
    _onAlarm = nullptr;
}

CappedAutosaveTimer::CappedAutosaveTimer(std::chrono::milliseconds maxWait, std::unique_ptr<AutosaveAlarm> alarm)
    : _maxWait(maxWait)
    , _alarm(alarm ? std::move(alarm) : std::make_unique<QtAutosaveAlarm>())
{
}

CappedAutosaveTimer::~CappedAutosaveTimer()
{
    // The armed callback captures this, so it must be dropped before the members go.
    _alarm->disarm();
}

void CappedAutosaveTimer::start(std::chrono::milliseconds delay, std::function<void()> onTimeout)
{
    const auto now = _alarm->now();
    if (!_active)
        _deadline = now + _maxWait;
    _active = true;
    _onTimeout = std::move(onTimeout);
    // With a 5000 ms cap and a 1000 ms delay, a first start at 0 and a restart at 4600 leave
    // min(1000, 400) = 400 ms. A deadline already passed counts as 0.
    const auto untilDeadline = std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - now);
    const auto wait = std::min(delay, std::max(untilDeadline, std::chrono::milliseconds(0)));
    _alarm->arm(wait, [this] { expire(); });
}

void CappedAutosaveTimer::stop()
{
    _active = false;
    _onTimeout = nullptr;
    _alarm->disarm();
}

void CappedAutosaveTimer::expire()
{
    // Cleared before the callback runs, so that a start() inside it sets a new deadline.
    _active = false;
    // Moved out first: the callback may start the timer again.
    auto callback = std::move(_onTimeout);
    _onTimeout = nullptr;
    if (callback)
        callback();
}

} // namespace zembra
