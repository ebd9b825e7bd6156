#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class QAbstractAnimation;

namespace zembra {

// The timers that change what a window shows once they expire (a passing
// message that goes, the autosave that greys out Save, a held-back save's
// retry) and the animations of the windows can be held, all at once, for the
// whole program: while held, such a timer does not expire and an animation
// stands at its end, so that what a window shows no longer depends on how
// long the machine took to get there. The screens tool holds them while it
// pictures a screen, from before the screen is built, so that its picture is
// the same on an idle and on a busy machine. Nothing holds them in the
// program itself, where they behave as plain timers and animations.
class DisplayTimerHold : public QObject
{
    Q_OBJECT
public:
    static DisplayTimerHold &instance();

    bool isHeld() const { return _holds > 0; }
    // Holds nest: the timers run again once every hold has been released.
    void hold();
    void release();

signals:
    // When the first hold begins and when the last ends.
    void heldChanged(bool held);

private:
    DisplayTimerHold() = default;

    int _holds = 0;
    int _cursorFlashTime = 0;
};

// Holds the display timers for its lifetime.
class HeldDisplayTimers
{
public:
    HeldDisplayTimers() { DisplayTimerHold::instance().hold(); }
    ~HeldDisplayTimers() { DisplayTimerHold::instance().release(); }
    HeldDisplayTimers(const HeldDisplayTimers &) = delete;
    HeldDisplayTimers &operator=(const HeldDisplayTimers &) = delete;
};

// A timer that changes what a window shows: a QTimer that does not expire
// while the display timers are held. A held timer that was started stays
// active (isActive() answers true) and counts its whole interval again once
// the hold ends.
class DisplayTimer : public QObject
{
    Q_OBJECT
public:
    explicit DisplayTimer(QObject *parent = nullptr);

    void setInterval(int ms) { _timer.setInterval(ms); }
    void setInterval(std::chrono::milliseconds interval) { _timer.setInterval(interval); }
    int interval() const { return _timer.interval(); }
    void setSingleShot(bool singleShot) { _timer.setSingleShot(singleShot); }
    bool isSingleShot() const { return _timer.isSingleShot(); }
    void setTimerType(Qt::TimerType type) { _timer.setTimerType(type); }

    // Started or stopped while held, as a QTimer is, but it runs only after
    // the hold.
    bool isActive() const { return _active; }
    void start();
    void start(std::chrono::milliseconds interval);
    void stop();

signals:
    void timeout();

private:
    void heldChanged(bool held);

    QTimer _timer;
    bool _active = false;
};

// Starts an animation of a window. While the display timers are held, it
// stands at its end at once (its last value set, finished), and one running
// when a hold begins goes to its end; an animation that loops for ever
// stands at its start until the hold ends.
void startDisplayAnimation(QAbstractAnimation *animation);

} // namespace zembra
