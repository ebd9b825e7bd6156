// Exports started from the window run off the interface thread: the window
// shows how far they got, keeps answering meanwhile, and may close while one
// runs without anything being written or touched afterwards.
#include "export_road_fixture.h"

#include "features/workspace/workspace_export_commands.h"
#include "features/workspace/zembra_home.h"
#include "jobs/background_jobs.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"

#include <QProgressBar>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QThreadPool>

#include <atomic>
#include <future>
#include <utility>

using namespace zembra;
using namespace zembra::test;

namespace {

class WindowExportTest : public ExportRoadTest
{
protected:
    // A book long enough that its PDF takes a good part of a second: chapters
    // of a few thousand words each.
    QString makeLongBook(const QString &name, int chapters, int paragraphsPerChapter)
    {
        auto db = files.create(name, clock);
        for (int chapter = 1; chapter <= chapters; ++chapter) {
            QStringList paragraphs;
            for (int paragraph = 1; paragraph <= paragraphsPerChapter; ++paragraph) {
                paragraphs << QStringLiteral("Paragraph %1 of chapter %2 walks through the town at dusk, where the "
                                             "lamps are lit one by one and the river keeps its slow *grey* pace "
                                             "beside the road that leads to the station and the sea.")
                                  .arg(paragraph)
                                  .arg(chapter);
            }
            addNode(*db, QStringLiteral("Chapter %1").arg(chapter), BookNodeType::chapter, std::nullopt,
                    paragraphs.join(QStringLiteral("\n\n")));
        }
        db->close();
        return files.pathOf(name);
    }

    std::unique_ptr<ZembraHome> openWindow(const QString &path, ManuscriptExportService::AssetLoader exportAssets = {})
    {
        ZembraHomeEnvironment env = environment();
        env.dialogs = &dialogs;
        env.filePanels = &panels;
        env.exportAssets = std::move(exportAssets);
        auto home = showWindow({.initialProjectPath = path, .updateService = &updates}, std::move(env), QSize(1200, 800));
        messages.clear();
        dialogs.review = [](const ManuscriptCheckReport &) { return ManuscriptCheckResult{.proceed = true}; };
        dialogs.chooseTemplate = [](ManuscriptExportFormat) { return ManuscriptTemplate::classic; };
        return home;
    }

    static QProgressBar *busyBar(ZembraHome &home)
    {
        return home.findChild<QProgressBar *>(QStringLiteral("WorkspaceBusyIndicator"));
    }
};

} // namespace

TEST_F(WindowExportTest, APdfExportShowsHowFarItGotWhileTheWindowKeepsAnswering)
{
    // The PDF fonts are loaded by the export's job once the book is read;
    // the first load tells the thread it runs on and waits until the test has
    // looked at the window.
    std::promise<void> letGo;
    std::shared_future<void> released = letGo.get_future().share();
    const auto firstLoadOn = std::make_shared<std::atomic<QThread *>>(nullptr);
    auto fonts = [released, firstLoadOn](const QString &assetPath) {
        QThread *none = nullptr;
        if (firstLoadOn->compare_exchange_strong(none, QThread::currentThread()))
            released.wait();
        return ManuscriptExportService::loadResourceAsset(assetPath);
    };
    // Let go on every way out, so no job waits for ever.
    bool letGoneAlready = false;
    auto release = [&] {
        if (!std::exchange(letGoneAlready, true))
            letGo.set_value();
    };
    const auto releaseOnExit = qScopeGuard(release);
    auto home = openWindow(makeLongBook(QStringLiteral("Long"), 40, 60), fonts);
    QProgressBar *bar = busyBar(*home);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->isVisible());
    const QString out = outPath(QStringLiteral("long.pdf"));
    panels.saveAnswers = {out};

    // What the bar shows while the export runs, as the user would see it.
    std::vector<int> shown;
    QObject::connect(&home->state().services().backgroundJobs(), &BackgroundJobs::progressChanged, bar, [&](int) {
        if (bar->isVisible() && bar->maximum() > 0)
            shown.push_back(bar->value());
    });
    QCoro::Task<> running = home->state().controllers().exportCommands().exportPublication(ManuscriptExportFormat::pdf);
    ASSERT_TRUE(waitUntil([&] { return firstLoadOn->load() != nullptr; }, 60'000));
    // The export runs on a thread of its own and the window's thread stays
    // free: the bar shows the book read, and work posted to the window's
    // thread runs while the export waits.
    EXPECT_NE(firstLoadOn->load(), QThread::currentThread());
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->maximum() == 1000 && bar->value() == 200; }));
    bool answered = false;
    QTimer::singleShot(0, home.get(), [&] { answered = !running.isReady(); });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_FALSE(running.isReady());
    release();
    ASSERT_TRUE(waitUntil([&] { return running.isReady(); }, 120'000));

    EXPECT_EQ(messages, QStringList{QStringLiteral("PDF exported to ") + out});
    EXPECT_TRUE(QFileInfo(out).size() > 0);
    EXPECT_FALSE(bar->isVisible());
    // The bar filled from the reading to the writing of the file, never back.
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(shown.back(), 200);
    EXPECT_LE(shown.back(), 1000);
}

TEST_F(WindowExportTest, ClosingTheWindowDuringAnExportStopsItAndWritesNothing)
{
    // The PDF fonts are loaded by the export's job; the first load waits until
    // the test lets it go, so the window closes while the export runs.
    std::promise<void> letGo;
    std::shared_future<void> released = letGo.get_future().share();
    std::atomic<bool> loading = false;
    auto fonts = [released, &loading](const QString &assetPath) {
        loading = true;
        released.wait();
        return ManuscriptExportService::loadResourceAsset(assetPath);
    };
    auto home = openWindow(makeLongBook(QStringLiteral("Closing"), 6, 20), fonts);
    const QString out = outPath(QStringLiteral("closing.pdf"));
    panels.saveAnswers = {out};
    QCoro::Task<> running = home->state().controllers().exportCommands().exportPublication(ManuscriptExportFormat::pdf);
    ASSERT_TRUE(waitUntil([&] { return loading.load(); }));

    // The book is read: the bar shows the first stretch of the export.
    QProgressBar *bar = busyBar(*home);
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() == 1000 && bar->value() == 200; }));
    EXPECT_TRUE(bar->isVisible());

    home.reset();
    letGo.set_value();
    ASSERT_TRUE(waitUntil([&] { return running.isReady(); }));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(kWaitBoundMs));
    settle();
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(QDir(libraryFolder.path()).entryList({QStringLiteral("closing*")}, QDir::Files), QStringList());
    EXPECT_TRUE(messages.isEmpty());
}
