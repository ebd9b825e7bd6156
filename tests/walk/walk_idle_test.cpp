// The walk's idle wait sees work done a part per turn of the event loop to its
// end, wherever its timer sits, and names work that never ends; it waits for
// the tooltip of a pointer at rest.
#include "walk_idle.h"

#include "support/event_wait.h"
#include "ui_kit/display_timer.h"
#include "ui_kit/message_bar.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

using namespace zembra::test;

namespace {

constexpr int kParts = 60;

// Work of kParts parts, one per timeout of a timer of no interval.
class Chain : public QObject
{
public:
    int done = 0;
    std::function<void()> stop;

    void part()
    {
        if (++done == kParts && stop)
            stop();
    }
};

// Counts its parts on an object's own timer, killed after the last.
class OwnTimerChain : public Chain
{
public:
    void begin() { _timer = startTimer(0); }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != _timer)
            return;
        part();
        if (done == kParts)
            killTimer(_timer);
    }

private:
    int _timer = 0;
};

// Counts the tooltip events a widget gets, seen before any other filter of
// the application (the program's own shows a widget's tooltip itself).
class TooltipCounter : public QObject
{
public:
    TooltipCounter(const QObject *widget, int &count) : _widget(widget), _count(count)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TooltipCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _widget && event->type() == QEvent::ToolTip)
            ++_count;
        return false;
    }

private:
    const QObject *_widget;
    int &_count;
};

struct PartWorkCase
{
    const char *name;
    // Starts the work of the chain, on the window when it needs one.
    std::function<void(Chain &, QWidget &)> start;
};

void PrintTo(const PartWorkCase &timers, std::ostream *out)
{
    *out << timers.name;
}

class WalkIdleTest : public ::testing::TestWithParam<PartWorkCase>
{
};

// However its parts are timed, the wait sees the work to its last part.
TEST_P(WalkIdleTest, WaitsForWorkDoneAPartPerTurnToItsEnd)
{
    QWidget window;
    window.show();
    auto chain = std::make_unique<OwnTimerChain>();
    GetParam().start(*chain, window);

    QString gaveUp;
    walk_idle::Idleness idleness([] { return false; }, [&](const QString &why) { gaveUp = why; });
    idleness.wait();

    EXPECT_EQ(chain->done, kParts);
    EXPECT_TRUE(gaveUp.isEmpty()) << gaveUp.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Timers, WalkIdleTest,
    ::testing::Values(
        // A timer held as a member, with no parent, started again by each
        // part (a picture sharpened a part at a time).
        PartWorkCase{"MemberSingleShot",
                     [](Chain &chain, QWidget &) {
                         auto *timer = new QTimer;
                         QObject::connect(&chain, &QObject::destroyed, timer, [timer] { delete timer; });
                         timer->setSingleShot(true);
                         timer->setInterval(0);
                         QObject::connect(timer, &QTimer::timeout, &chain, [&chain, timer] {
                             chain.part();
                             if (chain.done < kParts)
                                 timer->start();
                         });
                         timer->start();
                     }},
        // A repeating timer of a shown window, stopped after the last part
        // (the pages of a report).
        PartWorkCase{"RepeatingInAShownWindow",
                     [](Chain &chain, QWidget &window) {
                         auto *timer = new QTimer(&window);
                         timer->setInterval(0);
                         chain.stop = [timer] { timer->stop(); };
                         QObject::connect(timer, &QTimer::timeout, &chain, [&chain] { chain.part(); });
                         timer->start();
                     }},
        // An object's own timer (as a QBasicTimer is).
        PartWorkCase{"OwnTimer", [](Chain &chain, QWidget &) { static_cast<OwnTimerChain &>(chain).begin(); }},
        // A short pause of a shown window, started again after each part
        // (a search as the user types).
        PartWorkCase{"ShortPausesInAShownWindow",
                     [](Chain &chain, QWidget &window) {
                         auto *timer = new QTimer(&window);
                         timer->setSingleShot(true);
                         timer->setInterval(1);
                         QObject::connect(timer, &QTimer::timeout, &chain, [&chain, timer] {
                             chain.part();
                             if (chain.done < kParts)
                                 timer->start();
                         });
                         timer->start();
                     }}),
    [](const ::testing::TestParamInfo<PartWorkCase> &timers) { return std::string(timers.param.name); });

// Work that starts again for ever is named when the wait gives up on it:
// a timer of no interval, held as a member, or a short pause of a shown
// window.
TEST(WalkIdle, NamesWorkThatNeverEnds)
{
    for (const int interval : {0, 1}) {
        SCOPED_TRACE(interval);
        QWidget window;
        window.show();
        QTimer endless(interval == 0 ? nullptr : &window);
        endless.setObjectName(QStringLiteral("endless"));
        endless.setSingleShot(interval > 0);
        endless.setInterval(interval);
        int parts = 0;
        QObject::connect(&endless, &QTimer::timeout, &endless, [&] {
            ++parts;
            endless.start();
        });
        endless.start();

        walk_idle::Bounds bounds;
        bounds.busyMs = 0;
        QString gaveUp;
        walk_idle::Idleness idleness([] { return false; }, [&](const QString &why) { gaveUp = why; }, bounds);
        ASSERT_TRUE(waitUntil([&] {
            idleness.look();
            return !gaveUp.isEmpty();
        })) << "the wait never gave up, after " << parts << " parts";
        EXPECT_TRUE(gaveUp.contains(QStringLiteral("QTimer #endless"))) << gaveUp.toStdString();
    }
}

// A message stays over the window for a count of the walk's actions, not
// for the seconds of its timer, and each new message counts again.
TEST(WalkIdle, MessagesStayForTheirActions)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto *bar = new zembra::MessageBar(&window);
    const auto barTimer = [bar] {
        return bar->findChild<zembra::DisplayTimer *>(QString(), Qt::FindDirectChildrenOnly);
    };
    walk_idle::MessagePacer pacer;

    for (const int shownAfter : {10, 20}) {
        SCOPED_TRACE(shownAfter);
        bar->showMessage(zembra::UiText("Saved"));
        ASSERT_TRUE(barTimer() && barTimer()->isActive()) << "the bar no longer keeps its time on a timer of its own";
        pacer.hold(shownAfter);
        EXPECT_FALSE(barTimer()->isActive());
        pacer.expire(shownAfter + walk_idle::MessagePacer::kActions - 1);
        EXPECT_TRUE(bar->isVisible());
        pacer.expire(shownAfter + walk_idle::MessagePacer::kActions);
        EXPECT_FALSE(bar->isVisible());
    }
}

// A pointer moved onto a widget with no button held rests there: the wait
// lasts until its tooltip has come, once the style's delay has passed.
TEST(WalkIdle, WaitsForTheTooltipOfAPointerAtRest)
{
    QWidget window;
    window.resize(300, 200);
    auto *spot = new QWidget(&window);
    spot->setGeometry(20, 20, 160, 80);
    spot->setToolTip(QStringLiteral("Resting here"));
    int tooltips = 0;
    TooltipCounter counter(spot, tooltips);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kWaitBoundMs));

    QWindow *handle = window.windowHandle();
    const QPointF at(60, 50);
    qt_handleMouseEvent(handle, at, handle->mapToGlobal(at.toPoint()), Qt::NoButton, Qt::NoButton,
                        QEvent::MouseMove, Qt::NoModifier, ++QTest::lastMouseTimestamp);
    EXPECT_TRUE(walk_idle::Idleness::tooltipPending());
    QString gaveUp;
    walk_idle::Idleness idleness([] { return false; }, [&](const QString &why) { gaveUp = why; });
    idleness.wait();

    EXPECT_EQ(tooltips, 1);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Resting here"));
    EXPECT_FALSE(walk_idle::Idleness::tooltipPending());
    EXPECT_TRUE(gaveUp.isEmpty()) << gaveUp.toStdString();
    QToolTip::hideText();
}

// The watch of the walk's turns calls out once, when no turn comes for its
// bound, and a watch that goes stops at once, without calling.
TEST(TurnWatch, CallsOutOnceWhenTheTurnsStop)
{
    std::atomic<int> calls{0};
    {
        walk_idle::TurnWatch watch(std::chrono::milliseconds(20), [&calls] { ++calls; });
        watch.turned();
        ASSERT_TRUE(waitUntil([&calls] { return calls.load() > 0; }));
        // Turns that come after the call are no longer watched.
        watch.turned();
    }
    EXPECT_EQ(calls.load(), 1);

    {
        walk_idle::TurnWatch watch(std::chrono::hours(1), [&calls] { ++calls; });
        watch.turned();
    }
    EXPECT_EQ(calls.load(), 1);
}

} // namespace
