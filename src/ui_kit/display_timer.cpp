/*
 * Keeps one program-wide count of holds and makes timers and animations follow it. The first hold
 * and the last release emit heldChanged, which reaches each DisplayTimer and each animation
 * started through startDisplayAnimation. One started during a hold has missed that signal, so the
 * start functions ask isHeld() themselves.
 */
#include "ui_kit/display_timer.h"

#include <QAbstractAnimation>
#include <QGuiApplication>
#include <QStyleHints>

namespace zembra {

DisplayTimerHold &DisplayTimerHold::instance()
{
    static DisplayTimerHold hold;
    return hold;
}

void DisplayTimerHold::hold()
{
    // Only the step from 0 to 1 acts: a nested hold would read back the flash time of 0 set below
    // and lose the real one.
    if (_holds++ > 0)
        return;
    // A blinking caret is a timer of its own: it stays lit while held.
    if (qGuiApp) {
        _cursorFlashTime = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }
    emit heldChanged(true);
}

void DisplayTimerHold::release()
{
    // A release without a hold is ignored, so the count stays at 0 or above; after two holds the
    // first release goes from 2 to 1 and returns.
    if (_holds == 0 || --_holds > 0)
        return;
    if (qGuiApp)
        QGuiApplication::styleHints()->setCursorFlashTime(_cursorFlashTime);
    emit heldChanged(false);
}

DisplayTimer::DisplayTimer(QObject *parent)
    : QObject(parent)
{
    connect(&_timer, &QTimer::timeout, this, [this]() {
        // Cleared before the signal, so that a slot calling start() leaves the timer active.
        if (_timer.isSingleShot())
            _active = false;
        emit timeout();
    });
    connect(&DisplayTimerHold::instance(), &DisplayTimerHold::heldChanged, this, &DisplayTimer::heldChanged);
}

void DisplayTimer::start()
{
    _active = true;
    if (DisplayTimerHold::instance().isHeld())
        _timer.stop();
    else
        _timer.start();
}

void DisplayTimer::start(std::chrono::milliseconds interval)
{
    _timer.setInterval(interval);
    start();
}

void DisplayTimer::stop()
{
    _active = false;
    _timer.stop();
}

void DisplayTimer::heldChanged(bool held)
{
    // _active is left alone here: it tells the end of the hold which timers to start again.
    if (held)
        _timer.stop();
    else if (_active)
        _timer.start();
}

namespace {

// Marks an animation that follows the hold, and one the hold paused.
const char *const followsHoldProperty = "zembraFollowsDisplayHold";
const char *const pausedByHoldProperty = "zembraPausedByDisplayHold";

void holdAnimation(QAbstractAnimation *animation)
{
    if (animation->state() != QAbstractAnimation::Running)
        return;
    if (animation->totalDuration() < 0) {
        // Looping for ever: it has no end to stand at.
        animation->setCurrentTime(0);
        animation->pause();
        animation->setProperty(pausedByHoldProperty, true);
        return;
    }
    // Setting the time of its end ends it, as its last frame would.
    animation->setCurrentTime(animation->direction() == QAbstractAnimation::Forward ? animation->totalDuration() : 0);
}

void releaseAnimation(QAbstractAnimation *animation)
{
    if (!animation->property(pausedByHoldProperty).toBool())
        return;
    animation->setProperty(pausedByHoldProperty, false);
    if (animation->state() == QAbstractAnimation::Paused)
        animation->resume();
}

} // namespace

void startDisplayAnimation(QAbstractAnimation *animation)
{
    // The mark keeps a restart from connecting again, which would run the handler twice per
    // change.
    if (!animation->property(followsHoldProperty).toBool()) {
        animation->setProperty(followsHoldProperty, true);
        QObject::connect(&DisplayTimerHold::instance(), &DisplayTimerHold::heldChanged, animation,
                         [animation](bool held) {
                             if (held)
                                 holdAnimation(animation);
                             else
                                 releaseAnimation(animation);
                         });
    }
    animation->setProperty(pausedByHoldProperty, false);
    animation->start();
    // A finite animation ends inside this call, so finished() is emitted before the caller gets
    // control back.
    if (DisplayTimerHold::instance().isHeld())
        holdAnimation(animation);
}

} // namespace zembra
