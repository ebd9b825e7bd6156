// A book whose file this user may only read opens as it is: nothing is
// added to it on the way (no title, no first chapter), since nothing can be.
// The user is a child process of this test program that gives up the
// superuser's rights first.
#include "data/store/project_database.h"
#include "features/workspace/lifecycle_fixture.h"
#include "session/project_backup_coordinator.h"
#include "session/project_library_coordinator.h"
#include "session/project_lifecycle_service.h"
#include "session/project_session_controller.h"
#include "session/workspace_navigation_commands.h"
#include "support/child_role.h"
#include "support/other_user.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace zembra;
using namespace zembra::test;

namespace {

const QString kOpenRole = QStringLiteral("open-read-only-book");

// Opens the book as the window does, as the other user, and says what it
// holds. Arguments: the book and a library folder that user may write.
[[maybe_unused]] const bool registered = registerChildRole(kOpenRole, [](const QStringList &arguments) {
    if (arguments.size() != 2 || !becomeUser(otherUserId))
        return 2;
    setDatabaseFolderOverride(arguments[1]);
    LibraryDatabase library;
    ProjectLifecycleService service(library);
    try {
        auto book = service.openProject(arguments[0]);
        const std::optional<ProjectMetadata> metadata = book->getMetadata();
        std::cout << "opened " << (book->isReadOnly() ? "read-only" : "writable") << ", title "
                  << (metadata ? metadata->title.toStdString() : std::string("none")) << ", "
                  << book->listNodes().size() << " sections" << std::endl;
        return 0;
    } catch (const std::exception &error) {
        std::cout << "failed: " << error.what() << std::endl;
        return 1;
    }
});

const QString kOpenWithBackupRole = QStringLiteral("open-read-only-book-as-the-window-does");

// Opens the book as the other user through the window's road, which backs
// up every book it opens and selects its first section, and says how it
// went. Arguments: the book and a library folder that user may write.
[[maybe_unused]] const bool registeredWindowRoad =
    registerChildRole(kOpenWithBackupRole, [](const QStringList &arguments) {
        if (arguments.size() != 2 || !becomeUser(otherUserId))
            return 2;
        setDatabaseFolderOverride(arguments[1]);
        LibraryDatabase library;
        ProjectLifecycleService lifecycle(library);
        ProjectSessionController session;
        WorkspaceNavigationCommands navigation(session);
        ProjectBackupCoordinator backups;
        ProjectLibraryCoordinator coordinator(library, lifecycle, session, navigation, backups);
        const ProjectLibraryResult result = coordinator.openProject(arguments[0]);
        const bool opened = result.status == ProjectLibraryStatus::completed && session.database()
                            && session.database()->isReadOnly();
        if (!opened) {
            std::cout << "not opened: " << result.error.value_or(QString()).toStdString() << std::endl;
            return 0;
        }
        const std::optional<BookNode> selected = session.selectedNode();
        std::cout << "opened read-only, " << (selected ? selected->title.toStdString() : std::string("nothing"))
                  << " selected with " << session.versions().size() << " versions" << std::endl;
        return 0;
    });

// The library folder of the other user the children run as.
QString otherUsersLibrary(const LifecycleFolders &folders)
{
    const QString library = folders.pathOf(QStringLiteral("other-library"));
    if (!QDir().mkpath(library) || ::chown(QFile::encodeName(library).constData(), otherUserId, otherUserId) != 0)
        ADD_FAILURE() << "no library folder for the other user";
    return library;
}

// What the child role, run as the other user on the book, answers; its exit
// code is checked.
std::string answerOf(const QString &role, const QString &path, const QString &library)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), childRoleArguments(role, {path, library}));
    if (!child.waitForFinished(60000)) {
        ADD_FAILURE() << "the child did not end";
        return {};
    }
    EXPECT_EQ(child.exitCode(), 0);
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed().toStdString();
}

TEST(ReadOnlyBookOpen, ABookThisUserMayOnlyReadIsNotBackedUpBesideItself)
{
    LifecycleFolders folders;
    const QString library = otherUsersLibrary(folders);
    // The book's folder is one every user may write, as /tmp is: a backup
    // could be made there, were it not another user's book.
    const QString shelf = folders.pathOf(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shelf));
    ASSERT_EQ(::chmod(QFile::encodeName(folders.root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shelf).constData(), 01777), 0);
    const QString path = QDir(shelf).filePath(QStringLiteral("novel.zembra"));
    {
        ProjectDatabase db(path);
        db.initializeProject(QStringLiteral("Novel"), QStringLiteral("en"));
        const qint64 chapter = db.createNode(QStringLiteral("One"), BookNodeType::chapter);
        db.createVersion(QStringLiteral("Words"), QStringLiteral("Draft 1"), chapter);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const QByteArray before = fileBytes(path);

    EXPECT_EQ(answerOf(kOpenWithBackupRole, path, library), "opened read-only, One selected with 1 versions");
    EXPECT_EQ(fileBytes(path), before);
    // No copy of it was left beside the book.
    EXPECT_FALSE(QFileInfo::exists(QDir(shelf).filePath(QStringLiteral("backups"))));
    for (const QString &name : QDir(shelf).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.endsWith(QStringLiteral(".zembra")) && name != QStringLiteral("novel.zembra")) << qPrintable(name);
}

// The window selects the book's first section as it opens it. A section
// never written has no version yet, and none can be made in this book: it is
// shown with none, and the book opens all the same.
TEST(ReadOnlyBookOpen, ASectionNeverWrittenIsSelectedWithoutAVersion)
{
    LifecycleFolders folders;
    const QString library = otherUsersLibrary(folders);
    ASSERT_EQ(::chmod(QFile::encodeName(folders.root()).constData(), 0755), 0);
    struct Case
    {
        const char *name;
        BookNodeType type;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"a part", BookNodeType::part, "opened read-only, First selected with 0 versions"},
        {"a chapter", BookNodeType::chapter, "opened read-only, First selected with 0 versions"},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folders.pathOf(QStringLiteral("book%1.zembra").arg(++number));
        {
            ProjectDatabase db(path);
            db.initializeProject(QStringLiteral("Novel"), QStringLiteral("en"));
            db.createNode(QStringLiteral("First"), c.type);
            const qint64 written = db.createNode(QStringLiteral("Second"), BookNodeType::chapter);
            db.createVersion(QStringLiteral("Words"), QStringLiteral("Draft 1"), written);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        const QByteArray before = fileBytes(path);

        EXPECT_EQ(answerOf(kOpenWithBackupRole, path, library), c.answer);
        EXPECT_EQ(fileBytes(path), before);
    }
}

TEST(ReadOnlyBookOpen, ABookThisUserMayOnlyReadOpensAsItIs)
{
    LifecycleFolders folders;
    const QString library = otherUsersLibrary(folders);
    ASSERT_EQ(::chmod(QFile::encodeName(folders.root()).constData(), 0755), 0);
    struct Case
    {
        const char *name;
        std::function<void(ProjectDatabase &)> write;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"a book with a chapter",
         [](ProjectDatabase &db) {
             db.initializeProject(QStringLiteral("Novel"), QStringLiteral("en"));
             db.createNode(QStringLiteral("One"), BookNodeType::chapter);
         },
         "opened read-only, title Novel, 1 sections"},
        {"a book whose chapters are all in the trash",
         [](ProjectDatabase &db) {
             db.initializeProject(QStringLiteral("Novel"), QStringLiteral("en"));
             db.trashNode(db.createNode(QStringLiteral("One"), BookNodeType::chapter));
         },
         "opened read-only, title Novel, 0 sections"},
        {"a book without a title", [](ProjectDatabase &db) { db.listNodes(); },
         "opened read-only, title none, 0 sections"},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folders.pathOf(QStringLiteral("book%1.zembra").arg(++number));
        {
            ProjectDatabase db(path);
            c.write(db);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        const QByteArray before = fileBytes(path);

        EXPECT_EQ(answerOf(kOpenRole, path, library), c.answer);
        EXPECT_EQ(fileBytes(path), before);
    }
}

} // namespace
