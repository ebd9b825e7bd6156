/*
 * Drives the trash, backup history and import target dialogs without showing them: a test clicks
 * their buttons or calls their actions, then reads back the rows, error and answer. The project
 * tests share a fixture whose real project database is changed both behind the dialog and through
 * it, so each result can be checked on both sides. Confirmations are answered by scripted prompts,
 * and a fake clock is moved forward where backups or trashed nodes need distinct times. Formatting
 * helpers and the import choice need no project and are tested alone.
 */
#include "export_road_fixture.h"

#include "data/library/project_backup_service.h"
#include "data/store/project_database.h"
#include "features/workspace/project_backup_manager_dialog.h"
#include "features/workspace/manuscript_import_target_dialog.h"
#include "features/workspace/project_trash_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/localized_button.h"
#include "l10n/user_action.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

using namespace zembra;
using namespace zembra::test;

TEST(BackupManagerTexts, SizesAndReasonLabels)
{
    // The unit is picked from the byte count before rounding: 1048575 is one byte short of a
    // megabyte, so it stays in KB, and 1023.999 rounds to "1024.0 KB". Below 1024 the count is
    // shown whole, without a decimal.
    const std::pair<qint64, const char *> sizes[] = {
        {0, "0 B"},         {1023, "1023 B"},         {1024, "1.0 KB"},    {1536, "1.5 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {5 * 1048576 + 1048576 / 2, "5.5 MB"},
    };
    for (const auto &[bytes, expected] : sizes)
        EXPECT_EQ(ProjectBackupManagerDialog::formatFileSize(bytes), QString::fromLatin1(expected)) << bytes;

    // The last entry is a reason without a label of its own: it is still shown, with its
    // underscores turned into spaces.
    const std::pair<const char *, const char *> reasons[] = {
        {"opened", "On open"},
        {"automatic", "Automatic"},
        {"manual", "Manual"},
        {"before_restore", "Before restore"},
        {"before_version_delete", "Before deleting version"},
        {"before_permanent_delete", "Before permanent delete"},
        {"legacy", "Earlier backup"},
        {"after_big_import", "after big import"},
    };
    for (const auto &[reason, label] : reasons)
        EXPECT_EQ(ProjectBackupManagerDialog::backupReasonLabel(QString::fromLatin1(reason)).translated(),
                  QString::fromLatin1(label));

    // The moment is built from local time and expected back in local time, so the check does not
    // depend on the machine's time zone. 5 March at 9:07 also pins day before month and the
    // leading zeros.
    EXPECT_EQ(ProjectTrashDialog::timeText(QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toMSecsSinceEpoch()),
              QStringLiteral("05.03.2025 09:07"));
}

// Gives each test a fresh project of three nodes: a chapter with a scene inside it, and a second
// chapter beside them. The node counts in the tests start from these three.
class ProjectDialogsTest : public ::testing::Test
{
protected:
    ProjectDialogsTest()
    {
        db = files.create(QStringLiteral("Dialogs"), clock);
        chapter = addNode(*db, QStringLiteral("Chapter"), BookNodeType::chapter, std::nullopt, QStringLiteral("Text"));
        scene = addNode(*db, QStringLiteral("Scene"), BookNodeType::scene, chapter, QStringLiteral("Scene text"));
        other = addNode(*db, QStringLiteral("Other"), BookNodeType::chapter, std::nullopt, QStringLiteral("More"));
    }

    // Members are destroyed in reverse order, so the fixture lets go of the database before the
    // clock and the project files it was created with.
    ProjectFiles files;
    FakeClock clock;
    std::shared_ptr<ProjectDatabase> db;
    ScriptedPrompts prompts;
    qint64 chapter = 0, scene = 0, other = 0;
};

TEST_F(ProjectDialogsTest, TheTrashRestoresDeletesAfterABackupAndRefusesWithoutOne)
{
    {
        ProjectTrashDialog empty(db, {}, prompts);
        EXPECT_TRUE(empty.items().empty());
        // The dialog is never shown, so plain isVisible() would be false here; isVisibleTo() asks
        // whether the widget would appear if the dialog did.
        EXPECT_TRUE(empty.findChild<QWidget *>(QStringLiteral("trashEmpty"))->isVisibleTo(&empty));
    }
    // Trashing the scene before its chapter gives it a row of its own. The minute in between makes
    // the chapter the newer entry, which the order check relies on.
    db->trashNode(scene);
    clock.advance(60'000);
    db->trashNode(chapter);
    int backups = 0;
    bool backupFails = false;
    // The flag and the counter are captured by reference, so flipping backupFails changes what the
    // already open dialog meets on its next deletion. The co_return makes this a coroutine: the
    // exception travels inside the task and reaches the dialog when it awaits it.
    WorkspaceDialogs::BeforeDelete beforeDelete = [&]() -> QCoro::Task<> {
        if (backupFails)
            throw StateError(QStringLiteral("Permanent deletion was cancelled because backup failed."));
        ++backups;
        co_return;
    };
    ProjectTrashDialog dialog(db, beforeDelete, prompts);
    ASSERT_EQ(dialog.items().size(), 2u);
    EXPECT_EQ(dialog.items().front().id, chapter); // newest first

    // Cancelling the confirmation makes no backup and deletes nothing.
    awaitTask(dialog.deletePermanently(dialog.items().front()));
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("Delete permanently")});
    EXPECT_EQ(backups, 0);
    EXPECT_EQ(dialog.items().size(), 2u);

    // A refused backup leaves the row and shows why.
    backupFails = true;
    // The scripted answer 1 confirms the question; with no answer queued, as in the step above,
    // the prompt counts as cancelled.
    prompts.answers = {1};
    awaitTask(dialog.deletePermanently(dialog.items().front()));
    EXPECT_EQ(dialog.error(), QStringLiteral("Permanent deletion was cancelled because backup failed."));
    EXPECT_EQ(dialog.items().size(), 2u);
    EXPECT_FALSE(dialog.busy());
    EXPECT_FALSE(dialog.changed());

    // Deleting the chapter takes its separately trashed scene along.
    backupFails = false;
    prompts.answers = {1};
    awaitTask(dialog.deletePermanently(dialog.items().front()));
    EXPECT_EQ(backups, 1);
    EXPECT_FALSE(dialog.error());
    EXPECT_TRUE(dialog.items().empty());
    EXPECT_TRUE(dialog.changed());
    // Of the three nodes only the second chapter remains, since the scene went with its parent.
    EXPECT_EQ(db->listNodes().size(), 1u);

    // Escape answers nothing; Close answers whether anything changed.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Checks that the optional is empty, which differs from holding false: Escape gives no answer
    // even though this dialog has deleted something.
    EXPECT_FALSE(dialog.answer());
    ProjectTrashDialog again(db, beforeDelete, prompts);
    QTest::mouseClick(again.findChild<LocalizedButton *>(QStringLiteral("trashClose")), Qt::LeftButton);
    EXPECT_EQ(again.answer(), std::optional<bool>(false));
}

TEST_F(ProjectDialogsTest, ARestoredSubtreeComesBackWhole)
{
    // The scene goes to the trash along with its chapter and gets no row, so one restore must
    // bring the count back to three.
    db->trashNode(chapter);
    ProjectTrashDialog dialog(db, {}, prompts);
    ASSERT_EQ(dialog.items().size(), 1u);
    const auto details = dialog.findChild<QLabel *>(QStringLiteral("trashRowDetails"));
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->text().startsWith(QStringLiteral("Chapter  "))) << details->text().toStdString();
    awaitTask(dialog.restore(dialog.items().front()));
    EXPECT_TRUE(dialog.items().empty());
    EXPECT_EQ(db->listNodes().size(), 3u);
    QTest::mouseClick(dialog.findChild<LocalizedButton *>(QStringLiteral("trashClose")), Qt::LeftButton);
    EXPECT_EQ(dialog.answer(), std::optional<bool>(true));
}

TEST_F(ProjectDialogsTest, TheBackupHistoryListsMakesAndRestoresBackups)
{
    ProjectBackupService service;
    service.setClock(clock.function());
    ProjectBackupManagerDialog dialog(db, service, prompts);
    EXPECT_TRUE(dialog.backups().empty());
    EXPECT_TRUE(dialog.findChild<QWidget *>(QStringLiteral("backupsEmpty"))->isVisibleTo(&dialog));

    QTest::mouseClick(dialog.findChild<LocalizedButton *>(QStringLiteral("backupCreate")), Qt::LeftButton);
    ASSERT_EQ(dialog.backups().size(), 1u);
    EXPECT_TRUE(dialog.integrity().value(dialog.backups().front().path));
    const auto details = dialog.findChild<QLabel *>(QStringLiteral("backupRowDetails"));
    ASSERT_TRUE(details);
    EXPECT_TRUE(details->text().startsWith(QStringLiteral("Manual  "))) << details->text().toStdString();
    EXPECT_TRUE(dialog.findChild<QWidget *>(QStringLiteral("integrityPassed")));

    // A damaged backup shows its failed check and its restore is refused in
    // the dialog, which stays open.
    clock.advance(60'000);
    // Made through the service behind the dialog's back, hence the reload below. Being a minute
    // newer, it is listed first, and the good backup moves to the end.
    const ProjectBackup damaged = service.createBackup(*db, QStringLiteral("manual"));
    {
        // The inner block closes the file, so the damaged bytes are on disk before the dialog
        // checks it.
        QFile file(damaged.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a database");
    }
    dialog.reload();
    EXPECT_FALSE(dialog.integrity().value(damaged.path));
    prompts.answers = {1};
    awaitTask(dialog.restore(dialog.backups().front()));
    EXPECT_TRUE(dialog.error());
    EXPECT_FALSE(dialog.answer());
    EXPECT_FALSE(dialog.busy());

    // A good backup restores and answers true.
    NodeChanges rename;
    // Gives the restore something to undo: the good backup predates the rename, so the old title
    // must return through the same open database object.
    rename.title = QStringLiteral("Renamed");
    db->updateNode(chapter, rename);
    prompts.answers = {1};
    awaitTask(dialog.restore(dialog.backups().back()));
    EXPECT_EQ(dialog.answer(), std::optional<bool>(true));
    EXPECT_EQ(db->listNodes().front().title, QStringLiteral("Chapter"));
}

// The reason of each backup is a word of the interface: in Russian it is
// Russian, and a switch of language while the history is open reaches it.
TEST_F(ProjectDialogsTest, TheBackupHistoryNamesTheReasonsInTheInterfaceLanguage)
{
    ProjectBackupService service;
    service.setClock(clock.function());
    service.createBackup(*db, QStringLiteral("opened"));
    clock.advance(60'000);
    service.createBackup(*db, QStringLiteral("manual"));
    LocalizationScope::instance().setLocalizations(AppLocalizations(QStringLiteral("ru")));
    // The localization is shared by the whole process, so the guard puts English back even when an
    // assertion leaves the test early.
    const auto english = qScopeGuard([] { LocalizationScope::instance().setLocalizations(AppLocalizations()); });
    ProjectBackupManagerDialog dialog(db, service, prompts);
    ASSERT_EQ(dialog.backups().size(), 2u);
    // The rows' reasons, in the order of the alphabet.
    const auto reasons = [&dialog]() {
        QStringList shown;
        // Keeps the part before the first double space, which is the reason; the rest of the row's
        // text is ignored.
        for (const QLabel *details : dialog.findChildren<QLabel *>(QStringLiteral("backupRowDetails")))
            shown << details->text().section(QStringLiteral("  "), 0, 0);
        shown.sort();
        return shown.join(u'|').toStdString();
    };
    EXPECT_EQ(reasons(), "Вручную|При открытии");

    // The dialog is neither reloaded nor rebuilt by the test, so the existing rows must pick up
    // the new language themselves.
    LocalizationScope::instance().setLocalizations(AppLocalizations());
    EXPECT_EQ(reasons(), "Manual|On open");
}

TEST_F(ProjectDialogsTest, TheBackupHistoryShowsOnlyTheNewRowsWhileTheActionGoesOn)
{
    // The dialog runs inside the menu action that opened it, so the rows it
    // replaces are deleted only once that action ends: until then they must
    // be out of sight, not painted over the new list.
    ProjectBackupService service;
    service.setClock(clock.function());
    ProjectBackupManagerDialog dialog(db, service, prompts);
    // The search also finds replaced rows that still await deletion, so only those that would be
    // visible are counted. After the second click the first list's single row may still exist
    // beside the two new ones, and the result must be 2.
    const auto shownRows = [&dialog]() {
        int shown = 0;
        for (const QWidget *row : dialog.findChildren<QWidget *>(QStringLiteral("backupRow")))
            shown += row->isVisibleTo(&dialog) ? 1 : 0;
        return shown;
    };
    // Running the clicks inside one action keeps the deletion of old rows pending throughout the
    // loop. Clicked outside it, the rows could be gone before they were counted.
    runUserAction([&]() {
        auto *create = dialog.findChild<LocalizedButton *>(QStringLiteral("backupCreate"));
        for (int made = 1; made <= 3; ++made) {
            clock.advance(60'000);
            QTest::mouseClick(create, Qt::LeftButton);
            ASSERT_EQ(dialog.backups().size(), std::size_t(made));
            EXPECT_EQ(shownRows(), made);
        }
    });
}

TEST(ManuscriptImportTargetDialog, OffersABranchOnlyWithAnOpenProject)
{
    ManuscriptImportTargetDialog closed(false);
    EXPECT_FALSE(closed.findChild<QWidget *>(QStringLiteral("importTargetBranch"))->isEnabled());
    // Clicking the disabled choice must leave the answer empty and the dialog usable, as the next
    // click on the same dialog shows.
    QTest::mouseClick(closed.findChild<QWidget *>(QStringLiteral("importTargetBranch")), Qt::LeftButton);
    EXPECT_FALSE(closed.chosen());
    QTest::mouseClick(closed.findChild<QWidget *>(QStringLiteral("importTargetNewProject")), Qt::LeftButton);
    EXPECT_EQ(closed.chosen(), ManuscriptImportTarget::newProject);

    ManuscriptImportTargetDialog open(true);
    QTest::mouseClick(open.findChild<QWidget *>(QStringLiteral("importTargetBranch")), Qt::LeftButton);
    EXPECT_EQ(open.chosen(), ManuscriptImportTarget::currentProjectBranch);
}
