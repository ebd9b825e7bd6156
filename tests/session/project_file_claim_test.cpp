// One writer per book: an opening for a window claims the book with a lock on
// the book file itself, and another program is refused while a program holds
// it, under any name of the file. The claim file beside the book only says
// whose the claim is. Other programs are child processes of this test
// program.
#include "data/library/library_database.h"
#include "data/library/project_backup_service.h"
#include "data/store/project_database.h"
#include "data/store/project_file_claim.h"
#include "features/workspace/lifecycle_fixture.h"
#include "session/project_lifecycle_service.h"
#include "support/child_role.h"
#include "support/expect_error.h"
#include "support/role_process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <gmock/gmock.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zembra;
using namespace zembra::test;
using ::testing::IsEmpty;
using zembra::testing::expectError;

namespace {

const QString kHolderRole = QStringLiteral("book-claim-holder");
const QString kReadOnlyRole = QStringLiteral("book-in-read-only-folder");

// Another program with the book open: it opens the book as a window does,
// says "claimed", and closes it once a line arrives on its input.
// Arguments: the book and a library folder of its own.
[[maybe_unused]] const bool holderRegistered = registerChildRole(kHolderRole, [](const QStringList &arguments) {
    if (arguments.size() != 2)
        return 2;
    setDatabaseFolderOverride(arguments[1]);
    LibraryDatabase library;
    ProjectLifecycleService service(library);
    try {
        auto book = service.openProject(arguments[0]);
        std::cout << "claimed" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        book->close();
        return 0;
    } catch (const std::exception &error) {
        std::cout << "refused: " << error.what() << std::endl;
        return 1;
    }
});

// Opens the book in a folder where this program may not write (the superuser
// writes everywhere, so it gives up its rights first) and prints its title.
// Arguments: the book and a library folder this program may write.
[[maybe_unused]] const bool readOnlyRegistered = registerChildRole(kReadOnlyRole, [](const QStringList &arguments) {
    if (arguments.size() != 2)
        return 2;
    if (::geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            return 3;
    }
    if (QFile(ProjectFileClaim::lockFilePath(arguments[0])).open(QIODevice::WriteOnly))
        return 4; // the folder is writable after all
    setDatabaseFolderOverride(arguments[1]);
    LibraryDatabase library;
    ProjectLifecycleService service(library);
    try {
        auto book = service.openProject(arguments[0]);
        const auto metadata = book->getMetadata();
        std::cout << "opened " << (metadata ? metadata->title.toStdString() : std::string()) << std::endl;
        return 0;
    } catch (const std::exception &error) {
        std::cout << "refused: " << error.what() << std::endl;
        return 1;
    }
});

// The holder role in a process of its own.
class OtherProgram : public RoleProcess
{
public:
    OtherProgram(const QString &book, const QString &libraryFolder) : RoleProcess(kHolderRole, {book, libraryFolder}) {}

    // Waits (bounded) for its first line: "claimed", or why it was refused.
    QString firstLine()
    {
        const std::optional<QByteArray> line = RoleProcess::firstLine();
        return line ? QString::fromUtf8(*line) : QStringLiteral("<no answer>");
    }
    // Closes the book and ends; answers its exit code.
    int closeBook() { return finishOn("close\n"); }
};

class ProjectFileClaimTest : public ::testing::Test
{
protected:
    LifecycleFolders folders;
    LibraryDatabase library;
    ProjectLifecycleService service{library};

    void SetUp() override
    {
        book = QFileInfo(folders.pathOf(QStringLiteral("Novel.zembra"))).absoluteFilePath();
        {
            ProjectDatabase db(book);
            db.initializeProject(QStringLiteral("Novel"), QStringLiteral("en"));
            const qint64 chapter = db.createNode(QStringLiteral("One"), BookNodeType::chapter);
            db.createVersion(QStringLiteral("It begins."), QStringLiteral("Draft 1"), chapter);
        }
        book = QFileInfo(book).canonicalFilePath();
        lockFile = ProjectFileClaim::lockFilePath(book);
        QDir(folders.root()).mkpath(QStringLiteral("other-library"));
    }

    QString otherLibrary() const { return folders.pathOf(QStringLiteral("other-library")); }

    // The process id the claim file names (0 when it cannot be read).
    qint64 claimPid(const QString &claimFile = {}) const
    {
        const auto holder = ProjectFileClaim::readClaimFile(claimFile.isEmpty() ? lockFile : claimFile);
        return holder ? holder->pid : 0;
    }

    // The refusal of opening the path here; none when it opened.
    std::optional<ProjectClaimDetails> refusalOf(const QString &path)
    {
        try {
            service.openProject(path)->close();
            return std::nullopt;
        } catch (const ProjectFileClaimedException &error) {
            return error.details();
        }
    }

    QString book;
    QString lockFile;
};

TEST_F(ProjectFileClaimTest, ABookOpenInAnotherProgramIsRefusedUntouchedUntilThatProgramClosesIt)
{
    OtherProgram other(book, otherLibrary());
    ASSERT_EQ(other.firstLine(), QStringLiteral("claimed"));
    EXPECT_EQ(claimPid(), other.pid());

    const QByteArray before = fileBytes(book);
    const QByteArray claim = fileBytes(lockFile);
    const std::optional<ProjectClaimDetails> refused = refusalOf(book);
    ASSERT_TRUE(refused) << "opened a book another program has open";
    EXPECT_EQ(refused->refusal, ProjectClaimRefusal::live);
    EXPECT_EQ(refused->place, ProjectClaimPlace::thisSession);
    EXPECT_EQ(fileBytes(book), before);
    EXPECT_EQ(fileBytes(lockFile), claim) << "the refused opening changed the other program's claim";
    EXPECT_THAT(library.listProjects(), IsEmpty());

    // Closing the book there lets go of the claim, and it opens here.
    EXPECT_EQ(other.closeBook(), 0);
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    auto db = service.openProject(book);
    EXPECT_EQ(db->getMetadata()->title, QStringLiteral("Novel"));
    EXPECT_EQ(claimPid(), QCoreApplication::applicationPid());
}

TEST_F(ProjectFileClaimTest, TheClaimOfAKilledProgramIsTakenOver)
{
    {
        OtherProgram other(book, otherLibrary());
        ASSERT_EQ(other.firstLine(), QStringLiteral("claimed"));
        other.killHard();
    }
    ASSERT_TRUE(QFileInfo::exists(lockFile)) << "a killed program leaves its claim file behind";

    auto db = service.openProject(book);
    EXPECT_EQ(db->getMetadata()->title, QStringLiteral("Novel"));
    EXPECT_EQ(claimPid(), QCoreApplication::applicationPid());
    // And this program's claim holds against the next one.
    OtherProgram next(book, otherLibrary());
    EXPECT_EQ(next.firstLine(), QStringLiteral("refused: This book is open in another Zembra."));
}

TEST_F(ProjectFileClaimTest, AClaimFileNoProgramHoldsIsTakenOverAtOnceWhateverItHolds)
{
    // Whatever lies beside the book under the claim file's name, with no
    // program holding the book's lock: another program opens the book at
    // once (its answer is waited for with a bound, so a program stuck on
    // the file fails here) and writes its own claim file where it can.
    const QByteArray thisMachine = QSysInfo::machineUniqueId();
    const QByteArray live = QByteArray::number(::getppid() > 1 ? ::getppid() : 1);
    struct Case
    {
        const char *name;
        std::function<void()> make;
        bool replaced; // the claim file is then the other program's
    };
    const std::vector<Case> cases = {
        {"empty (a power cut)", [&] { writeBytes(lockFile, {}); }, true},
        {"other bytes", [&] { writeBytes(lockFile, QByteArray("\0\xff\x1b[2J<b>x</b>\n\n", 16)); }, true},
        {"a directory", [&] { ASSERT_TRUE(QDir().mkdir(lockFile)); }, false},
        {"a dangling link", [&] { ASSERT_EQ(::symlink("gone-away", QFile::encodeName(lockFile).constData()), 0); },
         true},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lockFile).constData(), 0600), 0); }, true},
        {"a link to /dev/zero",
         [&] { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(lockFile).constData()), 0); }, true},
        {"a big sparse file",
         [&] {
             QFile file(lockFile);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(qint64(1) << 30));
         },
         true},
        {"this computer, a running program's process id",
         [&] {
             writeBytes(lockFile, claimFileText({{"pid", live},
                                                 {"uid", QByteArray::number(::getuid())},
                                                 {"host", QSysInfo::machineHostName().toUtf8()},
                                                 {"machine", thisMachine},
                                                 {"boot", QSysInfo::bootUniqueId()}}));
         },
         true},
        {"this computer, in the form of earlier releases",
         [&] { writeBytes(lockFile, live + "\nZembra\n" + QSysInfo::machineHostName().toUtf8() + "\n" + thisMachine + "\n"); },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        {
            OtherProgram other(book, otherLibrary());
            ASSERT_EQ(other.firstLine(), QStringLiteral("claimed"));
            if (c.replaced) {
                EXPECT_EQ(claimPid(), other.pid());
            }
            EXPECT_EQ(other.closeBook(), 0);
        }
        if (QFileInfo(lockFile).isDir())
            QDir().rmdir(lockFile);
        else
            QFile::remove(lockFile);
    }
}

TEST_F(ProjectFileClaimTest, ALiveClaimSaysWhereTheBookIsOpenOnlyWhenItCanWithNamesCleaned)
{
    OtherProgram other(book, otherLibrary());
    ASSERT_EQ(other.firstLine(), QStringLiteral("claimed"));
    const uid_t self = ::getuid();
    const QByteArray uid = QByteArray::number(self);
    const QByteArray pid = QByteArray::number(other.pid());
    const QByteArray machine = QSysInfo::machineUniqueId();
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // A name written to look like markup, with control characters, a mark
    // that turns text right to left and far too long.
    const QByteArray hostile = "<font size=6 color=red>big</font><img src=x>\x1b[31m\xe2\x80\xae" + QByteArray(200, 'x');
    struct Case
    {
        const char *name;
        QByteArray claim;
        uid_t owner; // of the claim file
        ProjectClaimPlace place;
        QString computer;
        QString user;
    };
    const Case cases[] = {
        {"another user",
         claimFileText({{"pid", pid}, {"uid", QByteArray::number(self + 1)}, {"user", "mara"}, {"host", host},
                        {"machine", machine}}),
         self + 1, ProjectClaimPlace::otherUser, QString::fromUtf8(host), QStringLiteral("mara")},
        {"another session of this user",
         claimFileText({{"pid", pid}, {"uid", uid}, {"host", host}, {"machine", machine},
                        {"session", "0123456789abcdef"}}),
         self, ProjectClaimPlace::otherSession, QString::fromUtf8(host), QString()},
        {"another computer whose lock reaches here",
         claimFileText({{"uid", uid}, {"host", "writers-laptop"}, {"machine", "0123456789abcdef0123456789abcdef"}}),
         self, ProjectClaimPlace::otherComputer, QStringLiteral("writers-laptop"), QString()},
        {"a hostile name",
         claimFileText({{"uid", uid}, {"host", hostile}, {"machine", "0123456789abcdef0123456789abcdef"}}), self,
         ProjectClaimPlace::otherComputer,
         QStringLiteral("<font size=6 color=red>big</font><img src=x>[31m") + QString(64 - 48, u'x') + QChar(0x2026),
         QString()},
        // What cannot say who holds the lock says nothing: a file the
        // holder could not replace names a program that is gone.
        {"unreadable", QByteArray(), self, ProjectClaimPlace::unknown, QString(), QString()},
        {"owned by another user than it names",
         claimFileText({{"pid", pid}, {"uid", QByteArray::number(self + 1)}, {"user", "mara"}, {"host", host},
                        {"machine", machine}}),
         self, ProjectClaimPlace::unknown, QString(), QString()},
        {"of a program that has ended",
         claimFileText({{"pid", QByteArray::number(ended)}, {"uid", uid}, {"host", host}, {"machine", machine},
                        {"session", "0123456789abcdef"}}),
         self, ProjectClaimPlace::unknown, QString(), QString()},
        {"of an earlier boot",
         claimFileText({{"pid", pid}, {"uid", uid}, {"host", host}, {"machine", machine},
                        {"boot", "00000000-0000-0000-0000-000000000000"}}),
         self, ProjectClaimPlace::unknown, QString(), QString()},
        {"of this program, which holds no claim on the book",
         claimFileText({{"pid", QByteArray::number(QCoreApplication::applicationPid())}, {"uid", uid},
                        {"host", host}, {"machine", machine}, {"session", "0123456789abcdef"}}),
         self, ProjectClaimPlace::unknown, QString(), QString()},
        {"without a user, as earlier releases wrote it",
         pid + "\nZembra\n" + host + "\n" + machine + "\n", self, ProjectClaimPlace::unknown, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(lockFile, c.claim);
        ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), c.owner, gid_t(-1)), 0);
        const std::optional<ProjectClaimDetails> refused = refusalOf(book);
        ASSERT_TRUE(refused) << "opened a book another program holds";
        EXPECT_EQ(refused->refusal, ProjectClaimRefusal::live);
        EXPECT_EQ(refused->place, c.place);
        EXPECT_EQ(refused->computer, c.computer);
        EXPECT_EQ(refused->user, c.user);
        EXPECT_EQ(fileBytes(lockFile), c.claim);
        ASSERT_TRUE(QFile::remove(lockFile));
    }
    EXPECT_EQ(other.closeBook(), 0);
}

TEST_F(ProjectFileClaimTest, AClaimOfAnotherComputerIsUnprovenUntilTheUserTakesItOver)
{
    // Its program's lock cannot be seen from here (a synced folder): whether
    // it still runs is unknown, however old the claim. A claim file without a
    // machine id (as earlier releases wrote it) is judged by the host name.
    const QDateTime since(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
    struct Case
    {
        const char *name;
        QByteArray claim;
        QDateTime since; // invalid: the file's time
    };
    const Case cases[] = {
        {"another machine id",
         claimFileText({{"pid", QByteArray::number(QCoreApplication::applicationPid())},
                        {"host", "writers-laptop"},
                        {"machine", "0123456789abcdef0123456789abcdef"},
                        {"since", since.toString(Qt::ISODate).toLatin1()}}),
         since},
        {"earlier releases' form without a machine id",
         QByteArray::number(QCoreApplication::applicationPid()) + "\nZembra\nwriters-laptop\n", QDateTime()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(lockFile, c.claim);
        const std::optional<ProjectClaimDetails> refused = refusalOf(book);
        ASSERT_TRUE(refused) << "opened a book another computer may have open";
        EXPECT_EQ(refused->refusal, ProjectClaimRefusal::unproven);
        EXPECT_EQ(refused->place, ProjectClaimPlace::otherComputer);
        EXPECT_EQ(refused->computer, QStringLiteral("writers-laptop"));
        EXPECT_EQ(refused->claimFileName, QStringLiteral(".Novel.zembra.lock"));
        EXPECT_TRUE(refused->since.isValid());
        if (c.since.isValid()) {
            EXPECT_EQ(refused->since, c.since);
        }
        EXPECT_EQ(fileBytes(lockFile), c.claim);
        EXPECT_THAT(library.listProjects(), IsEmpty());
    }

    // Told to, the opening takes the claim over and writes its own.
    auto db = service.openProject(book, UnprovenClaim::takeOver);
    EXPECT_EQ(db->getMetadata()->title, QStringLiteral("Novel"));
    EXPECT_EQ(claimPid(), QCoreApplication::applicationPid());
    OtherProgram next(book, otherLibrary());
    EXPECT_EQ(next.firstLine(), QStringLiteral("refused: This book is open in another Zembra."));
}

TEST_F(ProjectFileClaimTest, ASecondNameOfTheOpenBookIsRefusedAsTheFirstIs)
{
    OtherProgram other(book, otherLibrary());
    ASSERT_EQ(other.firstLine(), QStringLiteral("claimed"));

    // A hard link: the same file under another name.
    const QString link = folders.pathOf(QStringLiteral("Other.zembra"));
    ASSERT_EQ(::link(QFile::encodeName(book).constData(), QFile::encodeName(link).constData()), 0);
    std::optional<ProjectClaimDetails> refused = refusalOf(link);
    ASSERT_TRUE(refused) << "a hard link to the open book was opened as another book";
    EXPECT_EQ(refused->refusal, ProjectClaimRefusal::live);
    ASSERT_TRUE(QFile::remove(link));

    // The book renamed while open there.
    const QString renamed = folders.pathOf(QStringLiteral("Renamed.zembra"));
    ASSERT_TRUE(QFile::rename(book, renamed));
    refused = refusalOf(renamed);
    ASSERT_TRUE(refused) << "the renamed open book was opened as another book";
    EXPECT_EQ(refused->refusal, ProjectClaimRefusal::live);
    EXPECT_THAT(library.listProjects(), IsEmpty());
    EXPECT_EQ(other.closeBook(), 0);
}

TEST_F(ProjectFileClaimTest, AClaimFollowsItsBookToANewName)
{
    ProjectFileClaim claim = ProjectFileClaim::take(book);
    ASSERT_TRUE(claim.holds());
    ASSERT_EQ(claimPid(), QCoreApplication::applicationPid());

    const QString renamed = folders.pathOf(QStringLiteral("Renamed.zembra"));
    const QString renamedClaim = ProjectFileClaim::lockFilePath(renamed);
    ASSERT_TRUE(QFile::rename(book, renamed));
    claim.followRename(renamed);
    EXPECT_FALSE(QFileInfo::exists(lockFile));
    EXPECT_EQ(claimPid(renamedClaim), QCoreApplication::applicationPid());
    EXPECT_TRUE(claim.isOn(renamed));

    // Without a claim file to move, one is written beside the new name.
    const QString again = folders.pathOf(QStringLiteral("Again.zembra"));
    ASSERT_TRUE(QFile::rename(renamed, again));
    ASSERT_TRUE(QFile::remove(renamedClaim));
    claim.followRename(again);
    EXPECT_EQ(claimPid(ProjectFileClaim::lockFilePath(again)), QCoreApplication::applicationPid());

    claim.release();
    EXPECT_FALSE(QFileInfo::exists(ProjectFileClaim::lockFilePath(again)));
}

TEST_F(ProjectFileClaimTest, OpeningsInOneProcessShareTheClaimWhichLastsAsLongAsOneIsOpen)
{
    auto first = service.openProject(book);
    auto second = service.openProject(book);
    EXPECT_EQ(second->getMetadata()->title, QStringLiteral("Novel"));

    first->close();
    EXPECT_TRUE(QFileInfo::exists(lockFile)) << "closing one opening let go of the other's claim";
    {
        OtherProgram other(book, otherLibrary());
        EXPECT_EQ(other.firstLine(), QStringLiteral("refused: This book is open in another Zembra."));
    }
    second.reset();
    EXPECT_FALSE(QFileInfo::exists(lockFile));

    // A closed opening claims the book again before it reads it: with
    // another program holding the book, it is refused.
    OtherProgram other(book, otherLibrary());
    ASSERT_EQ(other.firstLine(), QStringLiteral("claimed"));
    expectError<ProjectFileClaimedException>([&] { first->listNodes(); },
                                             QStringLiteral("This book is open in another Zembra."));
    EXPECT_EQ(other.closeBook(), 0);
    EXPECT_FALSE(first->listNodes().empty());
    EXPECT_EQ(claimPid(), QCoreApplication::applicationPid());
}

TEST_F(ProjectFileClaimTest, OpeningsThatDoNotClaimAreNeverRefused)
{
    // Backups and the background jobs open the book on connections of their
    // own, which neither take nor need the claim.
    OtherProgram other(book, otherLibrary());
    ASSERT_EQ(other.firstLine(), QStringLiteral("claimed"));
    ProjectDatabase job(book);
    EXPECT_FALSE(job.listNodes().empty());
    EXPECT_TRUE(job.checkIntegrity());
    job.close();
    EXPECT_TRUE(QFileInfo::exists(lockFile));
}

TEST_F(ProjectFileClaimTest, WhatIsNotARegularFileIsNeitherClaimedNorWaitedOn)
{
    // Put where a book was named, between the opening's look and its claim:
    // the claim is taken at once, holds nothing and writes nothing beside it.
    const struct
    {
        const char *name;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"a FIFO", [](const QString &at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); }},
        {"a link to /dev/zero",
         [](const QString &at) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(at).constData()), 0); }},
        {"a folder", [](const QString &at) { ASSERT_TRUE(QDir().mkdir(at)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString at = folders.pathOf(QString::number(&c - cases) + QStringLiteral(".zembra"));
        c.make(at);
        const ProjectFileClaim claim = ProjectFileClaim::take(at, UnprovenClaim::refuse);
        EXPECT_FALSE(claim.holds());
        EXPECT_FALSE(QFileInfo::exists(ProjectFileClaim::lockFilePath(at)));
    }
}

TEST_F(ProjectFileClaimTest, TheBookStaysClaimedWhileARestoreReplacesItsFileAndAfter)
{
    auto db = service.openProject(book);
    ProjectBackupService backups;
    const ProjectBackup backup = backups.createBackup(*db, QStringLiteral("manual"));
    const qint64 chapter = db->listNodes().front().id;
    db->updateVersionContent(QStringLiteral("Later words."), db->getCurrentVersion(chapter)->id);
    struct stat before
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(book).constData(), &before), 0);

    bool claimedDuringReplace = false;
    backups.setRestoreHookForTesting([&](const QString &) { claimedDuringReplace = QFileInfo::exists(lockFile); });
    backups.restoreBackup(backup.path, *db);
    EXPECT_TRUE(claimedDuringReplace) << "the book was unclaimed while its file was replaced";
    EXPECT_EQ(db->getCurrentVersion(chapter)->content, QStringLiteral("It begins."));

    // The restored book is a new file under the old name: claimed too.
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(book).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(claimPid(), QCoreApplication::applicationPid());
    {
        OtherProgram other(book, otherLibrary());
        EXPECT_EQ(other.firstLine(), QStringLiteral("refused: This book is open in another Zembra."));
    }

    db->close();
    EXPECT_FALSE(QFileInfo::exists(lockFile));
}

TEST_F(ProjectFileClaimTest, ABookInAFolderWhereNoClaimCanBeWrittenStillOpens)
{
    const QString folder = folders.pathOf(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString readOnlyBook = QDir(folder).filePath(QStringLiteral("Novel.zembra"));
    ASSERT_TRUE(QFile::copy(book, readOnlyBook));
    // Readable by the child whoever it runs as; the folder refuses new files.
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
                          | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    const QString childLibrary = folders.pathOf(QStringLiteral("child-library"));
    ASSERT_TRUE(QDir().mkpath(childLibrary));
    ASSERT_TRUE(QFile::setPermissions(childLibrary, everyone | QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                                        | QFileDevice::WriteOther));
    ASSERT_TRUE(QFile::setPermissions(readOnlyBook, everyone | QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                                        | QFileDevice::WriteOther));
    ASSERT_TRUE(QFile::setPermissions(folder, everyone));
    ASSERT_TRUE(QFile::setPermissions(folders.root(), everyone | QFileDevice::WriteOwner));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), childRoleArguments(kReadOnlyRole, {readOnlyBook, childLibrary}));
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    QFile::setPermissions(folder, everyone | QFileDevice::WriteOwner);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
    EXPECT_EQ(output, QStringLiteral("opened Novel"));
    EXPECT_FALSE(QFileInfo::exists(ProjectFileClaim::lockFilePath(readOnlyBook)));
}

} // namespace
