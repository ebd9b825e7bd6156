// How long the interface thread could not answer: a fine timer on it records
// the longest gap between its ticks. Shared by the tests and the benchmarks
// that keep the window responsive during long work.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace zembra::test {

class StallWatch
{
public:
    // Starts ticking at once; the time before the first tick counts too.
    explicit StallWatch(int intervalMs = 1)
    {
        _clock.start();
        _ticker.setInterval(intervalMs);
        _ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_ticker, &QTimer::timeout, [this] { tick(); });
        _ticker.start();
    }

    // The longest gap so far in milliseconds, the one still open included.
    qint64 longestGapMs() const { return std::max(_longest, _clock.elapsed() - _lastTick); }
    qint64 elapsedMs() const { return _clock.elapsed(); }
    // How many times the timer has ticked (what its ticks cost is counted apart).
    qint64 ticks() const { return _ticks; }
    // Forgets the gaps so far (what came before the work measured).
    void restart()
    {
        _longest = 0;
        _lastTick = _clock.elapsed();
    }

private:
    void tick()
    {
        const qint64 now = _clock.elapsed();
        _longest = std::max(_longest, now - _lastTick);
        _lastTick = now;
        ++_ticks;
    }

    QElapsedTimer _clock;
    QTimer _ticker;
    qint64 _lastTick = 0;
    qint64 _longest = 0;
    qint64 _ticks = 0;
};

} // namespace zembra::test
