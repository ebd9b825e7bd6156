// How the random walk tells that the program is idle before it chooses an
// action: no background job runs, no work done a part per turn of the event
// loop goes on, no short pause of a screen is pending, no tooltip is still to
// come for a pointer at rest (it is brought at once), and every event posted
// before has been delivered, several turns in a row. Each of these is waited
// for to its end; only a program that never settles ends the wait, with a
// failure that names what kept it busy.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zembra::test::walk_idle {

// The walk's turns: an event posted at low priority, so that it is delivered
// only after every event of normal priority posted before it (a job's result,
// a queued call, a channel message) and after those that posts meanwhile.
class TurnAnchor : public QObject
{
public:
    std::function<void()> onTurn;

    void post();

protected:
    bool event(QEvent *event) override;
};

// Work the program does a part per turn of the event loop: a timer of no
// interval (a QTimer, a QBasicTimer or an object's own timer) goes off once
// per turn, after the events waiting, until its owner stops it. Such a timer
// is seen from the first time it goes off, wherever its object sits (a timer
// held as a member has no parent, a screen may be hidden), until its object
// holds no timer of no interval any more.
class PartWork : public QObject
{
public:
    PartWork();
    ~PartWork() override;

    // The first object whose timer of no interval still runs, named for a
    // failure's log (with the receivers of a QTimer's timeout on standard
    // error when asked); empty once every such work has ended.
    QString running(bool dumpReceivers = false);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<QPointer<QObject>> _seen;
};

// An object named for the record: its class, its name and those of its
// parents.
QString describeObject(const QObject *object);

// The bounds of the waits: far beyond what a healthy program takes, they only
// turn a program that never settles into a clear failure instead of a hang.
struct Bounds
{
    // How long the program may stay busy (jobs, work done a part per turn,
    // short pauses started again and again) before the walk gives up on it
    // ever becoming idle.
    qint64 busyMs = 150'000;
    // A single-shot timer shorter than this is a pause the walk waits for
    // (the autosave's pause of two seconds is not one).
    int shortPauseMs = 1'000;
    // Turns in a row the program must be idle: an event a job's end posts
    // just as the first of them is delivered is delivered before the last.
    int quietTurns = 3;
};

// What a look at the program at one turn of the walk found.
enum class Look {
    idle,  // idle for the turns asked: the walk acts
    again, // idle at this turn: look again at the next
    later, // busy or pausing: look again a little later
};

class Idleness
{
public:
    // jobsRunning tells whether background jobs run; giveUp is called (and
    // must not return) with the reason when the program never settles.
    Idleness(std::function<bool()> jobsRunning, std::function<void(const QString &)> giveUp, Bounds bounds = {});

    // Called with the object whose work done a part per turn a look waits
    // for, once per object and busy spell (the walk prints it when verbose).
    std::function<void(const QString &)> onPartWork;

    // One look, at a turn of the walk; gives up once the program has been
    // busy for longer than the bound.
    Look look();
    // Asks for the next turn after a look that did not find the program
    // idle: at once, or a little later while work runs, so that no turn
    // spins.
    static void askTurn(Look look, TurnAnchor &anchor);
    // Runs turns of the event loop, as the walk's own, until the program is
    // idle.
    void wait();

    // Whether the pointer rests where a move left it and its tooltip is
    // still to come: the application's wake-up timer, started by a move with
    // no button held and stopped by a press, a key or the tooltip's event,
    // runs. A look that finds the program idle otherwise brings the tooltip
    // at once, through that timer's own event, and looks again.
    static bool tooltipPending();

private:
    QString shortPausePending() const;

    std::function<bool()> _jobsRunning;
    std::function<void(const QString &)> _giveUp;
    Bounds _bounds;
    PartWork _partWork;
    int _quietTurns = 0;
    QElapsedTimer _busyClock;
    QString _partWorkNamed;
    // The tooltip timer whose event a look sent last, until it is gone.
    int _tooltipBrought = 0;
};

// A walk that no longer turns: the interface thread blocked (a deadlock, an
// endless loop) takes no turn of its event loop, which no look of Idleness can
// see from that thread. A thread of its own watches the turns and calls
// `stalled`, on that thread and once, when none came for the bound (the walk
// ends the program there with its record). A healthy program turns its loop
// many times a second, whatever else it does: the bound only tells a hang,
// far beyond any machine's slowness.
class TurnWatch
{
public:
    TurnWatch(std::chrono::milliseconds bound, std::function<void()> stalled);
    ~TurnWatch();
    TurnWatch(const TurnWatch &) = delete;
    TurnWatch &operator=(const TurnWatch &) = delete;

    // Called at every turn of the walk.
    void turned() { _turns.fetch_add(1, std::memory_order_relaxed); }

private:
    void watch(std::chrono::milliseconds bound);

    std::function<void()> _stalled;
    std::atomic<unsigned> _turns{0};
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::thread _thread;
};

// A message of the window shows for a few seconds on the clock, then goes
// away by itself. Whether it still stands over the window when the walk
// chooses an action (among the widgets shown) would depend on how fast the
// machine ran the actions before, so the walk keeps its time in actions
// instead: a message stays for the next few actions, then goes as its timer
// would have taken it away.
class MessagePacer : public QObject
{
public:
    // The actions a message stays for, about what a user does in its time.
    static constexpr int kActions = 4;

    MessagePacer();
    ~MessagePacer() override;

    // At every turn: a message just shown (its timer started) is held and
    // counted from the action done.
    void hold(int done);
    // Before an action: a message shown for its actions goes.
    void expire(int done);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Shown
    {
        QPointer<QWidget> bar;
        // The action the message was shown after; -1 when none is held.
        int since = -1;
    };
    std::vector<Shown> _bars;
};

} // namespace zembra::test::walk_idle
