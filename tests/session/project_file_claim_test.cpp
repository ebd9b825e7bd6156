// One writer per book: an opening for a window claims the book with a lock
// file beside it, and another program finds the claim and is refused, until
// the claim is let go or its program is gone. Other programs are child
// processes of this test program.
#include "data/library/library_database.h"
#include "data/library/project_backup_service.h"
#include "data/store/project_database.h"
#include "data/store/project_file_claim.h"
#include "features/workspace/lifecycle_fixture.h"
#include "l10n/app_localizations.h"
#include "session/project_lifecycle_service.h"
#include "support/child_role.h"
#include "support/expect_error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <gmock/gmock.h>

#include <csignal>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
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
class OtherProgram
{
public:
    OtherProgram(const QString &book, const QString &libraryFolder)
    {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QCoreApplication::applicationFilePath(),
                       childRoleArguments(kHolderRole, {book, libraryFolder}));
    }
    ~OtherProgram()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(30000);
        }
    }

    // Waits (bounded) for its first line: "claimed", or why it was refused.
    QString firstLine()
    {
        while (!_output.contains('\n')) {
            if (!_process.waitForReadyRead(60000))
                return QStringLiteral("<no answer>");
            _output += _process.readAllStandardOutput();
        }
        return QString::fromUtf8(_output.left(_output.indexOf('\n')));
    }
    // Closes the book and ends; answers its exit code.
    int closeBook()
    {
        _process.write("close\n");
        _process.closeWriteChannel();
        return _process.waitForFinished(60000) ? _process.exitCode() : -1;
    }
    void killHard()
    {
        ::kill(pid_t(_process.processId()), SIGKILL);
        _process.waitForFinished(60000);
    }

private:
    QProcess _process;
    QByteArray _output;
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

    // The process id the lock file names (0 when there is none).
    qint64 claimPid() const
    {
        QLockFile lock(lockFile);
        qint64 pid = 0;
        QString host;
        QString application;
        return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
    }

    // Writes a lock file as another program would have left it, dated long
    // ago: process id, program, host, machine id, boot id.
    void writeClaim(qint64 pid, const QString &host, const QByteArray &machineId, const QByteArray &bootId) const
    {
        QFile file(lockFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(pid) + "\n" + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8()
                   + "\n" + host.toUtf8() + "\n" + machineId + "\n" + bootId + "\n");
        file.close();
        const QDateTime longAgo = QDateTime::currentDateTimeUtc().addYears(-3);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }

    QString book;
    QString lockFile;
};

TEST_F(ProjectFileClaimTest, ABookOpenInAnotherProgramIsRefusedUntouchedUntilThatProgramClosesIt)
{
    OtherProgram other(book, otherLibrary());
    ASSERT_EQ(other.firstLine(), QStringLiteral("claimed"));
    ASSERT_TRUE(QFileInfo::exists(lockFile));

    const QByteArray before = fileBytes(book);
    try {
        service.openProject(book);
        ADD_FAILURE() << "opened a book another program has open";
    } catch (const ProjectFileClaimedException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("This book is open in another window of Zembra."));
        EXPECT_TRUE(error.hostName().isEmpty());
    }
    EXPECT_EQ(fileBytes(book), before);
    EXPECT_THAT(library.listProjects(), IsEmpty());
    EXPECT_TRUE(QFileInfo::exists(lockFile)) << "the refused opening took the other program's claim away";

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
    ASSERT_TRUE(QFileInfo::exists(lockFile)) << "a killed program leaves its claim behind";

    auto db = service.openProject(book);
    EXPECT_EQ(db->getMetadata()->title, QStringLiteral("Novel"));
    EXPECT_EQ(claimPid(), QCoreApplication::applicationPid());
    // And this program's claim holds against the next one.
    OtherProgram next(book, otherLibrary());
    EXPECT_EQ(next.firstLine(), QStringLiteral("refused: This book is open in another window of Zembra."));
}

TEST_F(ProjectFileClaimTest, AClaimOfAnotherMachineIsRefusedWithItsNameHoweverOld)
{
    // Its program cannot be seen from here: neither the process number nor
    // the age of the lock says whether it still runs. A lock file without a
    // machine id (as older programs wrote it) is judged by the host name.
    struct Case
    {
        const char *name;
        QByteArray machineId;
    };
    const Case cases[] = {
        {"another machine id", QByteArray("0123456789abcdef0123456789abcdef")},
        {"no machine id", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeClaim(QCoreApplication::applicationPid(), QStringLiteral("writers-laptop"), c.machineId,
                   QSysInfo::bootUniqueId());
        const QByteArray claim = fileBytes(lockFile);
        try {
            service.openProject(book);
            ADD_FAILURE() << "opened a book open on another machine";
        } catch (const ProjectFileClaimedException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("This book is open in Zembra on another computer (writers-laptop)."));
            EXPECT_EQ(error.hostName(), QStringLiteral("writers-laptop"));
        }
        EXPECT_EQ(fileBytes(lockFile), claim);
        QFile::remove(lockFile);
    }
    EXPECT_THAT(library.listProjects(), IsEmpty());
}

TEST_F(ProjectFileClaimTest, AClaimNamingThisVeryProcessIsOfAnEarlierRunUnlessAProgramHoldsIt)
{
    // A container starts its programs at the same process numbers, so a
    // program killed there leaves a claim that names the next run's number.
    // Only a lock held open by a live program (one in another container)
    // still counts.
    writeClaim(QCoreApplication::applicationPid(), QSysInfo::machineHostName(), QSysInfo::machineUniqueId(),
               QSysInfo::bootUniqueId());
    {
        const int held = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        expectError<ProjectFileClaimedException>([&] { service.openProject(book); },
                                                 QStringLiteral("This book is open in another window of Zembra."));
        ::close(held);
    }
    auto db = service.openProject(book);
    EXPECT_EQ(db->getMetadata()->title, QStringLiteral("Novel"));
    db->close();
    EXPECT_FALSE(QFileInfo::exists(lockFile));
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
        EXPECT_EQ(other.firstLine(), QStringLiteral("refused: This book is open in another window of Zembra."));
    }
    second.reset();
    EXPECT_FALSE(QFileInfo::exists(lockFile));

    // A closed opening claims the book again before it reads it: with
    // another program holding the book, it is refused.
    OtherProgram other(book, otherLibrary());
    ASSERT_EQ(other.firstLine(), QStringLiteral("claimed"));
    expectError<ProjectFileClaimedException>([&] { first->listNodes(); },
                                             QStringLiteral("This book is open in another window of Zembra."));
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

TEST_F(ProjectFileClaimTest, TheBookStaysClaimedWhileARestoreReplacesItsFile)
{
    auto db = service.openProject(book);
    ProjectBackupService backups;
    const ProjectBackup backup = backups.createBackup(*db, QStringLiteral("manual"));
    const qint64 chapter = db->listNodes().front().id;
    db->updateVersionContent(QStringLiteral("Later words."), db->getCurrentVersion(chapter)->id);

    bool claimedDuringReplace = false;
    backups.setRestoreHookForTesting([&](const QString &) { claimedDuringReplace = QFileInfo::exists(lockFile); });
    backups.restoreBackup(backup.path, *db);
    EXPECT_TRUE(claimedDuringReplace) << "the book was unclaimed while its file was replaced";
    EXPECT_EQ(claimPid(), QCoreApplication::applicationPid());
    EXPECT_EQ(db->getCurrentVersion(chapter)->content, QStringLiteral("It begins."));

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

TEST(ProjectFileClaimMessages, AreTranslatedWithTheMachineNameKept)
{
    const AppLocalizations russian(QStringLiteral("ru"));
    const AppLocalizations english(QStringLiteral("en"));
    const QString here = ProjectFileClaimedException(QString()).message();
    const QString elsewhere = ProjectFileClaimedException(QStringLiteral("writers-laptop (2)")).message();
    EXPECT_EQ(russian.text(here).toStdString(), "Эта книга открыта в другом окне Zembra.");
    EXPECT_EQ(russian.text(elsewhere).toStdString(), "Эта книга открыта в Zembra на другом компьютере (writers-laptop (2)).");
    EXPECT_EQ(english.text(elsewhere).toStdString(), elsewhere.toStdString());
}

} // namespace
