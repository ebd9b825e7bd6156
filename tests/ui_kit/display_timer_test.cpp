// The display timers held: a timer that changes what a window shows does not
// expire however much time passes, an animation stands at its end, a caret
// stays lit; released, each runs as before.
#include "features/editor/autosave_timer.h"
#include "support/event_wait.h"
#include "ui_kit/display_timer.h"
#include "ui_kit/message_bar.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QEventLoop>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

using namespace zembra;
using namespace std::chrono_literals;

namespace {

// Lets `ms` of real time pass on the event loop, by a plain timer of the
// test's own (never held): the held timers get every chance to expire.
void letTimePass(int ms)
{
    // The loop sleeps until the timer or another event wakes it.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(DisplayTimerTest, AHeldTimerStaysActiveWithoutExpiringAndRunsItsIntervalOnceReleased)
{
    DisplayTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(20);
    int expired = 0;
    QObject::connect(&timer, &DisplayTimer::timeout, [&expired]() { ++expired; });

    // Not held: it is a plain timer.
    timer.start();
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(test::waitUntil([&expired]() { return expired == 1; }));
    EXPECT_FALSE(timer.isActive());

    // Started while held, and one running when the hold begins: neither
    // expires, and both stay active.
    DisplayTimer running;
    running.setSingleShot(true);
    running.setInterval(40);
    int runningExpired = 0;
    QObject::connect(&running, &DisplayTimer::timeout, [&runningExpired]() { ++runningExpired; });
    running.start();
    std::optional<HeldDisplayTimers> held(std::in_place);
    EXPECT_TRUE(DisplayTimerHold::instance().isHeld());
    timer.start();
    letTimePass(200);
    EXPECT_EQ(expired, 1);
    EXPECT_EQ(runningExpired, 0);
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(running.isActive());

    // Holds nest: the inner one's end does not release the timers.
    {
        const HeldDisplayTimers inner;
    }
    EXPECT_TRUE(DisplayTimerHold::instance().isHeld());
    letTimePass(100);
    EXPECT_EQ(expired, 1);

    // Stopped while held, it does not run after the hold.
    running.stop();
    held.reset();
    EXPECT_FALSE(DisplayTimerHold::instance().isHeld());
    ASSERT_TRUE(test::waitUntil([&expired]() { return expired == 2; }));
    EXPECT_FALSE(timer.isActive());
    letTimePass(100);
    EXPECT_EQ(runningExpired, 0);
}

TEST(DisplayTimerTest, APassingMessageStaysWhileHeldAndGoesOnceReleased)
{
    QWidget window;
    window.resize(900, 700);
    auto *bar = new MessageBar(&window);
    window.show();
    std::optional<HeldDisplayTimers> held(std::in_place);
    bar->showMessage(QStringLiteral("Project opened"));
    letTimePass(MessageBar::displayMs + 500);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), QStringLiteral("Project opened"));

    held.reset();
    EXPECT_TRUE(test::waitUntil([bar]() { return !bar->isVisible(); }));
}

TEST(DisplayTimerTest, TheAutosaveAlarmDoesNotRingWhileHeld)
{
    QtAutosaveAlarm alarm;
    int rang = 0;
    std::optional<HeldDisplayTimers> held(std::in_place);
    alarm.arm(20ms, [&rang]() { ++rang; });
    letTimePass(200);
    EXPECT_EQ(rang, 0);

    held.reset();
    ASSERT_TRUE(test::waitUntil([&rang]() { return rang == 1; }));
    // Not held, it rings as it did.
    alarm.arm(20ms, [&rang]() { ++rang; });
    ASSERT_TRUE(test::waitUntil([&rang]() { return rang == 2; }));
}

TEST(DisplayTimerTest, AnAnimationStandsAtItsEndWhileHeld)
{
    const auto makeAnimation = [](int loops) {
        auto animation = std::make_unique<QVariantAnimation>();
        animation->setDuration(10'000);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setLoopCount(loops);
        return animation;
    };

    // Started while held: at its end at once, finished, its last value set.
    std::optional<HeldDisplayTimers> held(std::in_place);
    const auto fade = makeAnimation(1);
    double shown = -1;
    bool finished = false;
    QObject::connect(fade.get(), &QVariantAnimation::valueChanged,
                     [&shown](const QVariant &value) { shown = value.toDouble(); });
    QObject::connect(fade.get(), &QVariantAnimation::finished, [&finished]() { finished = true; });
    startDisplayAnimation(fade.get());
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
    EXPECT_TRUE(finished);
    EXPECT_DOUBLE_EQ(shown, 1.0);

    // Backwards, its end is its start.
    const auto back = makeAnimation(1);
    back->setDirection(QAbstractAnimation::Backward);
    startDisplayAnimation(back.get());
    EXPECT_EQ(back->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(back->currentValue().toDouble(), 0.0);

    // Looping for ever, it stands at its start until the hold ends.
    const auto loop = makeAnimation(-1);
    startDisplayAnimation(loop.get());
    EXPECT_EQ(loop->state(), QAbstractAnimation::Paused);
    EXPECT_EQ(loop->currentTime(), 0);
    held.reset();
    EXPECT_EQ(loop->state(), QAbstractAnimation::Running);

    // Not held, an animation runs; a hold that begins while it runs takes
    // it to its end.
    const auto running = makeAnimation(1);
    startDisplayAnimation(running.get());
    EXPECT_EQ(running->state(), QAbstractAnimation::Running);
    held.emplace();
    EXPECT_EQ(running->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(running->currentValue().toDouble(), 1.0);
    EXPECT_EQ(loop->state(), QAbstractAnimation::Paused);
    held.reset();
}

TEST(DisplayTimerTest, ACaretStaysLitWhileHeld)
{
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    {
        const HeldDisplayTimers held;
        EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), 0);
    }
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
}

} // namespace
