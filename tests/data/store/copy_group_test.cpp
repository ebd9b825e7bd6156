// Every copy of a book in a folder that gives its files its own group (the
// set-group-ID bit, as a folder shared by a group of users has) belongs to
// the book's owner and group, never to the folder's group, from the moment
// it is made: a book only its owner's group may read stays so in its
// backups, its restore, the book written back after a delete and its
// temporary file, a snapshot and a recovery copy. Where this user may not
// give the book's group, the copy has no group bits. The tests run as the
// superuser; "another user" is a child process that gives up those rights.
#include "data/library/project_backup_service.h"
#include "data/store/project_database.h"
#include "support/child_role.h"
#include "support/other_user.h"
#include "support/role_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <iostream>
#include <map>
#include <string>

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zembra;
using namespace zembra::test;

namespace {

// Groups given by number: a group need not be named to own a file.
constexpr gid_t kFolderGroup = 60001;
constexpr gid_t kBookGroup = 60002;
constexpr mode_t kBookMode = 0640;

const QString kCopyRole = QStringLiteral("copy-in-a-group-folder");
const QString kUnmappedRole = QStringLiteral("copy-where-groups-are-unmapped");

// Who may use a file, as "<owner>:<group> <bits>" in decimal and octal.
std::string accessOf(const QString &path)
{
    struct stat file = {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return "missing";
    char bits[8];
    std::snprintf(bits, sizeof bits, "%o", unsigned(file.st_mode & 0777));
    return std::to_string(file.st_uid) + ":" + std::to_string(file.st_gid) + " " + bits;
}

std::string accessOf(uid_t owner, gid_t group, mode_t mode)
{
    char bits[8];
    std::snprintf(bits, sizeof bits, "%o", unsigned(mode & 0777));
    return std::to_string(owner) + ":" + std::to_string(group) + " " + bits;
}

// The access of the files whose names end so in the folder, each as first
// seen while the connection runs statements: what a copy is while SQLite
// writes it, before anything could change it afterwards.
class AccessWhileWriting
{
public:
    // Watches until the connection goes (a write-back replaces it) or
    // stop() is called.
    AccessWhileWriting(sqlite3 *connection, QString folder, QString suffix)
        : _folder(std::move(folder)), _suffix(std::move(suffix))
    {
        sqlite3_progress_handler(connection, 50, &AccessWhileWriting::look, this);
    }
    static void stop(sqlite3 *connection) { sqlite3_progress_handler(connection, 0, nullptr, nullptr); }

    const std::map<QString, std::string> &seen() const { return _seen; }

private:
    static int look(void *self)
    {
        auto *watch = static_cast<AccessWhileWriting *>(self);
        const QFileInfoList entries = QDir(watch->_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            if (entry.fileName().endsWith(watch->_suffix) && !watch->_seen.count(entry.fileName()))
                watch->_seen[entry.fileName()] = accessOf(entry.filePath());
        }
        return 0;
    }

    QString _folder;
    QString _suffix;
    std::map<QString, std::string> _seen;
};

// Makes a one-chapter book at path.
void makeBook(const QString &path)
{
    ProjectDatabase writer(path);
    writer.initializeProject(QStringLiteral("Novel"));
    const qint64 chapter = writer.createNode(QStringLiteral("One"), BookNodeType::chapter);
    writer.createVersion(QStringLiteral("Saved words."), QStringLiteral("Draft 1"), chapter);
}

// As the user, in the book's folder: a snapshot, the book written back
// after a delete, and a copy it goes on in; says the access of each as
// "snapshot A written-back A continued A", each A "<group> <bits>" where the
// group is "book", "folder" or its number. Arguments: the user's id, the book.
[[maybe_unused]] const bool copyRegistered = registerChildRole(kCopyRole, [](const QStringList &arguments) {
    if (arguments.size() != 2)
        return 2;
    const QString path = arguments[1];
    struct stat book = {};
    struct stat folder = {};
    if (::stat(QFile::encodeName(path).constData(), &book) != 0
        || ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0)
        return 4;
    if (!becomeUser(uid_t(arguments[0].toUInt())))
        return 3;
    const auto access = [&](const QString &copy) {
        struct stat file = {};
        if (::stat(QFile::encodeName(copy).constData(), &file) != 0)
            return std::string("missing");
        const std::string group = file.st_gid == book.st_gid     ? "book"
                                  : file.st_gid == folder.st_gid ? "folder"
                                                                 : std::to_string(file.st_gid);
        char bits[8];
        std::snprintf(bits, sizeof bits, "%o", unsigned(file.st_mode & 0777));
        return group + " " + bits;
    };
    const QDir dir = QFileInfo(path).dir();
    try {
        ProjectDatabase opened(path);
        opened.claimFile();
        opened.followFile();
        opened.getMetadata();
        const QString snapshot = dir.filePath(QStringLiteral("snapshot.zembra"));
        opened.createSnapshot(snapshot);
        QFile::remove(path);
        opened.getMetadata();
        const std::string writtenBack = access(path);
        const QString continued = dir.filePath(QStringLiteral("continued.zembra"));
        opened.continueInCopy(continued);
        std::cout << "snapshot " << access(snapshot) << " written-back " << writtenBack << " continued "
                  << access(continued) << std::endl;
        return 0;
    } catch (const std::exception &error) {
        std::cout << "failed " << error.what() << std::endl;
        return 1;
    }
});

// A snapshot, the book written back after a delete and a copy it goes on
// in, made in a user namespace that maps no group (as a sandbox that maps
// the user's own ids alone shows every other group): no group may be given
// there. Says "snapshot B written-back B continued B", each B the bits of
// the copy, or "failed" and why. Argument: the book.
[[maybe_unused]] const bool unmappedRegistered = registerChildRole(kUnmappedRole, [](const QStringList &arguments) {
    if (arguments.size() != 1)
        return 2;
    const QString path = arguments[0];
    // A process must be alone in its threads to enter a user namespace.
    const pid_t child = ::fork();
    if (child < 0)
        return 3;
    if (child > 0) {
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return 3;
        return WEXITSTATUS(status);
    }
    const auto answer = [](const std::string &line, int code) {
        std::cout << line << std::endl;
        ::_exit(code);
    };
    if (::unshare(CLONE_NEWUSER) != 0)
        answer("no user namespace", 0);
    const auto bits = [](const QString &copy) {
        struct stat file = {};
        if (::stat(QFile::encodeName(copy).constData(), &file) != 0)
            return std::string("missing");
        char text[8];
        std::snprintf(text, sizeof text, "%o", unsigned(file.st_mode & 0777));
        return std::string(text);
    };
    const QDir dir = QFileInfo(path).dir();
    try {
        ProjectDatabase opened(path);
        opened.followFile();
        opened.getMetadata();
        const QString snapshot = dir.filePath(QStringLiteral("snapshot.zembra"));
        opened.createSnapshot(snapshot);
        QFile::remove(path);
        opened.getMetadata();
        const std::string writtenBack = bits(path);
        const QString continued = dir.filePath(QStringLiteral("continued.zembra"));
        opened.continueInCopy(continued);
        answer("snapshot " + bits(snapshot) + " written-back " + writtenBack + " continued " + bits(continued), 0);
    } catch (const std::exception &error) {
        answer(std::string("failed ") + error.what(), 1);
    }
    return 1;
});

class CopyGroup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "gives files to other users and groups, which only the superuser may";
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(folder));
        path = QDir(folder).filePath(QStringLiteral("novel.zembra"));
    }

    // The folder a group shares: its files get its group.
    void shareFolder(uid_t owner)
    {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), owner, kFolderGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
    }

    void giveBook(uid_t owner, gid_t group)
    {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), kBookMode), 0);
    }

    QTemporaryDir dir;
    QString folder;
    QString path;
};

TEST_F(CopyGroup, EveryCopyTheSuperuserMakesOfAnotherUsersBookIsThatUsersWithTheBooksGroup)
{
    shareFolder(0);
    makeBook(path);
    giveBook(otherUserId, kBookGroup);
    const std::string expected = accessOf(otherUserId, kBookGroup, kBookMode);
    ASSERT_EQ(accessOf(path), expected);
    const auto book = std::make_unique<ProjectDatabase>(path);
    book->claimFile();
    book->followFile();
    book->getMetadata();

    // A snapshot, while written and once written.
    const QString snapshot = QDir(folder).filePath(QStringLiteral("snapshot.zembra"));
    {
        AccessWhileWriting watch(book->database().getHandle(), folder, QStringLiteral("snapshot.zembra"));
        book->createSnapshot(snapshot);
        AccessWhileWriting::stop(book->database().getHandle());
        ASSERT_EQ(watch.seen().size(), 1u);
        EXPECT_EQ(watch.seen().begin()->second, expected) << "the snapshot while it was written";
    }
    EXPECT_EQ(accessOf(snapshot), expected) << "the snapshot";

    // A backup, and the copy a restore from it puts in the book's place.
    ProjectBackupService service;
    const ProjectBackup backup = service.createBackup(*book, QStringLiteral("manual"));
    EXPECT_EQ(accessOf(backup.path), expected) << "the backup";
    std::string restoreCopy;
    service.setRestoreHookForTesting([&restoreCopy](const QString &copy) { restoreCopy = accessOf(copy); });
    const ProjectBackup safety = service.restoreBackup(backup.path, *book);
    EXPECT_EQ(restoreCopy, expected) << "the restore's copy before it took the book's place";
    EXPECT_EQ(accessOf(path), expected) << "the restored book";
    EXPECT_EQ(accessOf(safety.path), expected) << "the backup made before the restore";

    // The book written back after a delete, and its temporary file.
    {
        AccessWhileWriting watch(book->database().getHandle(), folder, QStringLiteral(".zembra-new"));
        ASSERT_TRUE(QFile::remove(path));
        book->getMetadata();
        ASSERT_EQ(watch.seen().size(), 1u);
        EXPECT_EQ(watch.seen().begin()->second, expected) << "the temporary file while it was written";
    }
    EXPECT_EQ(accessOf(path), expected) << "the book written back";

    // A recovery copy the window goes on in.
    const QString copy = QDir(folder).filePath(QStringLiteral("novel (recovered).zembra"));
    book->continueInCopy(copy);
    EXPECT_EQ(accessOf(copy), expected) << "the recovery copy";
}

TEST_F(CopyGroup, AUserGivesItsCopiesTheBooksGroupOrNoGroupBitsWhereItMayNot)
{
    const struct
    {
        const char *name;
        gid_t bookGroup;
        std::string answer;
    } cases[] = {
        // The user's own group, which the folder would have replaced.
        {"the user's own group", gid_t(otherUserId), "snapshot book 640 written-back book 640 continued book 640"},
        // A group the user is not in: the copies get the folder's group and
        // none of its members may read them.
        {"a group the user is not in", kBookGroup,
         "snapshot folder 600 written-back folder 600 continued folder 600"},
    };
    // The user may reach the folder, which is theirs.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    shareFolder(otherUserId);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(folder).filePath(name));
        makeBook(path);
        giveBook(otherUserId, c.bookGroup);
        RoleProcess copier(kCopyRole, {QString::number(otherUserId), path});
        const std::optional<QByteArray> line = copier.firstLine();
        EXPECT_EQ(line.value_or(QByteArray("<no answer>")).toStdString(), c.answer);
        EXPECT_EQ(copier.finishOn(""), 0);
    }
}

TEST_F(CopyGroup, WhereTheBooksGroupCannotBeGivenAtAllTheCopiesAreMadeWithoutGroupBits)
{
    // The book's group, seen from a user namespace that maps no group, is
    // one that cannot be given (EINVAL rather than EPERM), and cannot be
    // told from the group a new file gets: every group shows as the same
    // number there.
    makeBook(path);
    giveBook(0, kBookGroup);
    RoleProcess copier(kUnmappedRole, {path});
    const std::optional<QByteArray> line = copier.firstLine();
    ASSERT_TRUE(line);
    if (*line == "no user namespace")
        GTEST_SKIP() << "this system makes no user namespace";
    EXPECT_EQ(line->toStdString(), "snapshot 600 written-back 600 continued 600");
    EXPECT_EQ(copier.finishOn(""), 0);
    // None of the copies went to the book's group, nor gives its own group
    // what the book did not give it.
    for (const char *name : {"snapshot.zembra", "novel.zembra", "continued.zembra"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(accessOf(QDir(folder).filePath(QString::fromLatin1(name))), accessOf(0, ::getegid(), 0600));
    }
}

} // namespace
