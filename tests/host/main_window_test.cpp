/*
 * Exercises the host's main window and the way AppDelegate starts the App inside it: the window's
 * placement, saved frame, minimum size and colours, and what already exists when the App's factory
 * runs. The window cases build their own objects on temporary settings, while the HostTest case
 * fills the fixture's delegate. The two start-up cases record their findings inside the factory
 * callback, because the order of the steps can't be read from the finished window.
 */
#include "host_fixture.h"

#include "platform/credential_store.h"
#include "platform/file_panels.h"
#include "platform/rich_clipboard.h"
#include "platform/url_opener.h"

#include <QScreen>

namespace zembra {
namespace {

TEST(MainWindowFrame, IsCentredAtFirstAndRestoredAfterARestart)
{
    // Must outlive both windows: the second one can only restore what the first one stored in
    // these settings.
    auto settings = test::useTemporarySettings();
    const QRect wanted(40, 30, 900, 650);
    {
        MainWindow window;
        const QRect available = window.screen()->availableGeometry();
        // QRect::center() rounds to whole pixels, so a centred window may differ by one: x 40 with
        // width 900 spans 40 to 939 and gives 489, not 489.5.
        EXPECT_LE(std::abs(window.geometry().center().x() - available.center().x()), 1);
        EXPECT_LE(std::abs(window.geometry().center().y() - available.center().y()), 1);
        // A missing key yields an empty QByteArray, which the first wait below relies on.
        auto savedFrame = [] { return QSettings().value(MainWindow::frameAutosaveName).toByteArray(); };
        window.show();
        // The first frame is kept as soon as the window shows.
        ASSERT_TRUE(test::waitUntil([&] { return !savedFrame().isEmpty(); }));
        window.setGeometry(wanted);
        // And the changed frame replaces it.
        ASSERT_TRUE(
            test::waitUntil([&] { return window.geometry() == wanted && savedFrame() == window.saveGeometry(); }));
    }
    // The first window is already destroyed here, so its geometry can only come from the settings.
    MainWindow restarted;
    restarted.show();
    test::settle();
    EXPECT_EQ(restarted.geometry(), wanted);
}

TEST(MainWindowFrame, TheAppStartsBeforeTheMenuBarIsMadeAndTheBarIsMadeOnce)
{
    // The App sets the application's style as it starts; the host's menu bar
    // is made after it, under that style.
    auto settings = test::useTemporarySettings();
    // Stays empty if the factory never runs, and an empty optional doesn't equal false, so that
    // case fails too.
    std::optional<bool> menuBarWhenTheAppStarted;
    AppDelegate delegate([&](QWidget *hostView, ChannelMessenger *, PlatformPlugins *) -> QWidget * {
        // Looks with findChild because QMainWindow::menuBar() creates a bar when there is none,
        // which would spoil the check.
        menuBarWhenTheAppStarted = hostView->window()->findChild<QMenuBar *>() != nullptr;
        return new QWidget(hostView);
    });
    delegate.loadMainWindow();
    EXPECT_EQ(menuBarWhenTheAppStarted, false);
    ASSERT_EQ(delegate.mainWindow()->findChildren<QMenuBar *>().size(), 1);
    EXPECT_FALSE(delegate.mainWindow()->menuBar()->actions().isEmpty());
    EXPECT_TRUE(delegate.mainWindow()->appContent());
}

TEST(MainWindowFrame, CannotBeSmallerThanTheMinimum)
{
    auto settings = test::useTemporarySettings();
    MainWindow window;
    window.show();
    // Below the minimum in both directions, so width and height must each be held back.
    window.resize(300, 200);
    test::settle();
    EXPECT_GE(window.width(), 800);
    EXPECT_GE(window.height(), 600);
}

TEST(MainWindowFrame, ShowsTheHostBackgroundBeforeTheAppAndLeavesTheAppItsOwnColours)
{
    auto settings = test::useTemporarySettings();
    MainWindow window;
    window.resize(900, 650);
    window.show();
    test::settle();
    const auto centrePixel = [](QWidget *widget) {
        return widget->grab().toImage().pixelColor(widget->width() / 2, widget->height() / 2);
    };
    EXPECT_EQ(centrePixel(window.hostView()), QColor(7, 20, 38));

    // The App's screens draw in the application's palette: the host's dark
    // colour must not become their window colour (it showed as dark frames
    // and bars around the panes of every light theme).
    const QPalette original = QApplication::palette();
    QPalette appPalette = original;
    const QColor light(0xF8, 0xFA, 0xF9);
    appPalette.setColor(QPalette::Window, light);
    QApplication::setPalette(appPalette);
    auto *content = new QWidget;
    auto *pane = new QWidget(content);
    // A plain child widget doesn't paint its own background without this, and the pixel check
    // would see whatever lies beneath.
    pane->setAutoFillBackground(true);
    pane->setGeometry(0, 0, 200, 100);
    window.setAppContent(content);
    test::settle();
    EXPECT_EQ(content->palette().color(QPalette::Window), light);
    EXPECT_EQ(pane->palette().color(QPalette::Window), light);
    EXPECT_EQ(centrePixel(pane), light);
    // The palette belongs to the whole application, so later tests in this process would inherit
    // the light one.
    QApplication::setPalette(original);
}

using test::HostTest;

TEST_F(HostTest, RegistersThePlatformServicesBeforeStartingTheApp)
{
    const PlatformPlugins *seenByApp = nullptr;
    // What the App finds at its start: every service a real object.
    bool allThereAtStart = false;
    delegate = std::make_unique<AppDelegate>([&](QWidget *hostView, ChannelMessenger *, PlatformPlugins *plugins) {
        seenByApp = plugins;
        allThereAtStart = plugins->filePanels() && plugins->credentialStore() && plugins->richClipboard()
                       && plugins->urlOpener();
        return new QWidget(hostView);
    });
    delegate->launch({});
    EXPECT_EQ(seenByApp, &delegate->plugins());
    EXPECT_TRUE(allThereAtStart);
    // dynamic_cast gives null for a missing service as well as for one of another class, so each
    // line checks both.
    EXPECT_NE(dynamic_cast<QtFilePanels *>(delegate->plugins().filePanels()), nullptr);
    EXPECT_NE(dynamic_cast<KeychainCredentialStore *>(delegate->plugins().credentialStore()), nullptr);
    EXPECT_NE(dynamic_cast<SystemRichClipboard *>(delegate->plugins().richClipboard()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopUrlOpener *>(delegate->plugins().urlOpener()), nullptr);
}

} // namespace
} // namespace zembra
