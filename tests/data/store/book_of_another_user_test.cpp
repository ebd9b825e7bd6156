// Books in folders other users share. A book whose file this user may only
// read opens read-only, and is refused like any other while another program
// has it open. A claim file left by a killed program, which the next holder
// of the book (another user) could not replace, does not say where the book
// is open. "Another user" is a child process of this test program that gives
// up the superuser's rights first.
#include "data/store/project_database.h"
#include "data/store/project_file_claim.h"
#include "support/child_role.h"
#include "support/other_user.h"
#include "support/role_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zembra;
using namespace zembra::test;

namespace {

constexpr uid_t kOtherUser = otherUserId;

const QString kOpenRole = QStringLiteral("open-book-as-user");
const QString kHoldRole = QStringLiteral("hold-book-as-user");
const QString kCopyRole = QStringLiteral("copy-book-as-user");

std::string placeName(ProjectClaimPlace place)
{
    switch (place) {
    case ProjectClaimPlace::thisSession: return "thisSession";
    case ProjectClaimPlace::otherSession: return "otherSession";
    case ProjectClaimPlace::otherUser: return "otherUser";
    case ProjectClaimPlace::otherComputer: return "otherComputer";
    case ProjectClaimPlace::unknown: break;
    }
    return "unknown";
}

std::string refusalName(const ProjectClaimDetails &details)
{
    return (details.refusal == ProjectClaimRefusal::live ? "live " : "unproven ") + placeName(details.place);
}

// Opens the book as a window does, as the user, and says how: "opened" and
// whether it is read-only, or why it was refused.
// Arguments: the user's id and the book.
[[maybe_unused]] const bool openRegistered = registerChildRole(kOpenRole, [](const QStringList &arguments) {
    if (arguments.size() != 2)
        return 2;
    if (!becomeUser(uid_t(arguments[0].toUInt())))
        return 3;
    ProjectDatabase book(arguments[1]);
    try {
        book.claimFile();
        const std::optional<ProjectMetadata> metadata = book.getMetadata();
        std::cout << "opened " << (book.isReadOnly() ? "read-only " : "writable ")
                  << (metadata ? metadata->title.toStdString() : std::string()) << std::endl;
        return 0;
    } catch (const ProjectFileClaimedException &refused) {
        std::cout << "refused " << refusalName(refused.details()) << std::endl;
        return 0;
    } catch (const std::exception &error) {
        std::cout << "failed " << error.what() << std::endl;
        return 1;
    }
});

// Claims the book as the user, says "claimed", and lets go of it once a line
// arrives on its input. Arguments: the user's id and the book.
[[maybe_unused]] const bool holdRegistered = registerChildRole(kHoldRole, [](const QStringList &arguments) {
    if (arguments.size() != 2)
        return 2;
    if (!becomeUser(uid_t(arguments[0].toUInt())))
        return 3;
    try {
        ProjectFileClaim claim = ProjectFileClaim::take(arguments[1]);
        std::cout << (claim.holds() ? "claimed" : "not claimed") << std::endl;
        std::string line;
        std::getline(std::cin, line);
        return 0;
    } catch (const std::exception &error) {
        std::cout << "refused " << error.what() << std::endl;
        return 1;
    }
});

// Copies the book as the user, as a backup and as a recovery copy the
// window goes on in, and says each copy's permission bits and whether the
// window can write on: "snapshot 444 continued 644 saved".
// Arguments: the user's id and the book.
[[maybe_unused]] const bool copyRegistered = registerChildRole(kCopyRole, [](const QStringList &arguments) {
    if (arguments.size() != 2)
        return 2;
    if (!becomeUser(uid_t(arguments[0].toUInt())))
        return 3;
    const QDir folder = QFileInfo(arguments[1]).dir();
    const auto bits = [](const QString &path) {
        struct stat file = {};
        return ::stat(QFile::encodeName(path).constData(), &file) == 0 ? QString::number(file.st_mode & 0777, 8)
                                                                       : QStringLiteral("missing");
    };
    try {
        ProjectDatabase book(arguments[1]);
        const QString snapshot = folder.filePath(QStringLiteral("snapshot.zembra"));
        book.createSnapshot(snapshot);
        const QString continued = folder.filePath(QStringLiteral("continued.zembra"));
        book.continueInCopy(continued);
        book.createNode(QStringLiteral("Kept"), BookNodeType::chapter);
        std::cout << "snapshot " << bits(snapshot).toStdString() << " continued " << bits(continued).toStdString()
                  << " saved" << std::endl;
        return 0;
    } catch (const std::exception &error) {
        std::cout << "failed " << error.what() << std::endl;
        return 1;
    }
});

// A role of this test program in a process of its own, as the user.
class Child : public RoleProcess
{
public:
    Child(const QString &role, uid_t uid, const QString &book) : RoleProcess(role, {QString::number(uid), book}) {}

    // Its first line (waited for with a bound only against a hang).
    std::string firstLine()
    {
        const std::optional<QByteArray> line = RoleProcess::firstLine();
        return line ? line->toStdString() : "<no answer, exit code " + std::to_string(exitCode()) + ">";
    }
    int end() { return finishOn("end\n"); }
};

QString userName(uid_t uid)
{
    const struct passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BookOfAnotherUser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        book = QFileInfo(dir.filePath(QStringLiteral("Novel.zembra"))).absoluteFilePath();
        {
            ProjectDatabase db(book);
            db.initializeProject(QStringLiteral("Novel"), QStringLiteral("en"));
            const qint64 chapter = db.createNode(QStringLiteral("One"), BookNodeType::chapter);
            db.createVersion(QStringLiteral("It begins."), QStringLiteral("Draft 1"), chapter);
        }
        book = QFileInfo(book).canonicalFilePath();
        lockFile = ProjectFileClaim::lockFilePath(book);
    }

    void setMode(const QString &path, mode_t mode)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    QTemporaryDir dir;
    QString book;
    QString lockFile;
};

TEST_F(BookOfAnotherUser, ABookThisUserMayOnlyReadOpensReadOnlyAndIsRefusedWhileAnotherProgramHasIt)
{
    // The superuser's book, which any user may read and only its owner write.
    setMode(dir.path(), 0755);
    setMode(book, 0644);
    struct Case
    {
        const char *name;
        std::function<std::optional<ProjectFileClaim>()> before;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"no program has it", [] { return std::nullopt; }, "opened read-only Novel"},
        // Seen through a descriptor that may only read.
        {"its owner has it open", [&] { return ProjectFileClaim::take(book); },
         "refused live otherUser"},
        {"another computer may have it open",
         [&]() -> std::optional<ProjectFileClaim> {
             QFile claim(lockFile);
             EXPECT_TRUE(claim.open(QIODevice::WriteOnly));
             claim.write("Zembra book claim\npid=4242\nhost=writers-laptop\nmachine=0123456789abcdef0123456789abcdef\n");
             return std::nullopt;
         },
         "refused unproven otherComputer"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ProjectFileClaim> held = c.before();
        const QByteArray bookBefore = fileBytes(book);
        const QByteArray claimBefore = fileBytes(lockFile);
        Child reader(kOpenRole, kOtherUser, book);
        EXPECT_EQ(reader.firstLine(), c.answer);
        EXPECT_EQ(reader.end(), 0);
        EXPECT_EQ(fileBytes(book), bookBefore);
        EXPECT_EQ(fileBytes(lockFile), claimBefore) << "the opening changed the claim file";
        QFile::remove(lockFile);
    }

    // Its owner may write it.
    ProjectDatabase owners(book);
    owners.claimFile();
    EXPECT_FALSE(owners.isReadOnly());
}

TEST_F(BookOfAnotherUser, ABookReadOnlyToItsOwnerIsStillCopiedAndItsRecoveryCopyWrittenOn)
{
    // The user's own book, which they made read-only to themselves too.
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chown(QFile::encodeName(book).constData(), kOtherUser, kOtherUser), 0);
    setMode(book, 0444);
    Child copier(kCopyRole, kOtherUser, book);
    // The backup has the book's bits; the copy the window goes on in may be
    // written by its owner, and by no one else the book did not let.
    EXPECT_EQ(copier.firstLine(), "snapshot 444 continued 644 saved");
    EXPECT_EQ(copier.end(), 0);
}

TEST_F(BookOfAnotherUser, AClaimFileTheHolderCouldNotReplaceDoesNotSayWhereTheBookIsOpen)
{
    // A folder every user may write in, where a file only its owner may
    // replace, and a book every user may write.
    setMode(dir.path(), 01777);
    setMode(book, 0666);

    // The superuser's program is killed with the book open: its claim file
    // stays, naming a program that is gone.
    qint64 killed = 0;
    {
        Child owner(kHoldRole, ::geteuid(), book);
        ASSERT_EQ(owner.firstLine(), "claimed");
        killed = owner.pid();
        owner.killHard();
    }
    ASSERT_EQ(ProjectFileClaim::readClaimFile(lockFile).value_or(ProjectClaimHolder{}).pid, killed);

    // Another user opens the book, and cannot put a claim file of its own in
    // place of the superuser's.
    {
        Child other(kHoldRole, kOtherUser, book);
        ASSERT_EQ(other.firstLine(), "claimed");
        ASSERT_EQ(ProjectFileClaim::readClaimFile(lockFile).value_or(ProjectClaimHolder{}).pid, killed);

        // The superuser is refused, and not told the book is open somewhere
        // the claim file would have it.
        try {
            ProjectFileClaim::take(book);
            ADD_FAILURE() << "opened a book another user has open";
        } catch (const ProjectFileClaimedException &refused) {
            EXPECT_EQ(refused.details().refusal, ProjectClaimRefusal::live);
            EXPECT_EQ(refused.details().place, ProjectClaimPlace::unknown);
            EXPECT_TRUE(refused.details().user.isEmpty());
            EXPECT_TRUE(refused.details().computer.isEmpty());
            EXPECT_STREQ(refused.what(), "This book is open in another Zembra.");
        }
        EXPECT_EQ(other.end(), 0);
    }

    // With the stale file gone, the other user's own claim file says whose
    // the book is.
    ASSERT_TRUE(QFile::remove(lockFile));
    Child other(kHoldRole, kOtherUser, book);
    ASSERT_EQ(other.firstLine(), "claimed");
    try {
        ProjectFileClaim::take(book);
        ADD_FAILURE() << "opened a book another user has open";
    } catch (const ProjectFileClaimedException &refused) {
        EXPECT_EQ(refused.details().place, ProjectClaimPlace::otherUser);
        EXPECT_EQ(refused.details().user.toStdString(), userName(kOtherUser).toStdString());
    }
    EXPECT_EQ(other.end(), 0);
}

} // namespace
