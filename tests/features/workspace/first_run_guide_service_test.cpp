/*
 * Checks that a first start opens the built-in user guide in the language of the locale, over a
 * real library database and real project files. A start goes through openIfNeeded, which takes the
 * known projects and a locale, gets the guide's bytes from a loader unless the file is already
 * installed, and opens it in the session through the library coordinator. The guideOpened
 * preference links one start to the next: it becomes "true" when the guide was opened, passed over
 * because projects exist, or marked handled, and stays unset after a failure so that a later start
 * tries again.
 */
#include "features/workspace/first_run_guide_service.h"

#include "data/library/app_preferences.h"
#include "data/library/database_location.h"
#include "data/store/project_database.h"
#include "session/project_backup_coordinator.h"
#include "session/project_lifecycle_service.h"
#include "session/project_session_controller.h"
#include "workspace/lifecycle_fixture.h"

#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <gmock/gmock.h>

using namespace zembra;
using namespace zembra::test;

namespace {

class FirstRunGuideServiceTest : public ::testing::Test
{
protected:
    // Read from the library on each call. An empty optional means the key was never written, which
    // the failure test tells apart from a stored "false".
    std::optional<QString> guidePreference()
    {
        return library.getPreference(QString::fromLatin1(preference_keys::guideOpened));
    }

    // Members are built in this order and destroyed in reverse. The later services take references
    // to the earlier ones, so a member must stay below those it is built from.
    LifecycleFolders folders;
    LibraryDatabase library;
    ProjectLifecycleService lifecycle{library};
    ProjectSessionController session;
    WorkspaceNavigationCommands navigation{session};
    ProjectBackupCoordinator backups;
    ProjectLibraryCoordinator coordinator{library, lifecycle, session, navigation, backups};

    // The asset loader records what it was asked for and answers a small
    // project named after the asset.
    QStringList loadedAssets;
    FirstRunGuideService guide{library, coordinator, [this](const QString &assetPath) {
                                   loadedAssets.append(assetPath);
                                   // completeBaseName drops the folder and the last suffix, so
                                   // "assets/samples/zembra_user_guide_en.zembra" gives a project
                                   // titled "zembra_user_guide_en". The tests use that title to
                                   // tell which guide the session holds.
                                   return projectBytes(folders.root(), QFileInfo(assetPath).completeBaseName());
                               }};
};

TEST_F(FirstRunGuideServiceTest, TheGuideLanguageFollowsTheLocale)
{
    // The language decides, not the territory: ru_UA gets the Russian guide and uk_UA the English
    // one. English is also the answer for languages without a guide, such as de_DE, and for the C
    // locale.
    const std::pair<QLocale, const char *> cases[] = {
        {QLocale(QStringLiteral("ru_RU")), "ru"}, {QLocale(QStringLiteral("ru")), "ru"},
        {QLocale(QStringLiteral("ru_UA")), "ru"}, {QLocale(QStringLiteral("de_DE")), "en"},
        {QLocale(QStringLiteral("en_US")), "en"}, {QLocale(QStringLiteral("uk_UA")), "en"},
        {QLocale::c(), "en"},
    };
    for (const auto &[locale, language] : cases) {
        SCOPED_TRACE(locale.name().toStdString());
        const QString fileName = QStringLiteral("zembra_user_guide_%1.zembra").arg(QLatin1String(language));
        EXPECT_EQ(FirstRunGuideService::definitionFor(locale),
                  (FirstRunGuideDefinition{QStringLiteral("assets/samples/") + fileName, fileName}));
    }
}

TEST_F(FirstRunGuideServiceTest, AFirstStartInstallsAndOpensTheGuideOfTheLocaleOnce)
{
    for (const char *locale : {"de_DE", "ru_RU"}) {
        SCOPED_TRACE(locale);
        // The first pass leaves the preference at "true", which would make the second one skip. A
        // stored "false" counts as not handled, just like a missing value.
        library.setPreference(QString::fromLatin1(preference_keys::guideOpened), QStringLiteral("false"));
        const QString language = QLatin1String(locale).startsWith(QLatin1String("ru")) ? QStringLiteral("ru")
                                                                                        : QStringLiteral("en");
        const QString guideName = QStringLiteral("zembra_user_guide_") + language;
        loadedAssets.clear();

        const FirstRunGuideResult result = guide.openIfNeeded({}, QLocale(QString::fromLatin1(locale)));
        // Stops the test here on failure, because the lines below dereference the library result
        // and the session's metadata.
        ASSERT_EQ(result.status, FirstRunGuideStatus::opened);
        ASSERT_TRUE(result.libraryResult);
        EXPECT_EQ(result.libraryResult->status, ProjectLibraryStatus::completed);
        EXPECT_EQ(loadedAssets, QStringList{QStringLiteral("assets/samples/") + guideName + QStringLiteral(".zembra")});
        const QString installed = defaultDatabasePath(guideName + QStringLiteral(".zembra"));
        EXPECT_TRUE(QFileInfo(installed).isFile());
        // The session holds the path in canonical form, with symbolic links resolved, so the
        // expected path is resolved the same way before comparing.
        EXPECT_EQ(session.projectPath(), QFileInfo(installed).canonicalFilePath());
        EXPECT_EQ(session.metadata()->title, guideName);
        EXPECT_EQ(guidePreference(), QStringLiteral("true"));

        // Once handled it is never offered again.
        EXPECT_EQ(guide.openIfNeeded({}, QLocale(QString::fromLatin1(locale))).status, FirstRunGuideStatus::skipped);
    }
}

TEST_F(FirstRunGuideServiceTest, MarkingTheGuideHandledWritesTheLibraryOnlyTheFirstTime)
{
    // Every start with a document marks the guide handled; a second
    // connection sees whether the library file was written again.
    guide.markHandled();
    EXPECT_EQ(guidePreference(), QStringLiteral("true"));
    // Opened after the first markHandled, so that write is already in the file when counting
    // begins.
    SQLite::Database watcher(library.pathInFolder(QString::fromLatin1(LibraryDatabase::fileName)).toStdString(),
                             SQLite::OPEN_READONLY);
    // SQLite changes data_version on a connection only when another connection has committed to
    // the file. Values can be compared only within one connection, so the same watcher is asked
    // each time.
    const auto writesSeen = [&watcher] { return watcher.execAndGet("PRAGMA data_version").getInt(); };
    const int before = writesSeen();
    guide.markHandled();
    guide.markHandled();
    EXPECT_EQ(writesSeen(), before);
    EXPECT_EQ(guidePreference(), QStringLiteral("true"));

    // A write by another connection is what the watcher does see.
    library.setPreference(QStringLiteral("test.other"), QStringLiteral("1"));
    EXPECT_NE(writesSeen(), before);
}

TEST_F(FirstRunGuideServiceTest, AUserWithProjectsNeverGetsTheGuide)
{
    LibraryProject known;
    known.id = 1;
    known.title = QStringLiteral("Mine");
    known.filePath = folders.pathOf(QStringLiteral("mine.zembra"));
    // The list alone decides: no file is created at the known project's path. The preference still
    // becomes "true", so the guide stays away even if a later start finds no projects.
    const FirstRunGuideResult result = guide.openIfNeeded({known}, QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(result.status, FirstRunGuideStatus::skipped);
    EXPECT_EQ(guidePreference(), QStringLiteral("true"));
    EXPECT_TRUE(loadedAssets.isEmpty());
    EXPECT_FALSE(session.hasProject());
}

TEST_F(FirstRunGuideServiceTest, AGuideAlreadyInTheDatabasesFolderIsOpenedNotInstalledAgain)
{
    const QString installed = defaultDatabasePath(QStringLiteral("zembra_user_guide_en.zembra"));
    // The title differs from the one the loader would produce, so the check on the session shows
    // that the existing file was opened and not replaced by a fresh copy.
    writeBytes(installed, projectBytes(folders.root(), QStringLiteral("Edited guide")));

    const FirstRunGuideResult result = guide.openIfNeeded({}, QLocale(QStringLiteral("en_GB")));
    EXPECT_EQ(result.status, FirstRunGuideStatus::opened);
    EXPECT_TRUE(loadedAssets.isEmpty());
    EXPECT_EQ(session.metadata()->title, QStringLiteral("Edited guide"));
}

TEST_F(FirstRunGuideServiceTest, AFailureLeavesThePreferenceUnsetSoTheGuideIsTriedAgain)
{
    FirstRunGuideService missingAsset{library, coordinator, [](const QString &assetPath) -> QByteArray {
                                          // The exception does not leave openIfNeeded: it turns
                                          // into the failed status, and its message arrives
                                          // unchanged in result.error.
                                          throw StateError(QStringLiteral("Built-in file was not found: ") + assetPath);
                                      }};
    FirstRunGuideResult result = missingAsset.openIfNeeded({}, QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(result.status, FirstRunGuideStatus::failed);
    EXPECT_EQ(result.error, QStringLiteral("Built-in file was not found: assets/samples/zembra_user_guide_en.zembra"));
    EXPECT_FALSE(guidePreference());

    // Here loading works, but 4096 bytes of 'x' are no project database. The failure comes from
    // the coordinator, so this time a library result is present and carries the failed status.
    FirstRunGuideService brokenAsset{library, coordinator, [](const QString &) { return QByteArray(4096, 'x'); }};
    result = brokenAsset.openIfNeeded({}, QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(result.status, FirstRunGuideStatus::failed);
    ASSERT_TRUE(result.libraryResult);
    EXPECT_EQ(result.libraryResult->status, ProjectLibraryStatus::failed);
    EXPECT_TRUE(result.error);
    EXPECT_FALSE(guidePreference());
    // A leftover file would be taken for an installed guide at the next start and opened without
    // asking the loader, so a failed install must leave nothing under this name.
    EXPECT_FALSE(QFileInfo::exists(defaultDatabasePath(QStringLiteral("zembra_user_guide_en.zembra"))));

    // The next start succeeds.
    EXPECT_EQ(guide.openIfNeeded({}, QLocale(QStringLiteral("en_US"))).status, FirstRunGuideStatus::opened);
}

} // namespace
