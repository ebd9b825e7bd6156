#include "export_road_fixture.h"

#include "data/library/project_backup_service.h"
#include "data/store/project_database.h"
#include "features/editor/editor_text_model.h"
#include "session/project_session_controller.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/workspace_startup.h"
#include "features/editor/editor_display_preferences.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"

#include <QFile>
#include <QFileInfo>

using namespace zembra;
using namespace zembra::test;

namespace {

std::vector<ProjectBackup> backupsOf(const QString &projectPath)
{
    return ProjectBackupService().listBackups(projectPath);
}

int backupsWithReason(const QString &projectPath, const QString &reason)
{
    const auto backups = backupsOf(projectPath);
    return int(std::count_if(backups.begin(), backups.end(),
                             [&](const ProjectBackup &backup) { return backup.reason == reason; }));
}

} // namespace

using ProjectCommandsTest = ExportRoadTest;

TEST_F(ProjectCommandsTest, ANewBookTakesItsTitleAndAPathThatGetsTheProjectExtensionOnce)
{
    auto state = startRoad();
    // A blank title creates nothing and says nothing.
    dialogs.textAnswers = {QStringLiteral("   ")};
    awaitTask(state->controllers().projectCommands().createProject());
    EXPECT_TRUE(panels.suggestedNames.isEmpty());
    EXPECT_FALSE(state->services().projectSession().database());

    dialogs.textAnswers = {QStringLiteral(" My: Novel ")};
    panels.saveAnswers = {outPath(QStringLiteral("novel"))};
    awaitTask(state->controllers().projectCommands().createProject());
    EXPECT_EQ(dialogs.asked.back(), QStringLiteral("New book:Untitled book"));
    EXPECT_EQ(panels.suggestedNames, QStringList{QStringLiteral("My_Novel.zembra")});
    EXPECT_EQ(state->services().projectSession().projectPath(), outPath(QStringLiteral("novel.zembra")));
    EXPECT_EQ(messages.back(), QStringLiteral("Project created"));
    ASSERT_EQ(state->services().projectSession().nodes().size(), 1u);
    EXPECT_EQ(state->services().projectSession().nodes().front().title, QStringLiteral("Chapter 1"));

    // An article collection at a path already in use: refused, the open
    // project stays.
    dialogs.textAnswers = {QStringLiteral("Essays")};
    panels.saveAnswers = {outPath(QStringLiteral("novel.ZEMBRA"))};
    QFile::copy(outPath(QStringLiteral("novel.zembra")), outPath(QStringLiteral("novel.ZEMBRA")));
    awaitTask(state->controllers().projectCommands().createProject(WelcomeOnboardingAction::createArticleCollection));
    EXPECT_EQ(dialogs.asked.back(), QStringLiteral("New article collection:Untitled article collection"));
    EXPECT_EQ(messages.back(), QStringLiteral("Choose a new project file; this file already exists"));
    EXPECT_EQ(state->services().projectSession().projectPath(), outPath(QStringLiteral("novel.zembra")));

    dialogs.textAnswers = {QStringLiteral("Essays")};
    panels.saveAnswers = {outPath(QStringLiteral("essays"))};
    awaitTask(state->controllers().projectCommands().createProject(WelcomeOnboardingAction::createArticleCollection));
    ASSERT_EQ(state->services().projectSession().nodes().size(), 2u);
    EXPECT_EQ(state->services().projectSession().nodes().at(1).title, QStringLiteral("Article 2"));
    EXPECT_EQ(state->services().projectSession().metadata()->writingMood, WritingMood::articles);
}

TEST_F(ProjectCommandsTest, AManualBackupIsReportedByItsFileName)
{
    auto state = startRoad();
    awaitTask(state->controllers().projectCommands().backupProject());
    EXPECT_EQ(messages.back(), QStringLiteral("Open a project first"));

    const QString path = makeBook(QStringLiteral("Backed"));
    state.reset();
    messages.clear();
    state = openRoad(path);
    state->services().editorController().contentController().setText(QStringLiteral("Typed before the backup."));
    awaitTask(state->controllers().projectCommands().backupProject());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Backup created: Backed_"))) << messages.front().toStdString();
    EXPECT_TRUE(state->services().editorController().isSaved());
    EXPECT_EQ(backupsWithReason(path, QStringLiteral("manual")), 1);
}

TEST_F(ProjectCommandsTest, PermanentDeletionFromTheTrashRequiresItsBackup)
{
    const QString path = makeBook(QStringLiteral("Trash"));
    auto state = openRoad(path);
    const std::size_t before = backupsOf(path).size();

    // The dialog deletes after the backup callback, and refreshes after.
    dialogs.trash = [](std::shared_ptr<ProjectDatabase> db,
                       WorkspaceDialogs::BeforeDelete beforeDelete) -> QCoro::Task<std::optional<bool>> {
        const qint64 first = db->listNodes().front().id;
        db->trashNode(first);
        co_await beforeDelete();
        db->deleteNode(first);
        co_return true;
    };
    awaitTask(state->controllers().projectCommands().showTrash());
    EXPECT_EQ(state->services().projectSession().nodes().size(), 2u);
    ASSERT_TRUE(state->services().projectSession().selectedNode());
    EXPECT_EQ(state->services().projectSession().selectedNode()->title, QStringLiteral("Two"));
    const auto backups = backupsOf(path);
    ASSERT_EQ(backups.size(), before + 1);
    EXPECT_EQ(backupsWithReason(path, QStringLiteral("before_permanent_delete")), 1);

    // A backup that cannot be made stops the deletion with the refusal.
    const QString backupFolder = QFileInfo(backups.front().path).absolutePath();
    for (const ProjectBackup &backup : backups)
        QFile::remove(backup.path);
    QDir().rmdir(backupFolder);
    QFile blocker(backupFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    std::optional<QString> refusal;
    dialogs.trash = [&](std::shared_ptr<ProjectDatabase>,
                        WorkspaceDialogs::BeforeDelete beforeDelete) -> QCoro::Task<std::optional<bool>> {
        try {
            co_await beforeDelete();
        } catch (const std::exception &e) {
            refusal = QString::fromUtf8(e.what());
        }
        co_return false;
    };
    awaitTask(state->controllers().projectCommands().showTrash());
    EXPECT_EQ(refusal, QStringLiteral("Permanent deletion was cancelled because backup failed."));
    EXPECT_EQ(state->services().projectSession().nodes().size(), 2u);
}

TEST_F(ProjectCommandsTest, ARestoreInTheBackupHistoryReloadsTheProject)
{
    const QString path = makeBook(QStringLiteral("History"));
    auto state = openRoad(path);
    // Closing without a restore changes nothing.
    dialogs.backupManager = [](ProjectDatabase &, ProjectBackupService &) { return std::optional<bool>(false); };
    awaitTask(state->controllers().projectCommands().showBackupManager());
    EXPECT_TRUE(messages.isEmpty());

    dialogs.backupManager = [](ProjectDatabase &db, ProjectBackupService &backups) {
        const ProjectBackup backup = backups.createBackup(db, QStringLiteral("manual"));
        NodeChanges rename;
        rename.title = QStringLiteral("Renamed");
        db.updateNode(db.listNodes().front().id, rename);
        backups.restoreBackup(backup.path, db);
        return std::optional<bool>(true);
    };
    awaitTask(state->controllers().projectCommands().showBackupManager());
    EXPECT_EQ(dialogs.backupManagerShown, 2);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Project restored from backup")});
    ASSERT_TRUE(state->services().projectSession().selectedNode());
    EXPECT_EQ(state->services().projectSession().selectedNode()->title, QStringLiteral("One"));
}

TEST_F(ProjectCommandsTest, ADemoBookIsInstalledAtTheChosenPathAndARecentBookCanBeForgotten)
{
    auto state = startRoad();
    dialogs.demo = BundledDemo::giftOfMagi;
    panels.saveAnswers = {outPath(QStringLiteral("gift"))};
    awaitTask(state->controllers().projectCommands().showDemoBookPicker());
    EXPECT_EQ(panels.suggestedNames, QStringList{QStringLiteral("gift_of_the_magi.zembra")});
    EXPECT_EQ(state->services().projectSession().projectPath(), outPath(QStringLiteral("gift.zembra")));
    EXPECT_EQ(messages.back(), QStringLiteral("Project opened"));
    ASSERT_FALSE(state->controllers().startup().recentProjects().empty());

    const std::vector<LibraryProject> left =
        awaitTask(state->controllers().projectCommands().forgetLibraryProject(state->controllers().startup().recentProjects().front()));
    EXPECT_TRUE(left.empty());
    EXPECT_TRUE(state->controllers().startup().recentProjects().empty());
    EXPECT_EQ(messages.back(), QStringLiteral("Book removed from recent"));
    EXPECT_TRUE(QFileInfo::exists(outPath(QStringLiteral("gift.zembra"))));
}

TEST_F(ProjectCommandsTest, TheGuideFromTheDemoBooksOpensOnItsFirstPageOfText)
{
    auto state = startRoad();
    dialogs.demo = BundledDemo::userGuide;
    panels.saveAnswers = {outPath(QStringLiteral("guide"))};
    awaitTask(state->controllers().projectCommands().showDemoBookPicker());
    ProjectSessionController &session = state->services().projectSession();
    ASSERT_EQ(session.projectPath(), outPath(QStringLiteral("guide.zembra")));
    ASSERT_TRUE(session.selectedNode());
    const std::optional<qint64> first = state->services().navigationCommands().firstNodeWithTextId();
    ASSERT_TRUE(first);
    EXPECT_EQ(session.selectedNode()->id, *first);
    // The first item of the guide is a part without text of its own; the
    // guide must not start there.
    EXPECT_NE(session.selectedNode()->id, session.nodes().front().id);
    EXPECT_EQ(messages.back(), QStringLiteral("Project opened"));
}

TEST_F(ProjectCommandsTest, AManuscriptIsImportedAsANewProject)
{
    auto state = startRoad();
    const QString source = outPath(QStringLiteral("draft.md"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# Imported Tale\n\n## First\n\nSome words.\n");
    file.close();
    dialogs.importTarget = ManuscriptImportTarget::newProject;
    panels.openAnswers = {source};
    panels.saveAnswers = {outPath(QStringLiteral("tale"))};
    awaitTask(state->controllers().projectCommands().importManuscript());
    EXPECT_EQ(messages.back(), QStringLiteral("Manuscript imported"));
    EXPECT_EQ(state->services().projectSession().projectPath(), outPath(QStringLiteral("tale.zembra")));

    const QString bad = outPath(QStringLiteral("bad.docx"));
    QFile badFile(bad);
    ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
    badFile.write("not a zip");
    badFile.close();
    panels.openAnswers = {bad};
    awaitTask(state->controllers().projectCommands().importManuscript());
    EXPECT_TRUE(messages.back().startsWith(QStringLiteral("Manuscript could not be imported: ")));
}
