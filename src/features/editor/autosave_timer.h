#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace zembra {

class DisplayTimer;

// The one-shot timer behind an editing session's automatic save. Behind an
// interface so that tests can fire it by hand instead of waiting.
class AutosaveTimer
{
public:
    virtual ~AutosaveTimer() = default;
    // (Re)starts the timer; onTimeout runs once when it expires. A start while
    // the timer runs moves the expiry to `delay` from now, but a timer that
    // caps its wait keeps the cap counted from the first start since it last
    // stopped or expired.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The clock the timer counts on, which also tells how long saves have
    // been held back: the steady clock unless a test moves one of its own.
    virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
};

// The clock and the one-shot alarm a capped timer runs on: the Qt event loop
// in the program, a clock the test moves by hand in the tests.
class AutosaveAlarm
{
public:
    using Clock = std::chrono::steady_clock;

    virtual ~AutosaveAlarm() = default;
    virtual Clock::time_point now() const = 0;
    // (Re)arms the alarm; onAlarm runs once, `after` from now.
    virtual void arm(std::chrono::milliseconds after, std::function<void()> onAlarm) = 0;
    virtual void disarm() = 0;
};

// The alarm on the Qt event loop and the steady clock. A save greys out
// Save and may show a message, so the alarm is one of the display timers:
// it does not ring while they are held (see DisplayTimer).
class QtAutosaveAlarm : public AutosaveAlarm
{
public:
    QtAutosaveAlarm();
    ~QtAutosaveAlarm() override;

    Clock::time_point now() const override { return Clock::now(); }
    void arm(std::chrono::milliseconds after, std::function<void()> onAlarm) override;
    void disarm() override;

private:
    std::unique_ptr<DisplayTimer> _timer;
    std::function<void()> _onAlarm;
};

// The timer of the editing sessions. Every start moves the expiry to `delay`
// after it, so a pause in typing saves soon after the last keystroke; but the
// expiry never lies more than `maxWait` after the first start since the timer
// last stopped or expired, so that text typed without a pause still reaches
// the file within `maxWait` of its first unsaved keystroke.
class CappedAutosaveTimer : public AutosaveTimer
{
public:
    static constexpr std::chrono::milliseconds kDefaultMaxWait{5000};

    // alarm: the Qt event loop when none is given.
    explicit CappedAutosaveTimer(std::chrono::milliseconds maxWait = kDefaultMaxWait,
                                 std::unique_ptr<AutosaveAlarm> alarm = nullptr);
    ~CappedAutosaveTimer() override;

    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override;
    void stop() override;
    bool isActive() const override { return _active; }
    std::chrono::steady_clock::time_point now() const override { return _alarm->now(); }

    std::chrono::milliseconds maxWait() const { return _maxWait; }

private:
    void expire();

    std::chrono::milliseconds _maxWait;
    std::unique_ptr<AutosaveAlarm> _alarm;
    std::function<void()> _onTimeout;
    AutosaveAlarm::Clock::time_point _deadline;
    bool _active = false;
};

} // namespace zembra
