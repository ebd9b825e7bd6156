// The project commands against a fake window: new projects, the demo books,
// the recent list, manuscript import, backups, the trash and the backup
// history, over real project files and the real project library.
#include "controller_fixture.h"
#include "export_road_fixture.h"

#include "data/library/project_backup_service.h"
#include "data/store/project_database.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/workspace/workspace_project_library.h"
#include "jobs/background_job_gate.h"
#include "jobs/background_jobs.h"
#include "session/workspace_navigation_commands.h"
#include "support/fake_platform.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <functional>

using namespace zembra;
using namespace zembra::test;

namespace {

// Reads the list afresh on each call, so calls before and after a command show what it added.
std::vector<ProjectBackup> backupsOf(const QString &projectPath)
{
    return ProjectBackupService().listBackups(projectPath);
}

// Counting by reason tells the backup a command made from others of the same project. No match
// gives 0.
int backupsWithReason(const QString &projectPath, const QString &reason)
{
    const auto backups = backupsOf(projectPath);
    return int(std::count_if(backups.begin(), backups.end(),
                             [&](const ProjectBackup &backup) { return backup.reason == reason; }));
}

// There is no default case, so a compiler that warns about unhandled enumerators points here when
// a status is added. Until it gets a case, such a status has an empty name.
QString statusName(WorkspaceLibraryStatus status)
{
    switch (status) {
    case WorkspaceLibraryStatus::completed: return QStringLiteral("completed");
    case WorkspaceLibraryStatus::unavailable: return QStringLiteral("unavailable");
    case WorkspaceLibraryStatus::fileNotFound: return QStringLiteral("fileNotFound");
    case WorkspaceLibraryStatus::fileAlreadyExists: return QStringLiteral("fileAlreadyExists");
    case WorkspaceLibraryStatus::saveFailed: return QStringLiteral("saveFailed");
    case WorkspaceLibraryStatus::failed: return QStringLiteral("failed");
    case WorkspaceLibraryStatus::claimed: return QStringLiteral("claimed");
    }
    return {};
}

// The window around the project commands: saves, selects and opens
// through the fixture's services, answers the questions from the script and
// records the library results it is handed.
class FakeProjectCommandsWindow : public ProjectCommandsWindow, public RecordedMessages
{
public:
    void runCommand(QCoro::Task<> task) override { runDetached(std::move(task), {}); }
    QCoro::Task<> saveSection(bool) override
    {
        // Recorded before the hook runs, so calls keeps the order in which the commands asked,
        // with or without a hook set.
        calls << QStringLiteral("save");
        if (save)
            save();
        co_return;
    }
    QCoro::Task<bool> confirmLeaveUnsaved() override
    {
        calls << QStringLiteral("confirm");
        // The flag is read when the question comes, so a test can change it while a command is
        // held between two confirmations. The import test at the end relies on this.
        co_return mayLeave;
    }
    QCoro::Task<bool> saveCompanions() override
    {
        calls << QStringLiteral("companions");
        co_return companionsSaved;
    }
    int saveOpenScreens() override
    {
        calls << QStringLiteral("screens");
        // Zero lets the command go on. A test sets 1 to act as a screen whose change cannot be
        // written yet.
        return screensUnsaved;
    }
    QCoro::Task<> selectNode(qint64 nodeId, bool) override
    {
        calls << QStringLiteral("select");
        if (select)
            select(nodeId);
        co_return;
    }
    QCoro::Task<> openProjectPath(QString path) override
    {
        // Only the request is recorded and nothing is opened. The file name is enough for that and
        // keeps the library folder out of the expected lists.
        calls << QStringLiteral("open:") + QFileInfo(path).fileName();
        co_return;
    }
    // "status: message", with the message the window would show.
    void showLibraryResult(const WorkspaceLibraryResult &result, const QString &failureMessage,
                           const QString &successMessage) override
    {
        // The text is chosen by completed alone, and the status name in front tells the failures
        // apart. A path already in use gives "fileAlreadyExists: Project could not be created",
        // not the more exact sentence that the navigation controller shows.
        results << statusName(result.status) + QStringLiteral(": ")
                       + (result.status == WorkspaceLibraryStatus::completed ? successMessage : failureMessage);
        // Only a completed result brings a new recent list. After a failure the list from before
        // stays.
        if (result.status == WorkspaceLibraryStatus::completed)
            recent = result.projects;
    }
    void applyLibraryResult(const WorkspaceLibraryResult &result) override
    {
        calls << QStringLiteral("apply:") + statusName(result.status);
    }
    const std::vector<LibraryProject> &recentProjects() const override { return recent; }
    void setRecentProjects(std::vector<LibraryProject> projects) override { recent = std::move(projects); }
    // The window interface and the recorder both have a showMessage, so the override passes the
    // text on to the recorder explicitly.
    void showMessage(const UiText &text) override { RecordedMessages::showMessage(text); }
    // Text that is already translated joins the same list, so a test sees both kinds in the order
    // they were shown.
    void showTranslatedMessage(const QString &text) override { messages << text; }

    // Both hooks may be empty, and the call is then only recorded. The fixture below sets them to
    // work on the real session and editor.
    std::function<void()> save;
    std::function<void(qint64)> select;
    // The defaults let commands through: leaving is allowed, the companions are saved and no
    // screen holds a change. A test changes one of the three to stop a command at that step.
    bool mayLeave = true;
    bool companionsSaved = true;
    int screensUnsaved = 0;
    QStringList calls;
    QStringList results;
    std::vector<LibraryProject> recent;
};

class WorkspaceProjectCommandsTest : public ControllerTest
{
protected:
    // The commands share the session, editor and services of the base fixture, while the dialogs,
    // file panels and window are scripted. What a command does to a project is therefore real and
    // can be read back from the file.
    WorkspaceProjectCommandsTest()
        : commands({session(), services.projectLibrary(), services.navigationCommands(), editor(),
                    services.backgroundJobs()},
                   {&dialogs, &panels}, window)
    {
        // With these hooks a save or selection asked of the window really takes place. Without
        // them a backup would not hold the typed words, because the fake window stores nothing
        // itself.
        window.save = [this] { saveSection(); };
        window.select = [this](qint64 id) { select(id); };
    }

    // The name is used as given. A test that leaves out the extension can therefore see the
    // command add it.
    QString outPath(const QString &name) const { return QDir(libraryDir.path()).filePath(name); }

    // Opens the book through the project library, as the window does.
    void openThroughLibrary(const QString &path)
    {
        // On failure ASSERT_EQ leaves only this helper and not the test that called it. It also
        // requires a function that returns void.
        ASSERT_EQ(services.projectLibrary().openProject(path).status, WorkspaceLibraryStatus::completed);
        // The opening must have chosen a section, since the id is read from the session without a
        // check.
        select(*session().selectedNodeId());
    }

    // The commands are built with the three objects above them, so those come first and are
    // destroyed last.
    ScriptedDialogs dialogs;
    FakeFilePanels panels;
    FakeProjectCommandsWindow window;
    WorkspaceProjectCommands commands;
};

} // namespace

TEST_F(WorkspaceProjectCommandsTest, ANewBookTakesItsTitleAndAPathThatGetsTheProjectExtensionOnce)
{
    // A blank title or a dismissed question creates nothing and says nothing.
    for (const std::optional<QString> &answer : {std::optional<QString>(QStringLiteral("   ")), std::optional<QString>()}) {
        dialogs.textAnswers = {answer};
        awaitTask(commands.createProject());
    }
    // The title is asked before the path, so without a usable title the file panel is never
    // reached.
    EXPECT_TRUE(panels.suggestedNames.isEmpty());
    EXPECT_TRUE(window.results.isEmpty());
    EXPECT_FALSE(session().database());

    // Unsaved text the author keeps: not even the question.
    window.mayLeave = false;
    awaitTask(commands.createProject());
    // Still the two questions from the loop: the leave check comes before the title is asked.
    EXPECT_EQ(dialogs.asked.size(), 2);
    window.mayLeave = true;

    // The title has spaces at both ends and a colon inside. In the suggested file name the outer
    // spaces are gone, and the colon with the space after it has become one underscore, giving
    // My_Novel.zembra.
    dialogs.textAnswers = {QStringLiteral(" My: Novel ")};
    panels.saveAnswers = {outPath(QStringLiteral("novel"))};
    awaitTask(commands.createProject());
    EXPECT_EQ(dialogs.asked.back(), QStringLiteral("New book:Untitled book"));
    EXPECT_EQ(panels.suggestedNames, QStringList{QStringLiteral("My_Novel.zembra")});
    // The chosen path was "novel" without an extension, so the command added it.
    EXPECT_EQ(session().projectPath(), outPath(QStringLiteral("novel.zembra")));
    EXPECT_EQ(window.results.back(), QStringLiteral("completed: Project created"));
    // A plain new book starts with one chapter and the novel mood. The article collection at the
    // end of the test starts with two articles and its own mood.
    ASSERT_EQ(session().nodes().size(), 1u);
    EXPECT_EQ(session().nodes().front().title, QStringLiteral("Chapter 1"));
    EXPECT_EQ(session().metadata()->writingMood, WritingMood::novel);

    // An article collection at a path already in use: refused, the open
    // project stays.
    dialogs.textAnswers = {QStringLiteral("Essays")};
    // The extension in capitals counts as the project extension, so nothing is added and the path
    // meets the file copied there. If the command compared case, it would ask for
    // novel.ZEMBRA.zembra, which is free, and create a project.
    panels.saveAnswers = {outPath(QStringLiteral("novel.ZEMBRA"))};
    // Puts a file at exactly that path where file names differ by case. Where they do not, the
    // copy fails, but novel.zembra already takes the name.
    QFile::copy(outPath(QStringLiteral("novel.zembra")), outPath(QStringLiteral("novel.ZEMBRA")));
    awaitTask(commands.createProject(WelcomeOnboardingAction::createArticleCollection));
    EXPECT_EQ(dialogs.asked.back(), QStringLiteral("New article collection:Untitled article collection"));
    EXPECT_EQ(window.results.back(), QStringLiteral("fileAlreadyExists: Project could not be created"));
    EXPECT_EQ(session().projectPath(), outPath(QStringLiteral("novel.zembra")));

    dialogs.textAnswers = {QStringLiteral("Essays")};
    panels.saveAnswers = {outPath(QStringLiteral("essays"))};
    awaitTask(commands.createProject(WelcomeOnboardingAction::createArticleCollection));
    ASSERT_EQ(session().nodes().size(), 2u);
    EXPECT_EQ(session().nodes().at(1).title, QStringLiteral("Article 2"));
    EXPECT_EQ(session().metadata()->writingMood, WritingMood::articles);
}

TEST_F(WorkspaceProjectCommandsTest, OpeningAProjectOrARecentBookAsksAboutUnsavedTextFirst)
{
    // The expected calls show how far each case gets. Staying and cancelling the panel both end
    // after "confirm", and only a chosen path is passed on to be opened.
    const struct {
        const char *name;
        bool mayLeave;
        std::optional<QString> chosen;
        QStringList calls;
    } cases[] = {
        {"stays", false, QStringLiteral("elsewhere.zembra"), {QStringLiteral("confirm")}},
        {"cancelled panel", true, std::nullopt, {QStringLiteral("confirm")}},
        {"opened", true, QStringLiteral("elsewhere.zembra"),
         {QStringLiteral("confirm"), QStringLiteral("open:elsewhere.zembra")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.calls.clear();
        window.mayLeave = c.mayLeave;
        panels.openAnswers = {c.chosen ? std::optional<QString>(outPath(*c.chosen)) : std::nullopt};
        awaitTask(commands.openProjectFromDialog());
        EXPECT_EQ(window.calls, c.calls);
    }
    // Three cases but only two panels: when the user stays, the panel is not shown at all.
    EXPECT_EQ(panels.titles.size(), 2);

    // Only the path is set, since the recorded call is built from it.
    LibraryProject recent;
    recent.filePath = outPath(QStringLiteral("recent.zembra"));
    window.calls.clear();
    window.mayLeave = false;
    awaitTask(commands.openLibraryProject(recent));
    window.mayLeave = true;
    awaitTask(commands.openLibraryProject(recent));
    // The list was not cleared between the two tries. The first "confirm" is the refused one, and
    // the second is followed by the opening.
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("confirm"), QStringLiteral("confirm"),
                                         QStringLiteral("open:recent.zembra")}));
}

TEST_F(WorkspaceProjectCommandsTest, AManualBackupIsReportedByItsFileName)
{
    awaitTask(commands.backupProject());
    EXPECT_EQ(window.messages.back(), QStringLiteral("Open a project first"));

    const QString path = makeBook(QStringLiteral("Backed"));
    openThroughLibrary(path);
    window.messages.clear();
    // Typed but not saved, so the backup has to store the section first. The checks below look for
    // that in the editor, the backup list and the project file.
    body().setText(QStringLiteral("Typed before the backup."));
    awaitTask(commands.backupProject());
    ASSERT_EQ(window.messages.size(), 1);
    // The comparison stops at the underscore and leaves the rest of the file name open.
    EXPECT_TRUE(window.messages.front().startsWith(QStringLiteral("Backup created: Backed_")))
        << window.messages.front().toStdString();
    EXPECT_TRUE(editor().isSaved());
    EXPECT_EQ(backupsWithReason(path, QStringLiteral("manual")), 1);
    EXPECT_EQ(reopen(QStringLiteral("Backed"))->getCurrentVersion(*session().selectedNodeId())->content,
              QStringLiteral("Typed before the backup."));

    // Text that cannot be saved now (another save is still running): no
    // backup, and the reason; quietly when asked for no feedback.
    body().setText(QStringLiteral("cannot be stored"));
    // Takes the editor's save, so the one the backup asks for cannot start. The failure comes
    // without harm to the file.
    ASSERT_TRUE(editor().beginSave());
    awaitTask(commands.backupProject());
    EXPECT_FALSE(editor().isSaved());
    EXPECT_EQ(window.messages.back(), QStringLiteral("Backup was not created because saving failed"));
    awaitTask(commands.backupProject(false));
    // The two are the success and the first refusal. The call with false added none.
    EXPECT_EQ(window.messages.size(), 2);
    // The failed save stopped the backup itself and not only its message.
    EXPECT_EQ(backupsWithReason(path, QStringLiteral("manual")), 1);
    editor().abortSave();
}

TEST_F(WorkspaceProjectCommandsTest, PermanentDeletionFromTheTrashRequiresItsBackup)
{
    const QString path = makeBook(QStringLiteral("Trash"));
    openThroughLibrary(path);
    // Taken as the base instead of zero, so backups made before the trash is opened do not matter.
    const std::size_t before = backupsOf(path).size();

    // The dialog deletes after the backup callback, and refreshes after.
    dialogs.trash = [](std::shared_ptr<ProjectDatabase> db,
                       WorkspaceDialogs::BeforeDelete beforeDelete) -> QCoro::Task<std::optional<bool>> {
        const qint64 first = db->listNodes().front().id;
        db->trashNode(first);
        // Awaited before deleteNode, so the backup is made while the node is still in the book. If
        // it throws, the deletion below is not reached.
        co_await beforeDelete();
        db->deleteNode(first);
        // Reports a change to the command. The checks below then expect the nodes to be read again
        // and another section to be selected.
        co_return true;
    };
    awaitTask(commands.showTrash());
    // Two of the three chapters are left. The selected one was the first and is gone, so the
    // selection has to move on to Two.
    EXPECT_EQ(session().nodes().size(), 2u);
    ASSERT_TRUE(session().selectedNode());
    EXPECT_EQ(session().selectedNode()->title, QStringLiteral("Two"));
    EXPECT_EQ(window.calls.constLast(), QStringLiteral("select"));
    const auto backups = backupsOf(path);
    ASSERT_EQ(backups.size(), before + 1);
    EXPECT_EQ(backupsWithReason(path, QStringLiteral("before_permanent_delete")), 1);

    // A backup that cannot be made stops the deletion with the refusal.
    const QString backupFolder = QFileInfo(backups.front().path).absolutePath();
    for (const ProjectBackup &backup : backups)
        QFile::remove(backup.path);
    // Only an empty folder can be removed this way, which is why the files go first. A plain file
    // can then take the folder's name, and the next backup has no place to be written.
    QDir().rmdir(backupFolder);
    QFile blocker(backupFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    // Stays empty if the callback does not throw, so the comparison below also fails when the
    // backup succeeds after all.
    std::optional<QString> refusal;
    dialogs.trash = [&](std::shared_ptr<ProjectDatabase>,
                        WorkspaceDialogs::BeforeDelete beforeDelete) -> QCoro::Task<std::optional<bool>> {
        // The refusal reaches the dialog as an exception. A dialog that does not catch it cannot
        // go on to delete, and one that does has the text to show.
        try {
            co_await beforeDelete();
        } catch (const std::exception &e) {
            refusal = QString::fromUtf8(e.what());
        }
        co_return false;
    };
    awaitTask(commands.showTrash());
    EXPECT_EQ(refusal, QStringLiteral("Permanent deletion was cancelled because backup failed."));
    EXPECT_EQ(session().nodes().size(), 2u);
}

TEST_F(WorkspaceProjectCommandsTest, ARestoreInTheBackupHistoryReloadsTheProject)
{
    // Without a book the history does not open.
    awaitTask(commands.showBackupManager());
    EXPECT_EQ(dialogs.backupManagerShown, 0);

    const QString path = makeBook(QStringLiteral("History"));
    openThroughLibrary(path);
    // A companion editor that cannot be saved keeps the history closed.
    window.companionsSaved = false;
    awaitTask(commands.showBackupManager());
    EXPECT_EQ(dialogs.backupManagerShown, 0);
    window.companionsSaved = true;
    // Nor does a change another screen cannot write yet (an idea map change
    // a reader of the book held back): a restore would be written over.
    window.screensUnsaved = 1;
    awaitTask(commands.showBackupManager());
    EXPECT_EQ(dialogs.backupManagerShown, 0);
    // The text comes from the navigation controller, so both classes share one wording. It is the
    // only entry, so the two earlier refusals, without a book and with unsaved companions, showed
    // nothing.
    EXPECT_EQ(window.messages, QStringList{WorkspaceNavigationController::changesNotSavedText().english()});
    window.messages.clear();
    window.screensUnsaved = 0;

    // Closing without a restore changes nothing.
    dialogs.backupManager = [](ProjectDatabase &, ProjectBackupService &) { return std::optional<bool>(false); };
    // The dialog's false means that it was closed without a restore, so no message follows.
    awaitTask(commands.showBackupManager());
    EXPECT_TRUE(window.messages.isEmpty());

    dialogs.backupManager = [](ProjectDatabase &db, ProjectBackupService &backups) {
        // The rename comes after the backup, so the restore has a difference to undo. If it had no
        // effect, the reloaded project would show "Renamed" at the end instead of "One".
        const ProjectBackup backup = backups.createBackup(db, QStringLiteral("manual"));
        NodeChanges rename;
        rename.title = QStringLiteral("Renamed");
        db.updateNode(db.listNodes().front().id, rename);
        backups.restoreBackup(backup.path, db);
        return std::optional<bool>(true);
    };
    window.calls.clear();
    awaitTask(commands.showBackupManager());
    // Shown once for the plain closing and once for the restore. The three attempts before them
    // did not get this far.
    EXPECT_EQ(dialogs.backupManagerShown, 2);
    EXPECT_EQ(window.messages, QStringList{QStringLiteral("Project restored from backup")});
    // The order is a rule: the section, the companion editors and the other screens write into the
    // book before the history opens, and the reloaded project is applied after it closes.
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("save"), QStringLiteral("companions"),
                                         QStringLiteral("screens"), QStringLiteral("apply:completed")}));
    ASSERT_TRUE(session().selectedNode());
    EXPECT_EQ(session().selectedNode()->title, QStringLiteral("One"));
}

TEST_F(WorkspaceProjectCommandsTest, ADemoBookIsInstalledAtTheChosenPathAndARecentBookCanBeForgotten)
{
    dialogs.demo = BundledDemo::giftOfMagi;
    panels.saveAnswers = {outPath(QStringLiteral("gift"))};
    awaitTask(commands.showDemoBookPicker());
    EXPECT_EQ(panels.suggestedNames, QStringList{QStringLiteral("gift_of_the_magi.zembra")});
    // The demo's own name was only a suggestion. The book goes to the chosen path "gift", with the
    // extension added.
    EXPECT_EQ(session().projectPath(), outPath(QStringLiteral("gift.zembra")));
    EXPECT_EQ(window.results.back(), QStringLiteral("completed: Project opened"));
    ASSERT_FALSE(window.recentProjects().empty());

    const std::vector<LibraryProject> left = awaitTask(commands.forgetLibraryProject(window.recentProjects().front()));
    // The returned list and the one in the window must agree. The demo was the only recent book,
    // so both are empty now.
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(window.recentProjects().empty());
    EXPECT_EQ(window.messages.back(), QStringLiteral("Book removed from recent"));
    // Forgetting a book removes it from the list and leaves its file alone.
    EXPECT_TRUE(QFileInfo::exists(outPath(QStringLiteral("gift.zembra"))));
}

TEST_F(WorkspaceProjectCommandsTest, TheGuideFromTheDemoBooksOpensOnItsFirstPageOfText)
{
    dialogs.demo = BundledDemo::userGuide;
    panels.saveAnswers = {outPath(QStringLiteral("guide"))};
    awaitTask(commands.showDemoBookPicker());
    ASSERT_EQ(session().projectPath(), outPath(QStringLiteral("guide.zembra")));
    ASSERT_TRUE(session().selectedNode());
    // The expected section is looked up by the navigation command and not named here, so the text
    // of the guide can change without this test.
    const std::optional<qint64> first = services.navigationCommands().firstNodeWithTextId();
    ASSERT_TRUE(first);
    EXPECT_EQ(session().selectedNode()->id, *first);
    // The first item of the guide is a part without text of its own; the
    // guide must not start there.
    EXPECT_NE(session().selectedNode()->id, session().nodes().front().id);
    EXPECT_EQ(window.results.back(), QStringLiteral("completed: Project opened"));
}

TEST_F(WorkspaceProjectCommandsTest, AManuscriptIsImportedAsANewProjectOrHandedToTheBranchImport)
{
    const QString source = outPath(QStringLiteral("draft.md"));
    {
        // The inner scope closes the file, so its text is on disk before the import reads it.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Imported Tale\n\n## First\n\nSome words.\n");
    }
    dialogs.importTarget = ManuscriptImportTarget::newProject;
    panels.openAnswers = {source};
    panels.saveAnswers = {outPath(QStringLiteral("tale"))};
    awaitTask(commands.importManuscript());
    EXPECT_EQ(window.results.back(), QStringLiteral("completed: Manuscript imported"));
    // The suggestion follows the file name of the manuscript, draft.md, and not its heading
    // "Imported Tale".
    EXPECT_EQ(panels.suggestedNames.back(), QStringLiteral("draft.zembra"));
    EXPECT_EQ(session().projectPath(), outPath(QStringLiteral("tale.zembra")));

    const QString bad = outPath(QStringLiteral("bad.docx"));
    {
        QFile badFile(bad);
        ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
        // A .docx file is a zip package, so this one has a known extension but fails when its
        // content is read.
        badFile.write("not a zip");
    }
    panels.openAnswers = {bad};
    awaitTask(commands.importManuscript());
    // Only the start is compared, which leaves the reason after the colon open.
    EXPECT_TRUE(window.messages.back().startsWith(QStringLiteral("Manuscript could not be imported: ")));

    // "Add as a project branch" goes to the structure's import when there.
    int branchImports = 0;
    dialogs.importTarget = ManuscriptImportTarget::currentProjectBranch;
    // The hook importManuscriptSubtree is not set yet, so this call has nowhere to hand the import
    // to and ends without effect. The count of 1 below belongs to the second call.
    awaitTask(commands.importManuscript());
    commands.importManuscriptSubtree = [&branchImports]() -> QCoro::Task<> {
        ++branchImports;
        co_return;
    };
    awaitTask(commands.importManuscript());
    EXPECT_EQ(branchImports, 1);
    // Neither branch import made or opened another project.
    EXPECT_EQ(session().projectPath(), outPath(QStringLiteral("tale.zembra")));
}

TEST_F(WorkspaceProjectCommandsTest, AManuscriptIsReadAndItsProjectWrittenWhileTheWindowAnswers)
{
    const QString source = outPath(QStringLiteral("draft.md"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Storm\n\nWaves.\n\n## Night\n\nDark.\n");
    }
    const QString made = outPath(QStringLiteral("tale.zembra"));
    dialogs.importTarget = ManuscriptImportTarget::newProject;
    panels.openAnswers = {source};
    panels.saveAnswers = {outPath(QStringLiteral("tale"))};
    bool done = false;
    // Starts the import without awaiting it, so the test can go on while a job is held. The flag
    // is reset on each start because this is used twice.
    const auto start = [&] {
        done = false;
        // The coroutine gets its pointers as parameters and captures nothing. Parameters live in
        // the coroutine's own frame, while the captures of this temporary lambda would be gone
        // once the import is first suspended.
        runDetached(
            [](WorkspaceProjectCommands *projects, bool *ended) -> QCoro::Task<> {
                co_await projects->importManuscript();
                *ended = true;
            }(&commands, &done),
            {});
    };
    // The window's own timers keep firing while a job is held at the gate.
    const auto windowAnswers = [] {
        // A timer of zero fires only when the event loop takes a turn. Seeing it fire proves that
        // the held job does not block the thread of the window.
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        return waitUntil([&] { return fired; });
    };

    // Held while reading: the new project's path is not asked yet.
    std::optional<BackgroundJobGate> gate(std::in_place);
    start();
    // Waits until the reading job has reached the gate. Otherwise the checks below could pass
    // simply because nothing had started.
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 1; }));
    EXPECT_TRUE(windowAnswers());
    EXPECT_TRUE(services.backgroundJobs().busy());
    EXPECT_FALSE(done);
    EXPECT_TRUE(panels.suggestedNames.isEmpty());
    // Opening the gate lets the reading on; a new gate holds the writing,
    // which starts only on a later turn of the event loop.
    gate.reset();
    gate.emplace();
    // The job at the gate is now the writing. The path has been asked by this time, but there is
    // neither a file nor an open project.
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 1; }));
    EXPECT_TRUE(windowAnswers());
    EXPECT_EQ(panels.suggestedNames, QStringList{QStringLiteral("draft.zembra")});
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_FALSE(session().hasProject());
    EXPECT_FALSE(done);
    gate.reset();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(window.results.back(), QStringLiteral("completed: Manuscript imported"));
    EXPECT_EQ(session().projectPath(), made);
    // The headings set the nesting: "## Night" lies under "# Storm", so the outline is
    // Storm(Night).
    EXPECT_EQ(treeOutline(session().nodes()), QStringLiteral("Storm(Night)"));
    // Asked before the read and again before the new project replaces the
    // open one: what the screens got meanwhile must reach the book first.
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("confirm"), QStringLiteral("confirm")}));

    // Words typed into the open book while the manuscript was read are asked
    // about again before the new project replaces it; kept when the user
    // stays.
    window.calls.clear();
    // Selects Storm, so that the editor has a section to type into.
    select(session().nodes().front().id);
    panels.openAnswers = {source};
    panels.saveAnswers = {outPath(QStringLiteral("second"))};
    gate.emplace();
    start();
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 1; }));
    body().setText(QStringLiteral("Typed while reading."));
    // Changed between the two questions: the one before the reading was answered with true, and
    // the one after it will get false.
    window.mayLeave = false;
    gate.reset();
    // The coroutine also comes to its end when the import is given up, so the flag turns true here
    // too.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("confirm"), QStringLiteral("confirm")}));
    EXPECT_EQ(session().projectPath(), made);
    // The path was scripted, but the refusal came before anything was written there.
    EXPECT_FALSE(QFileInfo::exists(outPath(QStringLiteral("second.zembra"))));
    EXPECT_FALSE(editor().isSaved());
    window.mayLeave = true;
    // With this the editor is clean again and the window lets commands through, so the cases below
    // fail because of their files alone.
    editor().discardChanges();

    // A file that cannot be read, or is no manuscript, says so and asks for
    // no path.
    const QString bad = outPath(QStringLiteral("bad.docx"));
    {
        QFile badFile(bad);
        ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
        badFile.write("not a zip");
    }
    struct Case
    {
        QString file;
        QString message;
    };
    // One startsWith check serves both rows. For the missing file the expected text is a full
    // sentence, for the broken one it stops at the colon.
    for (const Case &failing :
         {Case{outPath(QStringLiteral("missing.md")),
               QStringLiteral("Manuscript could not be imported: The file could not be read.")},
          Case{bad, QStringLiteral("Manuscript could not be imported: ")}}) {
        SCOPED_TRACE(failing.file.toStdString());
        // Counted anew for each row, because the imports above have already asked for paths.
        const qsizetype asked = panels.suggestedNames.size();
        panels.openAnswers = {failing.file};
        awaitTask(commands.importManuscript());
        EXPECT_TRUE(window.messages.back().startsWith(failing.message)) << window.messages.back().toStdString();
        EXPECT_EQ(panels.suggestedNames.size(), asked);
        EXPECT_EQ(session().projectPath(), made);
    }
}
