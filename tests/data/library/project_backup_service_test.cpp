/*
 * Makes, lists, checks, prunes and restores project backups on real SQLite files in a temporary
 * folder. The fixture holds one project whose title stands for its content: a test backs it up,
 * changes the title, restores and reads the title to see which state is in place. Backup names
 * carry a time, which tests control through the service's clock, while the age of leftover files
 * is judged by their modification time against the real clock. A hook that runs after a restore
 * has written its copy, and before that copy replaces the project, lets tests damage the copy,
 * throw or kill the process at that point.
 */
#include "data/util/errors.h"
#include "data/library/project_backup_service.h"
#include "data/store/project_database.h"
#include "data/store/project_schema.h"
#include "data/store/sql_helpers.h"
#include "support/child_role.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <csignal>
#include <gmock/gmock.h>

using namespace zembra;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Must stay above restoreKilledRegistered: globals in one file are initialised in order, and that
// one reads this name before main() starts.
const QString kRestoreKilledRole = QStringLiteral("restore-killed-between-copy-and-rename");

// Gives an empty array when the file cannot be opened and records no failure itself.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Replaces existing content. The file is closed on return, so the bytes are written out before the
// caller goes on. The ASSERT ends only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An empty string means that the metadata row does not exist.
QString projectTitle(ProjectDatabase &db)
{
    const auto row = sql::queryRow(db.database(), "SELECT title FROM project_metadata WHERE id = 1");
    return row ? row->requiredText(u"title") : QString();
}

void setProjectTitle(ProjectDatabase &db, const QString &title)
{
    // The first call inserts the single row with id 1; later calls hit the conflict and change
    // nothing but the title. The insert names no subtitle, which breakIntegrity() relies on.
    sql::execute(db.database(), R"sql(
INSERT INTO project_metadata (id, project_uuid, title, status, created_at, updated_at)
VALUES (1, 'c0ffee00-0000-4000-8000-000000000000', ?, 'draft', 0, 0)
ON CONFLICT(id) DO UPDATE SET title = excluded.title
)sql", title);
}

// The title of the project file at path, read through a fresh opening.
QString titleAt(const QString &path)
{
    ProjectDatabase db(path);
    return projectTitle(db);
}

// Makes the file fail SQLite's quick check while it still opens: the schema
// is edited to demand a value the stored row does not have.
void breakIntegrity(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    // Without this, SQLite refuses an UPDATE of its schema table.
    db.exec("PRAGMA writable_schema = ON");
    // The stored row has a NULL subtitle, so declaring the column NOT NULL makes the check report
    // that row. The replacement works on the text of the CREATE statement: if that no longer
    // contains exactly 'subtitle TEXT,', nothing changes and the file stays sound.
    db.exec("UPDATE sqlite_schema SET sql = replace(sql, 'subtitle TEXT,', 'subtitle TEXT NOT NULL,') "
            "WHERE name = 'project_metadata'");
}

class ProjectBackupServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        projectPath = dir.filePath(QStringLiteral("My Book.zembra"));
        backupsPath = dir.filePath(QStringLiteral("backups"));
        project = std::make_unique<ProjectDatabase>(projectPath);
        // The first write, which gives the project file its metadata row; tests that expect the
        // title "First" rely on it.
        setProjectTitle(*project, QStringLiteral("First"));
        // The clock reads the fixture's member, so a test moves the time by changing now, even
        // after this call.
        service.setClock([this] { return now; });
    }

    QString backupFile(const QString &name) const { return backupsPath + QLatin1Char('/') + name; }
    // File names in the order in which listBackups() returns them.
    std::vector<QString> listedNames()
    {
        std::vector<QString> names;
        for (const auto &backup : service.listBackups(projectPath))
            names.push_back(QFileInfo(backup.path).fileName());
        return names;
    }
    QStringList folderEntries() const
    {
        // Hidden and system entries are included so that a partial file or a broken link would
        // show up as well.
        return QDir(backupsPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }

    // Declared first and so destroyed last: the project's connection is closed before its folder
    // is deleted.
    QTemporaryDir dir;
    QString projectPath;
    QString backupsPath;
    std::unique_ptr<ProjectDatabase> project;
    ProjectBackupService service;
    // A fixed time that appears digit for digit in the names of the backups, as in "My
    // Book__1700000000000__manual.zembra".
    qint64 now = 1'700'000'000'000;
};

} // namespace

TEST(ProjectBackupNamesTest, SafeReasons)
{
    // Reasons are trimmed and lowercased, hyphens stay, and a run of other characters becomes one
    // underscore, which is dropped at either end. So "__a__b__" gives "a_b", without the double
    // underscore that separates the parts of a backup name, and "../../etc" gives "etc", without
    // path parts. Letters outside ASCII count as other characters: "Änderung" loses its first. If
    // nothing is left, the reason is "backup".
    const std::pair<const char *, const char *> cases[] = {
        {"  Before Restore  ", "before_restore"}, {"Why?!", "why"}, {"???", "backup"}, {"a b", "a_b"},
        {"-x-", "-x-"}, {"", "backup"}, {"__a__b__", "a_b"}, {"../../etc", "etc"}, {"Änderung", "nderung"},
        {"\u00a0manual\u3000", "manual"},
    };
    for (const auto &[reason, expected] : cases)
        EXPECT_EQ(ProjectBackupService::_safeReason(QString::fromUtf8(reason)), QString::fromUtf8(expected)) << reason;
}

TEST(ProjectBackupNamesTest, BackupFolderAndBaseName)
{
    EXPECT_EQ(ProjectBackupService::_backupDirectory(QStringLiteral("/books/My Book.zembra")),
              QStringLiteral("/books/backups"));
    // Only the last extension is cut, so the dot inside "my.book" stays.
    EXPECT_EQ(ProjectBackupService::_baseName(QStringLiteral("/books/my.book.zembra")), QStringLiteral("my.book"));
    EXPECT_EQ(ProjectBackupService::_baseName(QStringLiteral("/books/plain")), QStringLiteral("plain"));
}

TEST_F(ProjectBackupServiceTest, CreatesACheckedCopyNamedAfterProjectTimeAndReason)
{
    const ProjectBackup backup = service.createBackup(*project, QStringLiteral(" Manual "));

    const QString expectedPath = backupFile(QStringLiteral("My Book__1700000000000__manual.zembra"));
    // The reason " Manual " is cleaned before it goes into the name and into the returned record.
    EXPECT_EQ(backup.path, expectedPath);
    EXPECT_EQ(backup.createdAt, now);
    EXPECT_EQ(backup.reason, QStringLiteral("manual"));
    EXPECT_EQ(backup.sizeBytes, QFileInfo(expectedPath).size());
    EXPECT_GT(backup.sizeBytes, 0);
    EXPECT_THAT(folderEntries(), ElementsAre(QFileInfo(expectedPath).fileName())); // nothing half-written left

    // Read back with the SQLite command-line program: a whole project file.
    QProcess cli;
    cli.start(QStringLiteral("sqlite3"),
              {QStringLiteral("-readonly"), expectedPath,
               QStringLiteral("PRAGMA user_version; PRAGMA quick_check; SELECT title FROM project_metadata;")});
    ASSERT_TRUE(cli.waitForFinished(30000));
    // One line for each statement: the schema version, the result of the check and the title. The
    // 18 is written out here, so a new schema version needs a change in this line.
    EXPECT_EQ(QString::fromUtf8(cli.readAllStandardOutput()), QStringLiteral("18\nok\nFirst\n"));
}

TEST_F(ProjectBackupServiceTest, BackupsInTheSameMillisecondGetConsecutiveTimes)
{
    const auto first = service.createBackup(*project, QStringLiteral("manual"));
    // The name for this time and reason is taken, so the time moves on by one millisecond until a
    // name is free.
    const auto second = service.createBackup(*project, QStringLiteral("manual"));
    const auto third = service.createBackup(*project, QStringLiteral("automatic"));
    EXPECT_EQ(second.createdAt, first.createdAt + 1);
    EXPECT_EQ(third.createdAt, first.createdAt); // another reason is another name
    // Newest first, so the backup ending in 001 leads. Of the two with equal times, manual comes
    // before automatic.
    EXPECT_THAT(listedNames(), ElementsAre("My Book__1700000000001__manual.zembra",
                                           "My Book__1700000000000__manual.zembra",
                                           "My Book__1700000000000__automatic.zembra"));

    // A dangling link holding the next name is skipped, never written through.
    const QString outside = dir.filePath(QStringLiteral("outside.zembra"));
    // The link's target does not exist, and a plain existence test follows links, so it would call
    // this name free.
    ASSERT_TRUE(QFile::link(outside, backupFile(QStringLiteral("My Book__1700000000002__manual.zembra"))));
    // For manual, 000 and 001 are backups and 002 is the link, so the next free time is now + 3.
    EXPECT_EQ(service.createBackup(*project, QStringLiteral("manual")).createdAt, now + 3);
    // Writing through the link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST_F(ProjectBackupServiceTest, CreateBackupNeedsTheProjectFile)
{
    // The object is made for a path without a file; asking for a backup must not bring that file
    // into being.
    ProjectDatabase missing(dir.filePath(QStringLiteral("missing.zembra")));
    try {
        service.createBackup(missing, QStringLiteral("manual"));
        FAIL() << "no error";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Project file was not found."));
    }
    // SQLite can create a missing file when it opens one, so the refusal has to come before the
    // opening.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.zembra"))));
}

TEST_F(ProjectBackupServiceTest, ListsOnlyThisProjectsBackupsNewestFirst)
{
    QDir().mkpath(backupsPath);
    const QByteArray bytes = "x";
    // Far later than the times 1000 to 3000 in the other names, so the file without a time in its
    // name must be listed first.
    const QDateTime oldTime = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000);
    const char *ours[] = {
        "My Book__1000__manual.zembra",
        "My Book__3000__before_version_delete.zembra",
        "My Book__2000.zembra",      // time without a reason
        "My Book_old.zembra",        // the earlier form
    };
    const char *foreign[] = {
        "My Book__1000__manual.txt",       // another extension
        "My Book__1000__manual.ZEMBRA",
        "Other__1000__manual.zembra",      // another project
        "My Book_2__4000__manual.zembra",  // the project "My Book_2"
        "My Book__5__4000__manual.zembra", // the project "My Book__5"
        "My Book__draft__manual.zembra",   // no time
        "My Book__1000__.zembra",
        "My Book.zembra",
        "My Bookish__1000__manual.zembra",
        "My Book__1000__manual.zembra.partial",
    };
    for (const char *name : ours)
        writeFile(backupFile(QString::fromUtf8(name)), bytes);
    for (const char *name : foreign)
        writeFile(backupFile(QString::fromUtf8(name)), bytes);
    QFile legacy(backupFile(QStringLiteral("My Book_old.zembra")));
    // ReadWrite keeps the one byte that the size check below expects; WriteOnly would empty the
    // file.
    ASSERT_TRUE(legacy.open(QIODevice::ReadWrite));
    ASSERT_TRUE(legacy.setFileTime(oldTime, QFileDevice::FileModificationTime));
    legacy.close();
    // Three more things that must not be listed although their names fit: a folder, a file in a
    // subfolder and a link to a real backup. Their times, 6000 to 8000, would put them ahead of
    // the backup from 3000.
    QDir(backupsPath).mkdir(QStringLiteral("My Book__6000__manual.zembra"));
    QDir(backupsPath).mkdir(QStringLiteral("nested"));
    writeFile(backupFile(QStringLiteral("nested/My Book__7000__manual.zembra")), bytes);
    ASSERT_TRUE(QFile::link(backupFile(QStringLiteral("My Book__1000__manual.zembra")),
                            backupFile(QStringLiteral("My Book__8000__manual.zembra"))));

    const auto backups = service.listBackups(projectPath);
    std::vector<std::tuple<QString, qint64, QString, qint64>> seen;
    for (const auto &b : backups)
        seen.emplace_back(QFileInfo(b.path).fileName(), b.createdAt, b.reason, b.sizeBytes);
    // A name without a time takes the file's modification time, and a name without a reason is
    // reported as "legacy". The content is not looked at: these files hold a single byte.
    EXPECT_THAT(seen, ElementsAre(std::tuple{QStringLiteral("My Book_old.zembra"), oldTime.toMSecsSinceEpoch(),
                                             QStringLiteral("legacy"), 1},
                                  std::tuple{QStringLiteral("My Book__3000__before_version_delete.zembra"), 3000,
                                             QStringLiteral("before_version_delete"), 1},
                                  std::tuple{QStringLiteral("My Book__2000.zembra"), 2000, QStringLiteral("legacy"), 1},
                                  std::tuple{QStringLiteral("My Book__1000__manual.zembra"), 1000,
                                             QStringLiteral("manual"), 1}));

    // The project whose base name holds the separator sees its own backup.
    const auto other = service.listBackups(dir.filePath(QStringLiteral("My Book__5.zembra")));
    // For "My Book__5" the rest of the name reads as the time 4000 and the reason manual. For "My
    // Book" the rest would be "5__4000__manual", which is not a time and a reason.
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].createdAt, 4000);
    EXPECT_EQ(other[0].reason, QStringLiteral("manual"));

    // A backups folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(service.listBackups(dir.filePath(QStringLiteral("sub/none.zembra"))).empty());
}

TEST_F(ProjectBackupServiceTest, KeepsTheNewestTwentyAndNeverPrunesOtherFiles)
{
    QDir().mkpath(backupsPath);
    // Older than every real backup: files this project must not delete.
    const QStringList untouchable = {
        QStringLiteral("My Book_2__1__manual.zembra"), // another project's
        QStringLiteral("My Book_old.zembra"),          // the earlier form
        QStringLiteral("My Book__2.zembra"),           // no reason
        QStringLiteral("My Book__3__Odd Name.zembra"), // not a name this program writes
    };
    for (const auto &name : untouchable)
        writeFile(backupFile(name), "x");
    QFile legacy(backupFile(QStringLiteral("My Book_old.zembra")));
    ASSERT_TRUE(legacy.open(QIODevice::ReadWrite));
    // Ten milliseconds after the epoch, so that its age alone would make it one of the first to
    // go.
    ASSERT_TRUE(legacy.setFileTime(QDateTime::fromMSecsSinceEpoch(10), QFileDevice::FileModificationTime));
    legacy.close();

    std::vector<QString> made;
    // Fills the folder exactly to the limit, one second apart, so nothing is pruned yet.
    for (int i = 0; i < ProjectBackupService::maxBackups; ++i) {
        made.push_back(service.createBackup(*project, QStringLiteral("automatic")).path);
        now += 1000;
    }
    // The three extra entries are the untouchable files of this project. They are listed but do
    // not count towards the limit, and the file of "My Book_2" is not listed at all.
    EXPECT_EQ(service.listBackups(projectPath).size(), 20u + 3u);

    // The 21st backup goes over the limit of 20, so the oldest, made at 1700000000000, is removed.
    // The limit counts all reasons together: a manual backup pushes out an automatic one.
    const auto newest = service.createBackup(*project, QStringLiteral("manual"));
    EXPECT_FALSE(QFileInfo::exists(made.front())); // the oldest of this program's backups went
    for (size_t i = 1; i < made.size(); ++i)
        EXPECT_TRUE(QFileInfo::exists(made[i]));
    for (const auto &name : untouchable)
        EXPECT_TRUE(QFileInfo::exists(backupFile(name))) << name.toStdString();

    // The safety backup of a restore removes nothing.
    now += 1000;
    // The last argument turns pruning off, so this backup may exceed the limit.
    service.createBackup(*project, QStringLiteral("before_restore"), false);
    EXPECT_TRUE(QFileInfo::exists(made[1]));
    EXPECT_TRUE(QFileInfo::exists(newest.path));
    // Nineteen automatic backups, the manual one and the safety backup make 21, plus the three
    // files that are not counted.
    EXPECT_EQ(service.listBackups(projectPath).size(), 21u + 3u);
}

TEST_F(ProjectBackupServiceTest, IntegrityCheckOfFiles)
{
    const QString sound = service.createBackup(*project, QStringLiteral("manual")).path;
    EXPECT_TRUE(service.checkBackupIntegrity(sound));

    const QString missing = dir.filePath(QStringLiteral("missing.zembra"));
    EXPECT_FALSE(service.checkBackupIntegrity(missing));
    EXPECT_FALSE(QFileInfo::exists(missing)); // nothing was opened or created

    const QString empty = dir.filePath(QStringLiteral("empty.zembra"));
    // SQLite accepts a file of zero bytes as an empty database, so its own check would not reject
    // this one.
    writeFile(empty, QByteArray());
    EXPECT_FALSE(service.checkBackupIntegrity(empty));
    // Still empty: the check did not turn the file into a new project.
    EXPECT_EQ(QFileInfo(empty).size(), 0);

    const QString garbage = dir.filePath(QStringLiteral("garbage.zembra"));
    // No SQLite header at the start, so this is not a database at all.
    writeFile(garbage, QByteArray(8192, 'z'));
    EXPECT_FALSE(service.checkBackupIntegrity(garbage));

    const QString foreign = dir.filePath(QStringLiteral("foreign.zembra"));
    {
        // A healthy SQLite file without the project tables; passing SQLite's own check is not
        // enough.
        SQLite::Database db(foreign.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE notes (body TEXT)");
    }
    EXPECT_FALSE(service.checkBackupIntegrity(foreign));

    const QString broken = dir.filePath(QStringLiteral("broken.zembra"));
    // The damage is done to a copy, so the backup checked first stays whole.
    ASSERT_TRUE(QFile::copy(sound, broken));
    breakIntegrity(broken);
    EXPECT_FALSE(service.checkBackupIntegrity(broken));

    EXPECT_FALSE(service.checkBackupIntegrity(backupsPath)); // a folder
}

TEST_F(ProjectBackupServiceTest, RestoreReplacesTheContentAndAnswersTheSafetyBackup)
{
    const ProjectBackup chosen = service.createBackup(*project, QStringLiteral("manual"));
    setProjectTitle(*project, QStringLiteral("Second"));
    // Gives the safety backup a time of its own, five seconds after the chosen one.
    now += 5000;

    // Returns the backup made of the state that is about to be replaced, not the one that was
    // restored.
    const ProjectBackup safety = service.restoreBackup(chosen.path, *project);

    EXPECT_EQ(projectTitle(*project), QStringLiteral("First")); // the same instance, reopened
    EXPECT_TRUE(project->checkIntegrity());
    EXPECT_EQ(safety.reason, QStringLiteral("before_restore"));
    EXPECT_EQ(safety.createdAt, now);
    // The safety backup holds the title from just before the restore, so the restore can itself be
    // undone.
    EXPECT_EQ(titleAt(safety.path), QStringLiteral("Second"));
    EXPECT_TRUE(QFileInfo::exists(chosen.path));
    // Nothing but the project and its backups folder is left beside it.
    EXPECT_THAT(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                testing::UnorderedElementsAre("My Book.zembra", "backups"));

    // A backup reached through a path that resolves into the folder is fine.
    const QString viaDots = backupsPath + QStringLiteral("/../backups/") + QFileInfo(safety.path).fileName();
    // Restoring the safety backup brings the replaced state back, through a path that is not in
    // its simplest form.
    service.restoreBackup(viaDots, *project);
    EXPECT_EQ(projectTitle(*project), QStringLiteral("Second"));
}

TEST_F(ProjectBackupServiceTest, ABackupOfAnOlderVersionIsUpgradedWhenCheckedAndRestores)
{
    // A backup written by an earlier release: the last table that release
    // did not have yet is taken out and the version set back.
    const QString old = service.createBackup(*project, QStringLiteral("manual")).path;
    // This number and the dropped table belong together: the upgrade from this version has to
    // create the table again. With the current version at 18, it gives 16.
    const int olderVersion = kProjectSchemaVersion - 2;
    {
        SQLite::Database raw(old.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("DROP TABLE ai_audience_reports");
        raw.exec("UPDATE project_metadata SET title = 'Old'");
        raw.exec("PRAGMA user_version = " + std::to_string(olderVersion));
    }
    // Both helpers open the file directly and read-only, so that looking at the version cannot
    // upgrade the file.
    const auto userVersion = [](const QString &path) {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        return raw.execAndGet("PRAGMA user_version").getInt();
    };
    const auto hasReports = [](const QString &path) {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        return raw.execAndGet("SELECT count(*) FROM sqlite_schema WHERE name = 'ai_audience_reports'").getInt() == 1;
    };

    // Listed like any other; the check brings the file to the current version.
    EXPECT_EQ(service.listBackups(projectPath).front().path, old);
    // The check writes to the backup: after it, the file has the current version and the missing
    // table.
    EXPECT_TRUE(service.checkBackupIntegrity(old));
    EXPECT_EQ(userVersion(old), kProjectSchemaVersion);
    EXPECT_TRUE(hasReports(old));

    // Restoring an older backup that was never checked: the restore upgrades it.
    {
        // Takes the file back to the older state, because the check above has just upgraded it.
        SQLite::Database raw(old.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("DROP TABLE ai_audience_reports");
        raw.exec("PRAGMA user_version = " + std::to_string(olderVersion));
    }
    setProjectTitle(*project, QStringLiteral("Second"));
    now += 1000;
    const ProjectBackup safety = service.restoreBackup(old, *project);
    EXPECT_EQ(projectTitle(*project), QStringLiteral("Old"));
    EXPECT_TRUE(project->checkIntegrity());
    // Closed so that the direct connections below read a file nobody else is using.
    project->close();
    EXPECT_EQ(userVersion(projectPath), kProjectSchemaVersion);
    EXPECT_TRUE(hasReports(projectPath));
    EXPECT_EQ(titleAt(safety.path), QStringLiteral("Second"));
}

TEST_F(ProjectBackupServiceTest, RestoreRefusesWhatIsNotOneOfTheProjectsSoundBackups)
{
    const ProjectBackup real = service.createBackup(*project, QStringLiteral("manual"));
    // A sound copy in the wrong place, so its location is the sole reason to refuse it.
    const QString outside = dir.filePath(QStringLiteral("elsewhere.zembra"));
    ASSERT_TRUE(QFile::copy(real.path, outside));
    // This folder's path begins with the same characters as the backups folder, so comparing path
    // beginnings without a separator would let it pass.
    QDir(dir.path()).mkdir(QStringLiteral("backups-old"));
    const QString sibling = dir.filePath(QStringLiteral("backups-old/My Book__1__manual.zembra"));
    ASSERT_TRUE(QFile::copy(real.path, sibling));
    const QString link = backupFile(QStringLiteral("My Book__2__manual.zembra"));
    // Lies inside the folder with a fitting name but leads outside; what counts is where the link
    // ends.
    ASSERT_TRUE(QFile::link(outside, link));
    const QString damaged = backupFile(QStringLiteral("My Book__3__manual.zembra"));
    writeFile(damaged, QByteArray(4096, 'z'));
    const QString othersBackup = backupFile(QStringLiteral("My Book_2__4__manual.zembra"));
    // Sound and in the right folder, so only its name shows that it belongs to "My Book_2".
    ASSERT_TRUE(QFile::copy(real.path, othersBackup));
    setProjectTitle(*project, QStringLiteral("Second"));

    // argumentError says which type is expected: ArgumentError when the path is not acceptable for
    // this project, StateError when the file is missing or damaged.
    struct Case { QString path; QString message; bool argumentError; };
    const QString notInside = QStringLiteral("Backup must be inside the project backup folder.");
    const Case cases[] = {
        {outside, notInside, true},
        {backupsPath + QStringLiteral("/../elsewhere.zembra"), notInside, true},
        {link, notInside, true},
        {backupsPath, notInside, true},
        {backupsPath + QLatin1Char('/'), notInside, true},
        {sibling, notInside, true},
        {QStringLiteral("elsewhere.zembra"), notInside, true},
        {backupFile(QStringLiteral("My Book__9__manual.zembra")), QStringLiteral("Backup file was not found."), false},
        {damaged, QStringLiteral("Selected backup is damaged."), false},
        {othersBackup, QStringLiteral("Backup belongs to another project."), true},
    };
    // Two entries, the real backup and the damaged one, as listing goes by name. The link and the
    // other project's backup are not listed.
    const auto before = service.listBackups(projectPath).size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            service.restoreBackup(c.path, *project);
            // Records a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "restored";
        } catch (const ArgumentError &error) {
            EXPECT_TRUE(c.argumentError);
            EXPECT_EQ(error.message(), c.message);
        } catch (const StateError &error) {
            EXPECT_FALSE(c.argumentError);
            EXPECT_EQ(error.message(), c.message);
        }
        // A refusal has to come before anything is changed, including the making of the safety
        // backup.
        EXPECT_EQ(projectTitle(*project), QStringLiteral("Second"));
        EXPECT_EQ(service.listBackups(projectPath).size(), before); // no safety backup was made
    }

    // The project's own sound backup restores, with its safety backup.
    service.restoreBackup(real.path, *project);
    EXPECT_EQ(projectTitle(*project), QStringLiteral("First"));
    EXPECT_EQ(service.listBackups(projectPath).size(), before + 1);
}

TEST_F(ProjectBackupServiceTest, ARestoredFileFailingItsCheckIsUndone)
{
    const ProjectBackup chosen = service.createBackup(*project, QStringLiteral("manual"));
    setProjectTitle(*project, QStringLiteral("Second"));
    now += 1000;
    // The damage is done to the copy after the chosen backup has passed its own check, so the
    // failure is found only in the restored file.
    service.setRestoreHookForTesting([](const QString &copy) { breakIntegrity(copy); });

    try {
        service.restoreBackup(chosen.path, *project);
        FAIL() << "restored";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Restored project failed its integrity check."));
    }

    // The safety backup is a second newer than the chosen one and therefore first in the list.
    const auto safety = service.listBackups(projectPath).front();
    ASSERT_EQ(safety.reason, QStringLiteral("before_restore"));
    // Closes the connection so that the bytes on disk can be compared.
    project->close();
    // After the undo the project is byte for byte the safety backup.
    EXPECT_EQ(fileBytes(projectPath), fileBytes(safety.path));
    EXPECT_EQ(titleAt(projectPath), QStringLiteral("Second"));
    // The instance was closed above and opens again for this call.
    EXPECT_TRUE(project->checkIntegrity());
}

TEST_F(ProjectBackupServiceTest, AFailureBetweenCopyAndRenameLeavesTheOldProjectWhole)
{
    const ProjectBackup chosen = service.createBackup(*project, QStringLiteral("manual"));
    setProjectTitle(*project, QStringLiteral("Second"));
    now += 1000;
    QString copy;
    qint64 copySize = 0;
    // Notes the path and size while the copy still exists, since the checks below run after it has
    // been removed.
    service.setRestoreHookForTesting([&](const QString &written) {
        copy = written;
        copySize = QFileInfo(written).size();
        // Not one of the program's own error types, to show that a foreign exception also triggers
        // the clean-up and reaches the caller unchanged.
        throw std::runtime_error("disk gone");
    });

    try {
        service.restoreBackup(chosen.path, *project);
        FAIL() << "restored";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "disk gone");
    }
    EXPECT_GT(copySize, 0); // the copy was written when the failure came
    EXPECT_FALSE(QFileInfo::exists(copy));

    project->close();
    // The project file was never replaced; its bytes still match the safety backup made at the
    // start of the restore.
    EXPECT_EQ(fileBytes(projectPath), fileBytes(service.listBackups(projectPath).front().path));
    EXPECT_TRUE(project->checkIntegrity());
    EXPECT_EQ(projectTitle(*project), QStringLiteral("Second"));
    EXPECT_THAT(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                testing::UnorderedElementsAre("My Book.zembra", "backups"));
}

// The child process of the test below: restores the backup (the second
// argument) over the project (the first) and is killed between writing the
// copy and renaming it over the project file.
[[maybe_unused]] const bool restoreKilledRegistered =
    zembra::test::registerChildRole(kRestoreKilledRole, [](const QStringList &arguments) {
        // A code of its own for wrong arguments. The test accepts neither exit code, as it expects
        // a crash.
        if (arguments.size() != 2)
            return 2;
        ProjectDatabase project(arguments[0]);
        // No clock is set here, so the safety backup gets the real time. That is later than the
        // fixture's fixed time and puts it first in the list the test reads.
        ProjectBackupService service;
        // SIGKILL cannot be caught, so no destructor or handler runs and the copy stays on disk.
        service.setRestoreHookForTesting([](const QString &) { std::raise(SIGKILL); });
        service.restoreBackup(arguments[1], project);
        return 1; // not interrupted: a normal exit, which the test refuses
    });

TEST_F(ProjectBackupServiceTest, KilledMidRestore)
{
    const ProjectBackup chosen = service.createBackup(*project, QStringLiteral("manual"));
    setProjectTitle(*project, QStringLiteral("Second"));
    // The child opens the same file, so this process lets go of it first.
    project->close();

    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this test program again with arguments that select the registered role instead of the
    // tests.
    child.start(QCoreApplication::applicationFilePath(),
                zembra::test::childRoleArguments(kRestoreKilledRole, {projectPath, chosen.path}));
    ASSERT_TRUE(child.waitForFinished(60000));
    // Tells the kill apart from a normal exit with 1 or 2; the child's output explains a failure.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

    // The child got as far as the safety backup and the copy beside the file.
    EXPECT_EQ(service.listBackups(projectPath).front().reason, QStringLiteral("before_restore"));
    ProjectDatabase reopened(projectPath);
    // The kill came before the rename, so the project is still the old file with the title
    // "Second".
    EXPECT_TRUE(reopened.checkIntegrity());
    EXPECT_EQ(projectTitle(reopened), QStringLiteral("Second"));
    // A later restore still works despite the copy the killed one left behind.
    const QStringList leftovers = QDir(dir.path()).entryList({QStringLiteral(".My Book.zembra.restore-*")},
                                                             QDir::Files | QDir::Hidden);
    // The child's copy is hidden beside the project, its name starting with a dot and ending in a
    // varying part, hence the pattern.
    ASSERT_EQ(leftovers.size(), 1);
    reopened.close();
    // Works on a closed instance, which is open on the restored file afterwards.
    service.restoreBackup(chosen.path, reopened);
    EXPECT_EQ(projectTitle(reopened), QStringLiteral("First"));
    const QString leftover = dir.filePath(leftovers.front());
    EXPECT_TRUE(QFileInfo::exists(leftover)); // too recent to be called stale

    // Once it is old, the next backup clears it away.
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Two hours back from the real time, because the fixture's clock plays no part in judging
        // how old a leftover is.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-2 * 60 * 60),
                                     QFileDevice::FileModificationTime));
    }
    service.createBackup(reopened, QStringLiteral("manual"));
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

TEST_F(ProjectBackupServiceTest, RemovesWhatACrashLeftOnlyOnceItIsOldAndOnlyOfThisProject)
{
    QDir().mkpath(backupsPath);
    const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-2 * 60 * 60);
    const QString restoreCopy = dir.filePath(QStringLiteral(".My Book.zembra.restore-AbC123"));
    // old says whether the file is dated back two hours, removed whether the next backup should
    // delete it. The cases cover both kinds of leftover: partial backups in the backups folder and
    // restore copies beside the project.
    const struct
    {
        QString path;
        bool old;
        bool removed;
    } cases[] = {
        {backupFile(QStringLiteral("My Book__5__manual.zembra.partial")), true, true},
        {restoreCopy, true, true},
        {backupFile(QStringLiteral("My Book__6__manual.zembra.partial")), false, false}, // may be in progress
        {dir.filePath(QStringLiteral(".My Book.zembra.restore-XyZ789")), false, false},
        {backupFile(QStringLiteral("Other__5__manual.zembra.partial")), true, false},
        {dir.filePath(QStringLiteral(".Other.zembra.restore-AbC123")), true, false},
        {backupFile(QStringLiteral("My Book__5__manual.zembra.partial.txt")), true, false},
    };
    for (const auto &c : cases) {
        writeFile(c.path, "x");
        if (c.old) {
            QFile file(c.path);
            // Opened again to change its time alone; nothing is written, so closing the file does
            // not renew it.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
    }

    service.createBackup(*project, QStringLiteral("manual"));
    // Exactly one of the two must hold: the file exists, or it was meant to be removed.
    for (const auto &c : cases)
        EXPECT_NE(QFileInfo::exists(c.path), c.removed) << c.path.toStdString();
}
