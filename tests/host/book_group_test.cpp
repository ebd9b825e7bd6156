// The real program on a book of another user in a folder a group shares (the
// set-group-ID bit gives the folder's group to every file made in it): the
// backup made at the opening and the book written back after it was deleted
// belong to the book's owner and group, with the book's bits, never to the
// folder's group. The program runs as the superuser, as the tests do; a
// child of the test program types into the book all along. Runs on an X
// server of its own (see tests/CMakeLists.txt).
#include "book_program_child.h"
#include "program_on_a_book_test.h"
#include "real_app_profile.h"

#include "features/editor/visual/manuscript_visual_editor.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "support/other_user.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace zembra;

namespace {

const QString typingRole = QStringLiteral("group-book-typing");
const QString startText = QStringLiteral("Start.");
constexpr gid_t kFolderGroup = 60001;
constexpr gid_t kBookGroup = 60002;

// The child: the program on the book, typing a numbered word every 150 ms
// and reporting each. A line "quit" on its input chooses the host's Quit.
int typeIntoTheBook(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    test::ChildProgram program(arguments);
    ManuscriptVisualEditor *editor = nullptr;
    if (const int failed = test::launchOnWritableChapter(program, startText, editor))
        return failed;
    MainWindow *window = program.window();
    test::beginTypingAtTheEnd(editor);
    test::NumberedTyping typing(editor, 150);
    test::QuitOnInput input(window);
    typing.start();
    return QApplication::exec();
}

const bool registered = test::registerChildRole(typingRole, typeIntoTheBook);

// "<owner>:<group> <bits>" of the file.
std::string accessOf(const QString &path)
{
    struct stat file = {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return "missing";
    return std::to_string(file.st_uid) + ":" + std::to_string(file.st_gid) + " "
           + QString::number(file.st_mode & 0777, 8).toStdString();
}

class BookGroupTest : public test::ProgramOnABookTest
{
protected:
    void SetUp() override
    {
        ProgramOnABookTest::SetUp();
        if (!setUpGoesOn())
            return;
        if (::geteuid() != 0)
            GTEST_SKIP() << "gives files to other users and groups, which only the superuser may";
        ASSERT_TRUE(registered);
        const QByteArray folder = QFile::encodeName(QFileInfo(book).absolutePath());
        ASSERT_EQ(::chown(folder.constData(), 0, kFolderGroup), 0);
        ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
        test::makeOneChapterBook(book, startText);
        ASSERT_EQ(::chown(QFile::encodeName(book).constData(), test::otherUserId, kBookGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(book).constData(), 0640), 0);
    }
};

} // namespace

TEST_F(BookGroupTest, TheBackupAndTheBookWrittenBackKeepTheBooksOwnerAndGroupNotTheFolders)
{
    const std::string expected =
        std::to_string(test::otherUserId) + ":" + std::to_string(kBookGroup) + " 640";
    ASSERT_EQ(accessOf(book), expected);
    QProcess child;
    startOn(child, typingRole, book);
    test::TypedWords reports(child);
    ASSERT_TRUE(test::waitUntilSaving(reports, book)) << "the book was never saved";

    // The backup of the opening.
    QStringList backups;
    for (QDirIterator it(QFileInfo(book).dir().filePath(QStringLiteral("backups")), {QStringLiteral("*.zembra")},
                         QDir::Files);
         it.hasNext();)
        backups << it.next();
    ASSERT_FALSE(backups.isEmpty());
    for (const QString &backup : backups)
        EXPECT_EQ(accessOf(backup), expected) << qPrintable(backup);

    // Deleted, and written back by the next save.
    ASSERT_TRUE(QFile::remove(book));
    const qsizetype typedBefore = reports.words().size();
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return reports.words().size() > typedBefore + 1 && QFile::exists(book)
                   && test::storedChapterText(book).contains(reports.words().at(typedBefore));
        },
        120000))
        << "the book was not written back";
    EXPECT_EQ(accessOf(book), expected);

    child.write("quit\n");
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(accessOf(book), expected);
}
