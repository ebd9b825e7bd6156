/*
 * Drives the library coordinator over real project files and checks what it leaves in the session,
 * the recent list and the projects' backups. The fixture joins the coordinator to a library
 * database, a lifecycle service, a session and a backup coordinator, so a call runs the whole way
 * down to the file. The time of backups comes from a fake clock that the tests move by hand.
 * Failures, competing claims and interrupted jobs are brought about with hooks, a hand-written
 * lock file and a gate that holds background work.
 */
#include "session/project_library_coordinator.h"

#include "data/exchange/manuscript_document.h"
#include "data/exchange/manuscript_exchange.h"
#include "data/library/project_backup_service.h"
#include "data/store/project_database.h"
#include "data/store/project_file_claim.h"
#include "features/feature_fixture.h"
#include "session/project_backup_coordinator.h"
#include "session/project_lifecycle_service.h"
#include "session/project_session_controller.h"
#include "features/workspace/lifecycle_fixture.h"
#include "jobs/background_job_gate.h"
#include "jobs/background_jobs.h"
#include "support/event_wait.h"

#include <QDir>
#include <QFileInfo>
#include <gmock/gmock.h>

#include <unistd.h>

using namespace zembra;
using namespace zembra::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The fake clock counts milliseconds: 299 * kSecond moves it by 299000.
constexpr qint64 kSecond = 1000;

// Stands in for the save that precedes a requested backup. The lambda is itself a coroutine and
// reads value through its closure, so the AsyncDecision has to live until the task it returned has
// run.
AsyncDecision answer(bool value)
{
    return [value]() -> QCoro::Task<bool> { co_return value; };
}

// The members refer to one another, and their order of declaration is the order in which they are
// built: the coordinator comes after the five objects it is given. Destruction runs the other way,
// so jobs goes first and folders last.
class ProjectLibraryCoordinatorTest : public ::testing::Test
{
protected:
    // The backup coordinator alone is put on the fake clock here; the lifecycle service has a
    // clock of its own that these tests leave as it is.
    void SetUp() override { backups.setClock(clock.function()); }

    // A project file with the given top-level chapters, each with text.
    QString makeProject(const QString &name, const QStringList &chapters = {QStringLiteral("One")})
    {
        // The name may contain a subfolder, as in "elsewhere/Other", which the caller has to
        // create first.
        const QString path = folders.pathOf(name + QStringLiteral(".zembra"));
        ProjectDatabase db(path);
        db.initializeProject(name, QStringLiteral("en"));
        for (const QString &chapter : chapters)
            addNode(db, chapter, BookNodeType::chapter, std::nullopt, QStringLiteral("Text of ") + chapter);
        // The canonical path is what the session reports, so tests can compare the two directly.
        // It can be asked for only once the file exists, because Qt returns an empty string for a
        // missing one. The local database ends with this function, before the coordinator opens
        // the same file.
        return QFileInfo(path).canonicalFilePath();
    }

    // The reasons of the project's backups, oldest first.
    static QStringList backupReasons(const QString &projectPath)
    {
        // The service lists the newest backup first; prepending each reason turns the order round.
        QStringList reasons;
        for (const ProjectBackup &backup : ProjectBackupService().listBackups(projectPath))
            reasons.prepend(backup.reason);
        return reasons;
    }

    // Runs a requested backup to its end. The decision is moved on to the coordinator, which asks
    // it whether the save succeeded before anything is copied.
    ProjectLibraryResult backUp(AsyncDecision save, const QString &reason = QStringLiteral("manual"))
    {
        return awaitTask(coordinator.createBackup(std::move(save), reason));
    }

    // The road the window takes: the new file written as a background job.
    ProjectLibraryResult importInBackground(const QString &path, const ManuscriptDocument &document)
    {
        // With a jobs owner the import gives an optional, which is empty when the owner goes away
        // before the work is done. Here the owner is a member of the fixture and outlives the
        // call, so an empty result is a test failure.
        const std::optional<ProjectLibraryResult> result =
            awaitTask(coordinator.importManuscript(path, document, &jobs));
        // An ASSERT cannot be used in a function that returns a value, so the test runs on after a
        // failure; value_or below keeps it from reading an empty optional.
        EXPECT_TRUE(result);
        return result.value_or(ProjectLibraryResult{});
    }

    LifecycleFolders folders;
    FakeClock clock;
    LibraryDatabase library;
    ProjectLifecycleService lifecycle{library};
    ProjectSessionController session;
    WorkspaceNavigationCommands navigation{session};
    ProjectBackupCoordinator backups;
    ProjectLibraryCoordinator coordinator{library, lifecycle, session, navigation, backups};
    BackgroundJobs jobs;
};

// Puts five ways of getting a project through the same checks, one after the other in one session,
// so that each road after the first also has to replace an open project.
TEST_F(ProjectLibraryCoordinatorTest, EveryRoadPutsTheProjectIntoTheSessionAtItsFirstNodeAndBacksItUp)
{
    // Two chapters, so that landing on the first node differs from landing on the last.
    const QString existing = makeProject(QStringLiteral("Existing"), {QStringLiteral("First"), QStringLiteral("Second")});
    ManuscriptDocument document{QStringLiteral("Imported")};
    document.sections = {{QStringLiteral("Imported one"), 1, QStringLiteral("Text."), true, false}};
    const QByteArray demo = projectBytes(folders.root(), QStringLiteral("Demo"));

    // One way into the session: the target path, the call that leads there, and the title of the
    // node that must end up selected.
    struct Road
    {
        const char *name;
        QString path;
        std::function<ProjectLibraryResult(const QString &)> run;
        QString firstNode;
    };
    const std::vector<Road> roads = {
        {"open", existing, [&](const QString &path) { return coordinator.openProject(path); }, QStringLiteral("First")},
        {"create", folders.pathOf(QStringLiteral("created.zembra")),
         [&](const QString &path) {
             return coordinator.createProject(path, QStringLiteral("en"), {QStringLiteral("Chapter 1")},
                                              QStringLiteral("Created"), WritingMood::novel);
         },
         QStringLiteral("Chapter 1")},
        {"import", folders.pathOf(QStringLiteral("imported.zembra")),
         [&](const QString &path) { return coordinator.importManuscript(path, document); },
         QStringLiteral("Imported one")},
        {"import in the background", folders.pathOf(QStringLiteral("background.zembra")),
         [&](const QString &path) { return importInBackground(path, document); }, QStringLiteral("Imported one")},
        {"install", folders.pathOf(QStringLiteral("demo.zembra")),
         [&](const QString &path) { return coordinator.installBundledProject(demo, path); },
         QStringLiteral("Opening")},
    };
    std::shared_ptr<ProjectDatabase> previous;
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        // Without this step the time of the previous road's backup would equal the current time,
        // and the check on lastBackupAt would pass even if this road had made none.
        clock.advance(kSecond);
        const ProjectLibraryResult result = road.run(road.path);
        ASSERT_EQ(result.status, ProjectLibraryStatus::completed) << result.error.value_or(QString()).toStdString();
        // Taken after the run, since four of the five files do not exist before it and would give
        // an empty path.
        const QString canonical = QFileInfo(road.path).canonicalFilePath();
        EXPECT_EQ(session.projectPath(), canonical);
        ASSERT_TRUE(result.navigation);
        EXPECT_EQ(result.navigation->status, WorkspaceNavigationStatus::completed);
        ASSERT_TRUE(result.navigation->node);
        EXPECT_EQ(result.navigation->node->title, road.firstNode);
        EXPECT_EQ(session.selectedNode()->title, road.firstNode);
        EXPECT_TRUE(result.navigation->version);
        // Exactly one backup: creating, importing or installing adds none of its own beside the
        // one made on opening.
        EXPECT_THAT(backupReasons(canonical), ElementsAre(QStringLiteral("opened")));
        EXPECT_EQ(backups.lastBackupAt(), *clock.now);
        // The recent list is reloaded and starts with the project just opened.
        ASSERT_FALSE(result.projects.empty());
        EXPECT_EQ(result.projects.front().filePath, canonical);
        // The previous project was closed once the new one was in place.
        if (previous) {
            EXPECT_FALSE(previous->isOpen());
        }
        // Holding the shared pointer keeps the old database object alive into the next pass, where
        // isOpen() then shows that it was closed and not merely dropped by the session.
        previous = session.database();
    }
    // Five roads with five different files give five entries.
    EXPECT_EQ(library.listProjects().size(), roads.size());
}

// Follows a manuscript from its bytes through the importer and the coordinator to the nodes of the
// open project.
TEST_F(ProjectLibraryCoordinatorTest, AnImportedMarkdownFileBecomesANewProjectOpenAtItsFirstChapter)
{
    // The heading levels decide the tree: "#" gives the two top-level chapters and "##" puts Storm
    // under The Voyage. The paragraphs become the text of the node whose heading stands above
    // them.
    const QByteArray markdown = "# The Voyage\n\nWe set sail at dawn.\n\n## Storm\n\nThe wind rose.\n\n# Landfall\n\nAn island.\n";
    const ManuscriptDocument document = ManuscriptExchange::importBytes(markdown, QStringLiteral("voyage.md"));
    const QString path = folders.pathOf(QStringLiteral("voyage.zembra"));
    const ProjectLibraryResult result = coordinator.importManuscript(path, document);
    ASSERT_EQ(result.status, ProjectLibraryStatus::completed) << result.error.value_or(QString()).toStdString();

    QStringList tree;
    // Any node with a parent gets the same two spaces, whatever its depth, which is enough for a
    // tree of two levels.
    for (const BookNode &node : navigation.orderedNodes())
        tree.append((node.parentId ? QStringLiteral("  ") : QString()) + node.title);
    EXPECT_EQ(tree, (QStringList{QStringLiteral("The Voyage"), QStringLiteral("  Storm"), QStringLiteral("Landfall")}));
    ASSERT_TRUE(result.navigation && result.navigation->version);
    EXPECT_EQ(result.navigation->node->title, QStringLiteral("The Voyage"));
    EXPECT_EQ(result.navigation->version->label, QStringLiteral("Imported draft"));
    EXPECT_TRUE(result.navigation->version->content.contains(QStringLiteral("We set sail at dawn.")));
    EXPECT_THAT(backupReasons(QFileInfo(path).canonicalFilePath()), ElementsAre(QStringLiteral("opened")));
}

// Runs every failing case against one project that is already open, so a case that disturbed the
// session would also show up in the cases after it.
TEST_F(ProjectLibraryCoordinatorTest, AFailedRoadReportsItsStatusAndKeepsThePreviousProjectOpen)
{
    const QString open = makeProject(QStringLiteral("Open"));
    ASSERT_EQ(coordinator.openProject(open).status, ProjectLibraryStatus::completed);
    // Comparing this pointer later proves that the very same database object stayed in the
    // session; a project closed and opened again would have the same path but another object.
    const auto held = session.database();

    const QString newer = makeProject(QStringLiteral("Newer"));
    // A schema version of 99 makes the file one that opening refuses. The same file also serves as
    // the occupied target of the create and import cases.
    sqliteCli(newer, QStringLiteral("PRAGMA user_version = 99;"));

    struct Case
    {
        const char *name;
        std::function<ProjectLibraryResult()> run;
        ProjectLibraryStatus status;
        // Empty where the status alone tells what happened, as for a missing or an existing file;
        // the general status "failed" comes with a text.
        std::optional<QString> error;
    };
    const std::vector<Case> cases = {
        {"missing file", [&] { return coordinator.openProject(folders.pathOf(QStringLiteral("gone.zembra"))); },
         ProjectLibraryStatus::fileNotFound, std::nullopt},
        {"create over a file",
         [&] {
             return coordinator.createProject(newer, QStringLiteral("en"), {QStringLiteral("Chapter 1")},
                                              QStringLiteral("Again"), WritingMood::novel);
         },
         ProjectLibraryStatus::fileAlreadyExists, std::nullopt},
        {"import over a file", [&] { return importInBackground(newer, ManuscriptDocument{QStringLiteral("Again")}); },
         ProjectLibraryStatus::fileAlreadyExists, std::nullopt},
        {"import to a path that is no project",
         [&] { return importInBackground(folders.pathOf(QStringLiteral("book.txt")), ManuscriptDocument{}); },
         ProjectLibraryStatus::failed,
         QStringLiteral("A project file must have the extension .zembra: ") + folders.pathOf(QStringLiteral("book.txt"))},
        {"newer file", [&] { return coordinator.openProject(newer); }, ProjectLibraryStatus::failed,
         QStringLiteral("This project was created by a newer version of Zembra.")},
        {"not a project path", [&] { return coordinator.openProject(folders.dataFolder()); },
         ProjectLibraryStatus::failed,
         QStringLiteral("A project file must have the extension .zembra: ")
             + QFileInfo(folders.dataFolder()).canonicalFilePath()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProjectLibraryResult result = c.run();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.error, c.error);
        // The list is empty because a failed call does not fill it in, not because the library is
        // empty: it still holds the project opened at the start, as the last check shows.
        EXPECT_THAT(result.projects, IsEmpty());
        EXPECT_FALSE(result.navigation);
        EXPECT_EQ(session.database(), held);
        EXPECT_EQ(session.projectPath(), open);
        // The project that stayed open is still usable.
        EXPECT_EQ(held->listNodes().size(), 1u);
    }
    EXPECT_EQ(library.listProjects().size(), 1u);
}

// A claim by another computer ends in one of two refusals, depending on whether its lock is still
// held. The caller's choice to take over counts in the second case only.
TEST_F(ProjectLibraryCoordinatorTest, ABookOpenElsewhereHasAStatusOfItsOwnThatSaysWhoseItIs)
{
    const QString open = makeProject(QStringLiteral("Open"));
    ASSERT_EQ(coordinator.openProject(open).status, ProjectLibraryStatus::completed);
    const auto held = session.database();
    const QString other = makeProject(QStringLiteral("Other"));
    // Writes the claim by hand, with this user's id but a foreign host and machine, so that the
    // book looks open on another computer.
    writeBytes(ProjectFileClaim::lockFilePath(other),
               claimFileText({{"uid", QByteArray::number(::getuid())},
                              {"host", "writers-laptop"},
                              {"machine", "0123456789abcdef0123456789abcdef"}}));

    // Held by a program whose lock is seen: refused, whatever the caller says.
    {
        // The lock is held to the end of this block, which is why the checks on the abandoned
        // claim have to come after it.
        const HeldClaimLock lock(other);
        for (const UnprovenClaim unproven : {UnprovenClaim::refuse, UnprovenClaim::takeOver}) {
            const ProjectLibraryResult result = coordinator.openProject(other, unproven);
            EXPECT_EQ(result.status, ProjectLibraryStatus::claimed);
            // The refusal is described by the claim field, so the error text stays empty.
            EXPECT_FALSE(result.error);
            ASSERT_TRUE(result.claim);
            EXPECT_EQ(result.claim->refusal, ProjectClaimRefusal::live);
            EXPECT_EQ(result.claim->place, ProjectClaimPlace::otherComputer);
            EXPECT_EQ(result.claim->computer, QStringLiteral("writers-laptop"));
            EXPECT_EQ(session.database(), held);
        }
    }
    // Left by that computer with no lock seen: unproven until taken over.
    const ProjectLibraryResult unproven = coordinator.openProject(other);
    EXPECT_EQ(unproven.status, ProjectLibraryStatus::claimed);
    ASSERT_TRUE(unproven.claim);
    EXPECT_EQ(unproven.claim->refusal, ProjectClaimRefusal::unproven);
    EXPECT_EQ(session.database(), held);
    // Neither refusal has put the other book into the recent list; the one entry is the book
    // opened first.
    EXPECT_EQ(library.listProjects().size(), 1u);

    // The same file and the same claim as just before: the caller's consent is all that has
    // changed.
    EXPECT_EQ(coordinator.openProject(other, UnprovenClaim::takeOver).status, ProjectLibraryStatus::completed);
    EXPECT_EQ(session.projectPath(), other);
}

// Destroys the owner of the jobs while its import waits at the gate, then checks that the task
// still ends and that nothing of the new project remains.
TEST_F(ProjectLibraryCoordinatorTest, AnImportWhoseJobsGoAwayLeavesNoFileBehind)
{
    ManuscriptDocument document{QStringLiteral("Imported")};
    document.sections = {{QStringLiteral("One"), 1, QStringLiteral("Text."), true, false}};
    const QString path = folders.pathOf(QStringLiteral("dropped.zembra"));
    auto owner = std::make_unique<BackgroundJobs>();
    // The state is shared because the import goes on after runInto has returned, and its result is
    // read only later.
    auto state = std::make_shared<test::detail::TaskState<std::optional<ProjectLibraryResult>>>();
    {
        // Held before its work begins; the owner goes meanwhile, so the work
        // stops at its first section.
        BackgroundJobGate gate;
        test::detail::runInto(coordinator.importManuscript(path, document, owner.get()), state);
        // The owner may go only once the job has reached the gate; otherwise the test could end
        // the owner before there was any work to interrupt.
        ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));
        // Has to happen inside the block: the gate opens at its closing brace, and by then the
        // owner must be gone for the work to notice it.
        owner.reset();
    }
    ASSERT_TRUE(waitUntil([&] { return state->finished; }));
    ASSERT_TRUE(state->value);
    // Two optionals are nested here. The outer one is filled, so the task did finish; the inner
    // one is empty, so the import was given up and has no result to report.
    EXPECT_FALSE(*state->value);
    EXPECT_FALSE(session.hasProject());
    // Hidden files are listed as well, because a project's lock file starts with a dot and would
    // otherwise be missed.
    const QStringList left = QDir(folders.root()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
    EXPECT_THAT(library.listProjects(), IsEmpty());
}

// Walks the clock along both sides of the 300 s limit. The interval is counted from the latest
// backup of whatever kind, not from the opening or from the last automatic attempt.
TEST_F(ProjectLibraryCoordinatorTest, AutomaticBackupsKeepFiveMinutesFromTheLastBackup)
{
    const QString path = makeProject(QStringLiteral("Book"));
    coordinator.openProject(path); // the "opened" backup starts the interval
    const qint64 openedAt = *clock.now;

    // One second short of the limit, so the call returns without a copy.
    clock.advance(299 * kSecond);
    coordinator.createAutomaticBackup();
    EXPECT_THAT(backupReasons(path), ElementsAre(QStringLiteral("opened")));

    clock.advance(2 * kSecond); // 301 s after the last backup
    coordinator.createAutomaticBackup();
    EXPECT_THAT(backupReasons(path), ElementsAre(QStringLiteral("opened"), QStringLiteral("automatic")));
    // 299 s and 2 s after the opening. The refused attempt at 299 s did not move the clock, or the
    // one at 301 s would have been refused too.
    EXPECT_EQ(backups.lastBackupAt(), openedAt + 301 * kSecond);

    // Any backup moves the clock: a manual one, then a save 10 s later.
    clock.advance(400 * kSecond);
    EXPECT_EQ(backUp(answer(true)).status, ProjectLibraryStatus::completed);
    clock.advance(10 * kSecond);
    coordinator.createAutomaticBackup();
    EXPECT_THAT(backupReasons(path),
                ElementsAre(QStringLiteral("opened"), QStringLiteral("automatic"), QStringLiteral("manual")));

    // Exactly 300 s is enough.
    clock.advance(290 * kSecond);
    coordinator.createAutomaticBackup();
    // 10 s and 290 s after the manual backup make 300 s, so the limit itself counts as reached and
    // a fourth backup appears.
    EXPECT_EQ(backupReasons(path).size(), 4);
}

// The backup made on opening does not wait for the interval, and a failure to make it does not
// fail the opening.
TEST_F(ProjectLibraryCoordinatorTest, OpeningAProjectResetsTheClockForItsOpenedBackup)
{
    const QString first = makeProject(QStringLiteral("First"));
    const QString second = makeProject(QStringLiteral("Second"));
    coordinator.openProject(first);
    clock.advance(5 * kSecond);
    backUp(answer(true));
    clock.advance(5 * kSecond);
    coordinator.openProject(second);
    // The last backup, the manual one of the first project, is just 5 s old here, yet the second
    // project gets its own at once.
    EXPECT_THAT(backupReasons(second), ElementsAre(QStringLiteral("opened")));

    // When the "opened" backup fails the clock stays empty and the first
    // save makes a backup at once.
    const QString third = makeProject(QStringLiteral("Third"));
    backups.setBackupHookForTesting([] { throw StateError(QStringLiteral("disk full")); });
    const ProjectLibraryResult result = coordinator.openProject(third);
    EXPECT_EQ(result.status, ProjectLibraryStatus::completed);
    EXPECT_FALSE(backups.lastBackupAt());
    // Takes the failing hook away again; left in place it would make the automatic backup fail as
    // well.
    backups.setBackupHookForTesting({});
    // The clock has not moved since the opening, so this backup can be made only because there is
    // no earlier time to count from.
    coordinator.createAutomaticBackup();
    EXPECT_THAT(backupReasons(third), ElementsAre(QStringLiteral("automatic")));
}

// Collects the postponed backups in a vector and runs them by hand, to choose what happens between
// the opening and its backup.
TEST_F(ProjectLibraryCoordinatorTest, ADeferredOpenedBackupIsMadeLaterAndOnlyForTheProjectStillOpen)
{
    std::vector<std::function<void()>> deferred;
    coordinator.setOpenedBackupDeferral([&](std::function<void()> backup) { deferred.push_back(std::move(backup)); });
    const QString first = makeProject(QStringLiteral("First"));
    const QString second = makeProject(QStringLiteral("Second"));

    // The project is open and its first node selected before any copy is
    // written; the clock is already reset for the backup to come.
    const ProjectLibraryResult opened = coordinator.openProject(first);
    ASSERT_EQ(opened.status, ProjectLibraryStatus::completed);
    EXPECT_EQ(session.projectPath(), first);
    EXPECT_EQ(session.selectedNode()->title, QStringLiteral("One"));
    EXPECT_THAT(backupReasons(first), IsEmpty());
    EXPECT_FALSE(backups.lastBackupAt());
    ASSERT_EQ(deferred.size(), 1u);
    clock.advance(kSecond);
    deferred[0]();
    EXPECT_THAT(backupReasons(first), ElementsAre(QStringLiteral("opened")));
    EXPECT_EQ(backups.lastBackupAt(), *clock.now);

    // A project replaced before its turn came is not copied (its file is
    // closed by then); the one that replaced it is.
    coordinator.openProject(second);
    coordinator.openProject(first);
    // One callback for each opening: first, second, then first again. Number 1 therefore belongs
    // to a project that has been replaced by the time it runs.
    ASSERT_EQ(deferred.size(), 3u);
    deferred[1]();
    deferred[2]();
    EXPECT_THAT(backupReasons(second), IsEmpty());
    // One copy comes from the first opening and one from the third; the callback of the second
    // project added nothing to either.
    EXPECT_THAT(backupReasons(first), ElementsAre(QStringLiteral("opened"), QStringLiteral("opened")));
}

// Goes through the answers of createBackup in turn: no project, save refused, no save given,
// success, and an error while copying.
TEST_F(ProjectLibraryCoordinatorTest, RequestedBackupsReportEveryOutcome)
{
    // No project is open yet, so even a successful save leaves nothing to back up.
    EXPECT_EQ(backUp(answer(true)).status, ProjectLibraryStatus::unavailable);

    const QString path = makeProject(QStringLiteral("Book"));
    coordinator.openProject(path);
    clock.advance(kSecond);
    EXPECT_EQ(backUp(answer(false)).status, ProjectLibraryStatus::saveFailed);
    // An empty decision is treated as a save that failed, not as permission to go on without
    // saving.
    EXPECT_EQ(backUp(AsyncDecision()).status, ProjectLibraryStatus::saveFailed);

    const ProjectLibraryResult made = backUp(answer(true), QStringLiteral("before_version_delete"));
    ASSERT_EQ(made.status, ProjectLibraryStatus::completed);
    ASSERT_TRUE(made.backup);
    EXPECT_EQ(made.backup->reason, QStringLiteral("before_version_delete"));
    EXPECT_TRUE(QFileInfo(made.backup->path).isFile());
    EXPECT_THAT(backupReasons(path), ElementsAre(QStringLiteral("opened"), QStringLiteral("before_version_delete")));

    // A backup error is a failure with its text; the clock does not move.
    const qint64 before = *backups.lastBackupAt();
    // Moves the time on so that a wrongly updated lastBackupAt would differ from the value noted
    // before.
    clock.advance(kSecond);
    backups.setBackupHookForTesting([] { throw StateError(QStringLiteral("disk full")); });
    const ProjectLibraryResult failed = backUp(answer(true));
    EXPECT_EQ(failed.status, ProjectLibraryStatus::failed);
    EXPECT_EQ(failed.error, QStringLiteral("disk full"));
    EXPECT_EQ(backups.lastBackupAt(), before);
    EXPECT_FALSE(backups.isBackingUp());
}

// The hook runs in the middle of a backup, which lets the test ask for two more from inside the
// first.
TEST_F(ProjectLibraryCoordinatorTest, ABackupAskedForWhileAnotherIsBeingMadeIsReportedAsBusy)
{
    const QString path = makeProject(QStringLiteral("Book"));
    coordinator.openProject(path);
    // Well past 300 s, so the automatic backups cannot be turned down for being too early.
    clock.advance(600 * kSecond);

    std::optional<ProjectLibraryResult> manualMeanwhile;
    std::optional<ProjectBackup> automaticMeanwhile;
    bool inside = false;
    backups.setBackupHookForTesting([&] {
        // Were an inner request not refused, it would call this hook again; the flag keeps that
        // from going round without end, and the checks below then report the fault.
        if (inside)
            return;
        inside = true;
        manualMeanwhile = backUp(answer(true));
        automaticMeanwhile = backups.createAutomaticBackup(*session.database());
    });
    coordinator.createAutomaticBackup();

    ASSERT_TRUE(manualMeanwhile);
    EXPECT_EQ(manualMeanwhile->status, ProjectLibraryStatus::busy);
    EXPECT_FALSE(manualMeanwhile->backup);
    // The automatic request has no status to give back, so being busy shows as an empty optional.
    EXPECT_FALSE(automaticMeanwhile);
    EXPECT_THAT(backupReasons(path), ElementsAre(QStringLiteral("opened"), QStringLiteral("automatic")));
    EXPECT_FALSE(backups.isBackingUp());
}

// The save is asynchronous, so the user can change projects before it ends. The backup must then
// be dropped, not made of the project that happens to be open.
TEST_F(ProjectLibraryCoordinatorTest, AProjectReplacedWhileSavingIsNotBackedUpInstead)
{
    const QString first = makeProject(QStringLiteral("First"));
    const QString second = makeProject(QStringLiteral("Second"));
    coordinator.openProject(first);
    clock.advance(kSecond);
    // The save itself opens the second project and still reports success, so the refusal can come
    // only from the check on the project afterwards.
    const AsyncDecision saveAndSwitch = [&]() -> QCoro::Task<bool> {
        coordinator.openProject(second);
        co_return true;
    };
    const ProjectLibraryResult result = backUp(saveAndSwitch);
    EXPECT_EQ(result.status, ProjectLibraryStatus::failed);
    EXPECT_EQ(result.error, QStringLiteral("Another project was opened before the backup was made."));
    EXPECT_THAT(backupReasons(first), ElementsAre(QStringLiteral("opened")));
    // This copy comes from the opening inside the save; the requested one would have stood here as
    // "manual".
    EXPECT_THAT(backupReasons(second), ElementsAre(QStringLiteral("opened")));
}

TEST_F(ProjectLibraryCoordinatorTest, RefreshAfterRestoreReloadsAndSelectsTheFirstNode)
{
    const QString path = makeProject(QStringLiteral("Book"), {QStringLiteral("One"), QStringLiteral("Two")});
    coordinator.openProject(path);
    const qint64 second = session.nodes().back().id;
    // Moves the selection off the first node, so that finding it selected at the end is the work
    // of the refresh.
    session.selectNode(second);
    // The file changes behind the session, as a restore does.
    session.database()->updateNode(session.nodes().front().id, NodeChanges{QStringLiteral("Restored one")});

    const ProjectLibraryResult result = awaitTask(coordinator.refreshAfterRestore());
    ASSERT_EQ(result.status, ProjectLibraryStatus::completed);
    ASSERT_TRUE(result.navigation && result.navigation->node);
    // The new title shows that the nodes were read again; the session's earlier list still had the
    // old one.
    EXPECT_EQ(result.navigation->node->title, QStringLiteral("Restored one"));
    EXPECT_EQ(session.selectedNode()->title, QStringLiteral("Restored one"));
    EXPECT_EQ(result.projects.size(), 1u);
}

TEST_F(ProjectLibraryCoordinatorTest, ForgettingAProjectArchivesItsEntryAndKeepsTheFile)
{
    const QString first = makeProject(QStringLiteral("First"));
    const QString second = makeProject(QStringLiteral("Second"));
    coordinator.openProject(first);
    clock.advance(kSecond);
    const auto projects = coordinator.openProject(second).projects;
    ASSERT_EQ(projects.size(), 2u);

    // The list starts with the project opened last, so back() is First and Second has to remain.
    const auto remaining = coordinator.forgetProject(projects.back());
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_EQ(remaining.front().filePath, projects.front().filePath);
    EXPECT_EQ(coordinator.loadProjects(), remaining);
    EXPECT_TRUE(QFileInfo(projects.back().filePath).isFile());
}

TEST_F(ProjectLibraryCoordinatorTest, AutomaticBackupsNeverRaise)
{
    coordinator.createAutomaticBackup(); // no project: nothing to do
    const QString path = makeProject(QStringLiteral("Book"));
    coordinator.openProject(path);
    // Past the interval, so the call really tries to make a backup and does not return early.
    clock.advance(600 * kSecond);
    QFile::remove(path); // the backup service cannot find the file
    EXPECT_NO_THROW(coordinator.createAutomaticBackup());
    // The busy mark has to be cleared after the failure too, or every later backup would be turned
    // away.
    EXPECT_FALSE(backups.isBackingUp());
}

// Puts a link where the book's backup folder belongs. The opening must succeed with one notice,
// and nothing may be written through the link.
TEST_F(ProjectLibraryCoordinatorTest, ABackupsFolderThatIsNotTheUsersIsToldOncePerOpeningAndGetsNoBackup)
{
    QStringList told;
    coordinator.setBackupFolderNotice([&told](const QString &message) { told << message; });
    const QString path = makeProject(QStringLiteral("Book"));
    ASSERT_TRUE(QDir().mkpath(folders.pathOf(QStringLiteral("elsewhere"))));
    // This book lies in a folder of its own, so the link made below does not concern it and its
    // opening gives no notice.
    const QString other = makeProject(QStringLiteral("elsewhere/Other"));
    const QString theirs = folders.pathOf(QStringLiteral("theirs"));
    ASSERT_TRUE(QDir().mkpath(theirs));
    const QString backupsFolder = ProjectBackupService::_backupDirectory(path);
    // Made before the first opening, because the backup made then would use the folder, and a link
    // cannot be created where something already stands.
    ASSERT_TRUE(QFile::link(theirs, backupsFolder));

    ASSERT_EQ(coordinator.openProject(path).status, ProjectLibraryStatus::completed);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().contains(backupsFolder)) << told.front().toStdString();
    // The saves that follow try again, silently.
    clock.advance(600 * kSecond);
    coordinator.createAutomaticBackup();
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(QDir(theirs).isEmpty());

    // Another book tells nothing; this one, opened again, tells again.
    coordinator.openProject(other);
    EXPECT_EQ(told.size(), 1);
    coordinator.openProject(path);
    EXPECT_EQ(told.size(), 2);
    EXPECT_TRUE(QDir(theirs).isEmpty());
}

} // namespace
