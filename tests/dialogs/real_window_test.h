// The real window with the host's menus on an X server, as the dialog tests
// drive it: settings and a library of the test's own, the window launched on
// the given books and made the active window.
#pragma once

#include "app_delegate.h"
#include "host_fixture.h"
#include "main_window.h"
#include "real_app_profile.h"
#include "screen_registry.h"

#include "data/library/database_location.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace zembra::test {

class RealWindowTest : public ::testing::Test
{
protected:
    // Skips the test when no X server runs (offscreen no field takes the
    // focus); the caller's SetUp returns when `IsSkipped() ||
    // HasFatalFailure()` afterwards.
    void launchWindow(const QStringList &books = {})
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs the real window on an X server: offscreen no field takes the focus";
        settings = useTemporarySettings();
        ASSERT_TRUE(dir.isValid());
        useLibraryWithSlidesSeen(dir.filePath(QStringLiteral("library")));
        delegate = launchRealWindow(books);
        window = delegate->mainWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));
    }

    void TearDown() override
    {
        delegate.reset();
        setDatabaseFolderOverride(QString());
        screens::drainFinishedWork();
    }

    std::unique_ptr<QTemporaryDir> settings;
    QTemporaryDir dir;
    std::unique_ptr<AppDelegate> delegate;
    MainWindow *window = nullptr;
};

} // namespace zembra::test
