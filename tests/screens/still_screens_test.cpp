// A screen of scripts/screens shows the same picture however long the
// machine took to build it and however long it has been shown: the timers
// that change what it shows (a passing message, the autosave, a held-back
// save's retry, animations) are held from before it is built, so none of
// them runs out before the picture.
#include "picture_difference.h"
#include "screen_registry.h"
#include "screen_scope_restore.h"

#include "features/editor/autosave_timer.h"
#include "features/editor/editor_controller.h"
#include "ui_kit/message_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace zembra;
using namespace zembra::screens;

namespace {

// Longer than every display timer of the program: a passing message's time,
// the autosave's pause and its cap.
constexpr int kBeyondDisplayTimersMs =
    int(std::max({std::chrono::milliseconds(MessageBar::displayMs), EditorController::kDefaultAutosaveDelay,
                  CappedAutosaveTimer::kDefaultMaxWait})
            .count())
    + 1000;

// Lets `ms` of real time pass on the event loop, by a plain timer of the
// test's own: every timer of the screen gets the time to run out.
void letTimePass(int ms)
{
    // The loop sleeps until the timer or another event wakes it.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

ScreenContext contextIn(const QTemporaryDir &work)
{
    return {work.path(), AppThemePalette::graphite, Brightness::light, false, std::nullopt};
}

const ScreenRecipe *screenNamed(const QString &name)
{
    const std::vector<ScreenRecipe> &screens = registeredScreens();
    const auto found =
        std::find_if(screens.begin(), screens.end(), [&name](const ScreenRecipe &screen) { return screen.name == name; });
    return found == screens.end() ? nullptr : &*found;
}

// Where the pictures of a screen that differ are kept, when asked for.
void keepPictures(const QString &name, const QImage &first, const QImage &later)
{
    const QString keep = qEnvironmentVariable("ZEMBRA_SWITCH_PICTURES");
    if (keep.isEmpty() || !QDir().mkpath(keep))
        return;
    first.save(QDir(keep).filePath(name + QStringLiteral("-at-once.png")));
    later.save(QDir(keep).filePath(name + QStringLiteral("-later.png")));
}

using StillScreensTest = test::RestoresScreenScope<::testing::Test>;

// The two screens that once showed the clock: the workspace's passing
// "Project opened" stays, and the continuous editor's typed change stays
// unsaved, its Save enabled, for as long as the screen is shown.
TEST_F(StillScreensTest, APassingMessageAndAnUnsavedChangeStayForAsLongAsTheScreenIsShown)
{
    for (const QString &name : {QStringLiteral("workspace_pinned_1400x900"), QStringLiteral("continuous_editor_600")}) {
        SCOPED_TRACE(name.toStdString());
        const ScreenRecipe *screen = screenNamed(name);
        ASSERT_NE(screen, nullptr);
        QTemporaryDir work;
        QString failure;
        const std::unique_ptr<QWidget> widget = showScreen(*screen, contextIn(work), &failure);
        ASSERT_TRUE(widget) << failure.toStdString();
        const auto saveEnabled = [&widget]() {
            int enabled = 0;
            for (const QAbstractButton *save : widget->findChildren<QAbstractButton *>(QStringLiteral("ContinuousSectionSave")))
                enabled += save->isEnabled() ? 1 : 0;
            return enabled;
        };
        const auto *bar = widget->findChild<MessageBar *>(QStringLiteral("MessageBar"));
        const bool workspace = name.startsWith(QLatin1String("workspace"));
        if (workspace) {
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(bar->text(), QStringLiteral("Project opened"));
        } else {
            EXPECT_EQ(saveEnabled(), 1);
        }
        const QImage first = screenPicture(*widget);

        letTimePass(kBeyondDisplayTimersMs);
        const QImage later = screenPicture(*widget);
        if (workspace) {
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(bar->text(), QStringLiteral("Project opened"));
        } else {
            EXPECT_EQ(saveEnabled(), 1);
        }
        const QString found = test::pictureDifference(later, first);
        if (!found.isEmpty())
            keepPictures(name, first, later);
        EXPECT_TRUE(found.isEmpty()) << found.toStdString();
    }
}

// A screen whose building takes longer than a passing message shows (a
// slow machine): the message it showed while it was built is still there.
TEST_F(StillScreensTest, TheTimersAreHeldWhileTheScreenIsBuilt)
{
    const ScreenRecipe slow{QStringLiteral("slow_screen"), {600, 400}, [](const ScreenContext &) {
                                auto *window = new QWidget;
                                window->resize(600, 400);
                                auto *bar = new MessageBar(window);
                                bar->showMessage(QStringLiteral("Project opened"));
                                letTimePass(MessageBar::displayMs + 1000);
                                return window;
                            }};
    QTemporaryDir work;
    QString failure;
    const std::unique_ptr<QWidget> widget = showScreen(slow, contextIn(work), &failure);
    ASSERT_TRUE(widget) << failure.toStdString();
    const auto *bar = widget->findChild<MessageBar *>(QStringLiteral("MessageBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), QStringLiteral("Project opened"));
}

// Every screen, built twice afresh: pictured at once, and pictured after
// more time than any display timer runs. Whatever the screen started while
// it was built (a message, a save, an animation) shows the same in both.
// The screens run in a few shards, side by side under ctest; most of their
// time is the wait, which takes no work of the machine.
//
// ZEMBRA_SWITCH_SCREENS (a,b) checks only those screens; ZEMBRA_SWITCH_PICTURES
// names a folder that keeps the pictures of every screen that differs.
constexpr int shardCount = 16;

class EveryScreenStillTest : public test::RestoresScreenScope<::testing::TestWithParam<int>>
{
};

TEST_P(EveryScreenStillTest, looksTheSameHoweverLongAfterItWasBuiltItIsPictured)
{
    const std::vector<ScreenRecipe> &screens = registeredScreens();
    ASSERT_GT(screens.size(), 150u);
    const QStringList only = qEnvironmentVariable("ZEMBRA_SWITCH_SCREENS").split(u',', Qt::SkipEmptyParts);
    QStringList differing;
    for (std::size_t i = std::size_t(GetParam()); i < screens.size(); i += shardCount) {
        const ScreenRecipe &screen = screens[i];
        if (!only.isEmpty() && !only.contains(screen.name))
            continue;
        QString failure;
        QImage atOnce;
        {
            QTemporaryDir work;
            const std::unique_ptr<QWidget> widget = showScreen(screen, contextIn(work), &failure);
            ASSERT_TRUE(widget) << screen.name.toStdString() << ": " << failure.toStdString();
            atOnce = screenPicture(*widget);
        }
        QImage later;
        {
            QTemporaryDir work;
            const std::unique_ptr<QWidget> widget = showScreen(screen, contextIn(work), &failure);
            ASSERT_TRUE(widget) << screen.name.toStdString() << ": " << failure.toStdString();
            letTimePass(kBeyondDisplayTimersMs);
            later = screenPicture(*widget);
        }
        const QString found = test::pictureDifference(later, atOnce);
        if (found.isEmpty())
            continue;
        keepPictures(screen.name, atOnce, later);
        differing << QStringLiteral("%1: %2").arg(screen.name, found);
    }
    EXPECT_TRUE(differing.isEmpty()) << "Screens whose picture changes while they are shown:\n"
                                     << differing.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryScreenStillTest, ::testing::Range(0, shardCount));

} // namespace
