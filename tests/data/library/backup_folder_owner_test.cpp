// The backups folder beside a book in a folder other users may write: it is
// used only when it is a real folder of the user (or of the book's owner),
// made private to the user when the program makes it, and every backup and
// every restore has the book's permission bits from the start. "Another
// user" is a file given to another uid: the tests run as root.
#include "data/library/project_backup_service.h"
#include "data/store/project_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace zembra;

namespace {

constexpr uid_t kOtherUser = 65534;

unsigned permissionsOf(const QString &path)
{
    struct stat file = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0) << path.toStdString();
    return unsigned(file.st_mode) & 0777;
}

std::string namesIn(const QString &folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(u' ')
        .toStdString();
}

class BackupFolderOwner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("shared")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("theirs")));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("shared"))).constData(), 01777), 0);
        path = dir.filePath(QStringLiteral("shared/novel.zembra"));
        backups = dir.filePath(QStringLiteral("shared/backups"));
        theirs = dir.filePath(QStringLiteral("theirs"));
        book = std::make_unique<ProjectDatabase>(path);
        book->initializeProject(QStringLiteral("Novel"));
        // The other user's folder holds more than the backups kept of a
        // book, named like this book's: none may be pruned.
        for (int i = 0; i < ProjectBackupService::maxBackups + 3; ++i) {
            QFile file(QDir(theirs).filePath(QStringLiteral("novel__%1__automatic.zembra").arg(1000 + i)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("theirs");
        }
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kOtherUser, kOtherUser), 0);
    }

    QTemporaryDir dir;
    QString path;
    QString backups;
    QString theirs;
    std::unique_ptr<ProjectDatabase> book;
    ProjectBackupService service;
};

TEST_F(BackupFolderOwner, ABackupsFolderThatIsNotTheUsersGetsNoBackupAndIsNeitherListedNorPruned)
{
    const struct
    {
        const char *name;
        std::function<void()> plant;
        QString watched; // where nothing may be written or removed
    } cases[] = {
        {"a link to another user's folder",
         [&] {
             ASSERT_EQ(::symlink(QFile::encodeName(theirs).constData(), QFile::encodeName(backups).constData()), 0);
         },
         theirs},
        {"a folder of another user",
         [&] {
             ASSERT_TRUE(QDir().mkdir(backups));
             ASSERT_EQ(::chown(QFile::encodeName(backups).constData(), kOtherUser, kOtherUser), 0);
         },
         backups},
        {"a file", [&] { QFile(backups).open(QIODevice::WriteOnly); }, dir.filePath(QStringLiteral("shared"))},
    };
    for (const auto &planted : cases) {
        SCOPED_TRACE(planted.name);
        planted.plant();
        const std::string before = namesIn(planted.watched);

        try {
            service.createBackup(*book, QStringLiteral("opened"));
            ADD_FAILURE() << "a backup was written";
        } catch (const BackupFolderRefusedException &refused) {
            EXPECT_EQ(refused.folder(), backups);
            EXPECT_TRUE(refused.message().contains(backups)) << refused.message().toStdString();
        }
        EXPECT_EQ(namesIn(planted.watched), before);
        EXPECT_EQ(QDir(theirs).entryList(QDir::Files).size(), ProjectBackupService::maxBackups + 3);
        EXPECT_TRUE(service.listBackups(path).empty());
        const QString offered = QDir(backups).filePath(QStringLiteral("novel__1000__automatic.zembra"));
        EXPECT_THROW(service.restoreBackup(offered, *book), ZembraError);

        if (!QFile::remove(backups))
            QDir().rmdir(backups);
    }
}

TEST_F(BackupFolderOwner, TheBackupsFolderIsPrivateAndEachBackupAndRestoreHasTheBooksPermissionsFromTheStart)
{
    const struct
    {
        unsigned book;
        mode_t umask;
    } cases[] = {{0600, 022}, {0640, 022}, {0640, 077}};
    const mode_t previousUmask = ::umask(022);
    for (const auto &mode : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "book " << mode.book << ", umask " << mode.umask);
        ::umask(mode.umask);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode.book)), 0);

        const ProjectBackup backup = service.createBackup(*book, QStringLiteral("manual"));
        EXPECT_EQ(permissionsOf(backups), 0700u);
        EXPECT_EQ(permissionsOf(backup.path), mode.book);

        // The copy that replaces the book, while it is still beside it.
        unsigned copyMode = 0;
        service.setRestoreHookForTesting([&copyMode](const QString &copy) { copyMode = permissionsOf(copy); });
        const ProjectBackup safety = service.restoreBackup(backup.path, *book);
        service.setRestoreHookForTesting({});
        EXPECT_EQ(copyMode, mode.book);
        EXPECT_EQ(permissionsOf(path), mode.book);
        EXPECT_EQ(permissionsOf(safety.path), mode.book);
        ASSERT_TRUE(QDir(backups).removeRecursively());
    }
    ::umask(previousUmask);
}

TEST_F(BackupFolderOwner, AFolderTheUserMadeEarlierIsUsedAsItIs)
{
    ASSERT_TRUE(QDir().mkdir(backups));
    ASSERT_EQ(::chmod(QFile::encodeName(backups).constData(), 0755), 0);
    const ProjectBackup backup = service.createBackup(*book, QStringLiteral("manual"));
    EXPECT_EQ(permissionsOf(backups), 0755u);
    ASSERT_EQ(service.listBackups(path).size(), 1u);
    EXPECT_EQ(service.listBackups(path).front().path, backup.path);
}

} // namespace
