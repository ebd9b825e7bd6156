#include "walk_idle.h"

#include "ui_kit/display_timer.h"
#include "ui_kit/message_bar.h"

#include <QAbstractAnimation>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QStyle>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zembra::test::walk_idle {

namespace {

QEvent::Type turnType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Whether the object holds a timer of no interval (only that one, when
// named).
bool holdsTimerOfNoInterval(const QObject *object, int timerId = -1)
{
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(object->thread());
    if (!dispatcher)
        return false;
    const QList<QAbstractEventDispatcher::TimerInfo> timers = dispatcher->registeredTimers(const_cast<QObject *>(object));
    return std::any_of(timers.begin(), timers.end(), [timerId](const QAbstractEventDispatcher::TimerInfo &timer) {
        return timer.interval == 0 && (timerId < 0 || timer.timerId == timerId);
    });
}

// The application's own timer that brings the tooltip of a pointer at rest
// (no QTimer): of the style's wake-up delay, or of a short one while the
// tooltip shown last has not yet fallen asleep. Its id, or 0 when it does
// not run.
int tooltipWakeUpTimer()
{
    constexpr int kWakeUpWhileAwakeMs = 20;
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !qApp)
        return 0;
    const int wakeUp = QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
    for (const QAbstractEventDispatcher::TimerInfo &timer : dispatcher->registeredTimers(qApp)) {
        if (timer.interval == wakeUp || timer.interval == kWakeUpWhileAwakeMs)
            return timer.timerId;
    }
    return 0;
}

} // namespace

void TurnAnchor::post()
{
    QCoreApplication::postEvent(this, new QEvent(turnType()), Qt::LowEventPriority);
}

bool TurnAnchor::event(QEvent *event)
{
    if (event->type() != turnType())
        return QObject::event(event);
    if (onTurn)
        onTurn();
    return true;
}

QString describeObject(const QObject *object)
{
    QString text;
    int depth = 0;
    for (const QObject *at = object; at && depth < 5; at = at->parent(), ++depth) {
        if (depth > 0)
            text += u" in "_s;
        text += QString::fromLatin1(at->metaObject()->className());
        if (!at->objectName().isEmpty())
            text += u" #"_s + at->objectName();
    }
    if (!object->parent())
        text += u" (no parent)"_s;
    return text;
}

PartWork::PartWork()
{
    QCoreApplication::instance()->installEventFilter(this);
}

PartWork::~PartWork()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool PartWork::eventFilter(QObject *watched, QEvent *event)
{
    // The timer is still registered while its event is delivered.
    if (event->type() == QEvent::Timer
        && holdsTimerOfNoInterval(watched, static_cast<const QTimerEvent *>(event)->timerId())
        && std::none_of(_seen.begin(), _seen.end(), [watched](const QPointer<QObject> &seen) { return seen == watched; }))
        _seen.emplace_back(watched);
    return false;
}

QString PartWork::running(bool dumpReceivers)
{
    std::erase_if(_seen, [](const QPointer<QObject> &seen) { return !seen || !holdsTimerOfNoInterval(seen); });
    if (_seen.empty())
        return {};
    const QObject *first = _seen.front();
    if (dumpReceivers)
        first->dumpObjectInfo();
    return describeObject(first);
}

Idleness::Idleness(std::function<bool()> jobsRunning, std::function<void(const QString &)> giveUp, Bounds bounds)
    : _jobsRunning(std::move(jobsRunning)), _giveUp(std::move(giveUp)), _bounds(bounds)
{
}

Look Idleness::look()
{
    // Background work goes on to its end: jobs, work done a part per turn
    // (the pages of a report, a picture sharpened a part at a time, a long
    // text put in), and the short pauses the screens keep before they act (a
    // search as the user types, a delayed relayout).
    QString busy;
    if (_jobsRunning()) {
        busy = u"background jobs"_s;
    } else if (const QString partWork = _partWork.running(); !partWork.isEmpty()) {
        if (partWork != _partWorkNamed && onPartWork)
            onPartWork(partWork);
        _partWorkNamed = partWork;
        busy = u"work done a part per turn on a timer of no interval by "_s + partWork;
    } else {
        busy = shortPausePending();
    }
    if (!busy.isEmpty()) {
        _quietTurns = 0;
        if (!_busyClock.isValid()) {
            _busyClock.start();
        } else if (_busyClock.elapsed() > _bounds.busyMs) {
            if (busy.startsWith(u"work done"_s))
                _partWork.running(true);
            _giveUp(u"the program never became idle: %1 went on for %2 s"_s.arg(busy).arg(_bounds.busyMs / 1000));
        }
        return Look::later;
    }
    _busyClock.invalidate();
    _partWorkNamed.clear();
    // The pointer rests and the program is idle otherwise: its tooltip comes
    // now, as the application's timer brings it, rather than after the
    // style's delay on the clock (the walk keeps its time in actions), and
    // the turns after it see what it did.
    // A timer that its event did not stop is not that one: it is left alone.
    const int wakeUp = tooltipWakeUpTimer();
    if (wakeUp == 0)
        _tooltipBrought = 0;
    if (wakeUp != 0 && wakeUp != _tooltipBrought) {
        _tooltipBrought = wakeUp;
        QTimerEvent due(wakeUp);
        QCoreApplication::sendEvent(qApp, &due);
        _quietTurns = 0;
        return Look::again;
    }
    if (++_quietTurns < _bounds.quietTurns)
        return Look::again;
    _quietTurns = 0;
    return Look::idle;
}

void Idleness::askTurn(Look look, TurnAnchor &anchor)
{
    if (look == Look::again)
        anchor.post();
    else if (look == Look::later)
        QTimer::singleShot(2, &anchor, [&anchor] { anchor.post(); });
}

void Idleness::wait()
{
    QEventLoop loop;
    TurnAnchor turns;
    turns.onTurn = [&] {
        const Look seen = look();
        if (seen == Look::idle)
            loop.quit();
        else
            askTurn(seen, turns);
    };
    turns.post();
    loop.exec();
}

bool Idleness::tooltipPending()
{
    return tooltipWakeUpTimer() != 0;
}

// A single-shot timer shorter than the short pause that has not fired, or an
// animation running (a scroll that glides), in a window shown; named, or
// empty when none. The autosave's pause and longer ones are left to run.
QString Idleness::shortPausePending() const
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (const QTimer *timer : top->findChildren<QTimer *>()) {
            if (timer->isActive() && timer->isSingleShot() && timer->interval() < _bounds.shortPauseMs)
                return u"a pause of %1 ms of "_s.arg(timer->interval()) + describeObject(timer);
        }
        for (const QAbstractAnimation *animation : top->findChildren<QAbstractAnimation *>()) {
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() != -1)
                return u"an animation "_s + describeObject(animation);
        }
    }
    return {};
}

TurnWatch::TurnWatch(std::chrono::milliseconds bound, std::function<void()> stalled)
    : _stalled(std::move(stalled)), _thread([this, bound] { watch(bound); })
{
}

TurnWatch::~TurnWatch()
{
    {
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
}

void TurnWatch::watch(std::chrono::milliseconds bound)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(_mutex);
    unsigned seen = _turns.load(std::memory_order_relaxed);
    Clock::time_point since = Clock::now();
    const auto step =
        std::min<std::chrono::milliseconds>(bound / 4 + std::chrono::milliseconds(1), std::chrono::seconds(1));
    while (!_wake.wait_for(lock, step, [this] { return _stopping; })) {
        const unsigned now = _turns.load(std::memory_order_relaxed);
        if (now != seen) {
            seen = now;
            since = Clock::now();
        } else if (Clock::now() - since > bound) {
            _stalled();
            return;
        }
    }
}

MessagePacer::MessagePacer()
{
    QCoreApplication::instance()->installEventFilter(this);
    // Bars made before: those shown now may be shown again while they show,
    // which makes no show event.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (MessageBar *bar : top->findChildren<MessageBar *>())
            _bars.push_back({bar, -1});
    }
}

MessagePacer::~MessagePacer()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void MessagePacer::hold(int done)
{
    std::erase_if(_bars, [](const Shown &shown) { return !shown.bar; });
    for (Shown &shown : _bars) {
        DisplayTimer *timer = shown.bar->findChild<DisplayTimer *>(QString(), Qt::FindDirectChildrenOnly);
        if (timer && timer->isActive()) {
            timer->stop();
            shown.since = done;
        }
    }
}

void MessagePacer::expire(int done)
{
    for (Shown &shown : _bars) {
        if (shown.bar && shown.since >= 0 && done - shown.since >= kActions) {
            shown.since = -1;
            shown.bar->hide();
        }
    }
}

bool MessagePacer::eventFilter(QObject *watched, QEvent *event)
{
    // A bar is known from the first time it shows (the window's own, or one
    // a page over the window makes).
    if (event->type() == QEvent::Show) {
        if (auto *bar = qobject_cast<MessageBar *>(watched);
            bar && std::none_of(_bars.begin(), _bars.end(), [bar](const Shown &shown) { return shown.bar == bar; }))
            _bars.push_back({bar, -1});
    }
    return false;
}

} // namespace zembra::test::walk_idle
