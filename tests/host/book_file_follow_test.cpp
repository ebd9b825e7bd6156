// The real program while its book's file changes under it: renamed, sent to
// the Trash, its folder removed. A child of the test program types into the
// open book all along; the test moves the file from outside, as a file
// manager does, and reads the stored chapter back afterwards. Runs on an X
// server of its own (see tests/CMakeLists.txt).
#include "book_program_child.h"
#include "program_on_a_book_test.h"
#include "real_app_profile.h"

#include "data/store/project_database.h"
#include "data/store/project_file_claim.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "ui_kit/message_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace zembra;

namespace {

using test::report;

const QString typingRole = QStringLiteral("follow-book-typing");
const QString startText = QStringLiteral("Start.");
constexpr int typingIntervalMs = 150;

// The child: the program on the book, typing a numbered word every interval
// while no question is open, reporting each word, each lasting message its
// window shows and each question it asks (answered with the answer that has
// the focus, Cancel). A line "quit" on its input chooses the host's Quit.
int typeIntoTheBook(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    test::ChildProgram program(arguments);
    if (!program.launch())
        return 4;
    MainWindow *window = program.window();
    ManuscriptVisualEditor *editor = test::waitForWritableChapter(window, startText, 90000);
    // A start without the book (the next start after a recovery) only
    // reports what its window says.
    if (editor)
        test::beginTypingAtTheEnd(editor);

    test::NumberedTyping typing(editor, typingIntervalMs);
    QStringList lasting;
    QTimer watching;
    watching.setInterval(50);
    QObject::connect(&watching, &QTimer::timeout, [&] {
        test::reportNewLastingMessages(window, lasting);
        if (QWidget *question = test::openWorkspaceQuestion()) {
            QAbstractButton *focused = test::reportQuestionFocus(question);
            if (focused)
                focused->click();
            QTimer::singleShot(500, [&] {
                report(QStringLiteral("still running"));
            });
        }
    });
    test::QuitOnInput input(window);
    typing.start();
    watching.start();
    const int code = QApplication::exec();
    report(QStringLiteral("quit %1").arg(code));
    return code;
}

const bool registered = test::registerChildRole(typingRole, typeIntoTheBook);

// The child's reports: its typed words and the other lines it writes.
using Reports = test::TypedWords;

class BookFileFollowTest : public test::ProgramOnABookTest
{
protected:
    void SetUp() override
    {
        ProgramOnABookTest::SetUp();
        if (!setUpGoesOn())
            return;
        ASSERT_TRUE(registered);
        writeBook(book);
    }

    static void writeBook(const QString &path) { test::makeOneChapterBook(path, startText); }
    QString trashFiles() const { return QDir(home).filePath(QStringLiteral("data/Trash/files")); }

    void start(QProcess &child, const QString &path) { startOn(child, typingRole, path); }

    // Waits until the file at path holds a word typed after `after` words.
    static bool waitForWordSavedAfter(const Reports &reports, qsizetype after, const QString &path)
    {
        return test::waitUntil(
            [&] {
                if (reports.words().size() <= after + 1 || !QFile::exists(path))
                    return false;
                return test::storedChapterText(path).contains(reports.words().at(after));
            },
            120000);
    }

    // The user's quit: the host's Quit item.
    static void quitAsTheUser(QProcess &child) { child.write("quit\n"); }
};

TEST_F(BookFileFollowTest, ARenamedBookKeepsEveryWordUnderItsNewName)
{
    QProcess child;
    start(child, book);
    Reports reports(child);
    ASSERT_TRUE(test::waitUntilSaving(reports, book)) << "the book was never saved";

    const QString renamed = dir.filePath(QStringLiteral("books/renamed.zembra"));
    ASSERT_TRUE(QFile::rename(book, renamed));
    const qsizetype typedBefore = reports.words().size();
    ASSERT_TRUE(waitForWordSavedAfter(reports, typedBefore, renamed)) << "no word typed since reached the renamed file";

    quitAsTheUser(child);
    ASSERT_TRUE(child.waitForFinished(60000));
    reports.read();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(reports.lineStartingWith(QStringLiteral("asked")).isEmpty()) << "a quit with every word saved asked";
    EXPECT_FALSE(QFile::exists(book)) << "the book was made again under its old name";
    const QStringList missing = reports.missingFrom(test::storedChapterText(renamed));
    EXPECT_TRUE(missing.isEmpty()) << "not saved: " << qPrintable(missing.join(u' '));
    EXPECT_FALSE(QFile::exists(ProjectFileClaim::lockFilePath(book)));
    EXPECT_FALSE(QFile::exists(ProjectFileClaim::lockFilePath(renamed)));
}

TEST_F(BookFileFollowTest, ABookSentToTheTrashIsWrittenBackAtItsPlaceAndTheWindowSaysSo)
{
    QProcess child;
    start(child, book);
    Reports reports(child);
    ASSERT_TRUE(test::waitUntilSaving(reports, book)) << "the book was never saved";

    ASSERT_TRUE(QDir().mkpath(trashFiles()));
    const QString trashed = QDir(trashFiles()).filePath(QStringLiteral("book.zembra"));
    ASSERT_TRUE(QFile::rename(book, trashed));
    const qsizetype typedBefore = reports.words().size();
    ASSERT_TRUE(waitForWordSavedAfter(reports, typedBefore, book)) << "the book was not written back at its place";
    ASSERT_TRUE(test::waitForLine(reports, QStringLiteral("lasting The book's file was deleted or moved to the Trash")));
    EXPECT_TRUE(reports.lineStartingWith(QStringLiteral("lasting The book")).contains(book));

    quitAsTheUser(child);
    ASSERT_TRUE(child.waitForFinished(60000));
    reports.read();
    EXPECT_EQ(child.exitCode(), 0);
    const QStringList missing = reports.missingFrom(test::storedChapterText(book));
    EXPECT_TRUE(missing.isEmpty()) << "not saved: " << qPrintable(missing.join(u' '));
}

TEST_F(BookFileFollowTest, WordsThatCannotBeSavedMakeTheQuitAskAndATerminationKeepsThemInACopyTheNextStartNames)
{
    QProcess child;
    start(child, book);
    Reports reports(child);
    ASSERT_TRUE(test::waitUntilSaving(reports, book)) << "the book was never saved";

    // The book's folder goes: nothing can be written where the book was.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("books"))).removeRecursively());
    ASSERT_TRUE(test::waitForLine(reports, QStringLiteral("lasting Save failed: ")));

    // The user's quit asks, on Cancel, and Cancel keeps the window.
    quitAsTheUser(child);
    ASSERT_TRUE(test::waitForLine(reports, QStringLiteral("asked")));
    EXPECT_EQ(reports.lineStartingWith(QStringLiteral("asked")), QStringLiteral("asked, focus on PromptAction_Cancel"));
    ASSERT_TRUE(test::waitForLine(reports, QStringLiteral("still running")));
    const qsizetype typedAfterQuestion = reports.words().size();
    ASSERT_TRUE(test::waitUntil([&] { return reports.words().size() > typedAfterQuestion + 2; }, 60000))
        << "the window did not go on after Cancel";
    EXPECT_EQ(child.state(), QProcess::Running);

    // An end that cannot ask keeps the words in a recovery copy.
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    ASSERT_TRUE(child.waitForFinished(60000));
    reports.read();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(book)) << "the book was made anew where its folder was";
    const QStringList copies = test::recoveryCopies(library());
    ASSERT_EQ(copies.size(), 1) << qPrintable(copies.join(u' '));
    const QStringList missing = reports.missingFrom(test::storedChapterText(copies.front()));
    EXPECT_TRUE(missing.isEmpty()) << "not in the copy: " << qPrintable(missing.join(u' '));

    // The next start names the copy, once.
    const QString other = dir.filePath(QStringLiteral("other.zembra"));
    writeBook(other);
    QProcess next;
    start(next, other);
    Reports nextReports(next);
    ASSERT_TRUE(test::waitForLine(nextReports, QStringLiteral("lasting Words that could not be saved")));
    EXPECT_TRUE(nextReports.lineStartingWith(QStringLiteral("lasting Words")).contains(copies.front()))
        << qPrintable(nextReports.lineStartingWith(QStringLiteral("lasting Words")));
    ASSERT_EQ(::kill(pid_t(next.processId()), SIGTERM), 0);
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), 0);
}

} // namespace
