// The real program whose book's file is deleted or sent to the Trash while
// nothing is typed after the last save: the program's end (a termination
// signal, the user's Quit) writes the book back at its place, and so does
// the idle window by itself, so that a kill afterwards loses nothing either.
// Runs on an X server of its own (see tests/CMakeLists.txt).
#include "book_program_child.h"
#include "program_on_a_book_test.h"
#include "real_app_profile.h"

#include "session/project_file_watch.h"
#include "support/child_role.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace zembra;

namespace {

using test::report;

const QString savingRole = QStringLiteral("removed-book-saving");
const QString startText = QStringLiteral("Start.");
const QString savedWord = QStringLiteral("savedword");

// The child: the program on the book types one word, saves it with Ctrl+S
// and then types nothing, reporting each lasting message of its window. With
// "end" as its last argument its window does not look after the book's file
// while idle, so that only the end can bring the book back. A line "quit" on
// its input chooses the host's Quit.
int saveOneWordThenIdle(const QStringList &arguments)
{
    if (arguments.size() != 4)
        return 2;
    test::ChildProgram program(arguments);
    ManuscriptVisualEditor *editor = nullptr;
    if (const int failed = test::launchOnWritableChapter(program, startText, editor))
        return failed;
    MainWindow *window = program.window();
    if (arguments.at(3) == QStringLiteral("end")) {
        auto *watch = window->findChild<ProjectFileWatch *>(QStringLiteral("ProjectFileWatch"));
        if (!watch)
            return 6;
        watch->setActive(false);
    }
    test::beginTypingAtTheEnd(editor);
    QTest::keyClicks(editor, savedWord);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    report(QStringLiteral("typed ") + savedWord);

    QStringList lasting;
    QTimer watching;
    watching.setInterval(50);
    QObject::connect(&watching, &QTimer::timeout, [&] { test::reportNewLastingMessages(window, lasting); });
    test::QuitOnInput input(window);
    watching.start();
    const int code = QApplication::exec();
    report(QStringLiteral("quit %1").arg(code));
    return code;
}

const bool registered = test::registerChildRole(savingRole, saveOneWordThenIdle);

class BookRemovedWhileIdleTest : public test::ProgramOnABookTest
{
protected:
    void SetUp() override
    {
        ProgramOnABookTest::SetUp();
        if (!setUpGoesOn())
            return;
        ASSERT_TRUE(registered);
    }

    QString trashFiles() const { return QDir(home).filePath(QStringLiteral("data/Trash/files")); }
};

} // namespace

TEST_F(BookRemovedWhileIdleTest, TheBookIsAtItsPlaceWithTheSavedWordAfterEveryEnd)
{
    const struct
    {
        const char *name;
        std::function<void(const QString &path, const QString &trash)> takeAway;
    } removals[] = {
        {"deleted", [](const QString &path, const QString &) { ASSERT_TRUE(QFile::remove(path)); }},
        {"sent to the Trash",
         [](const QString &path, const QString &trash) {
             ASSERT_TRUE(QDir().mkpath(trash));
             const QString trashed = QDir(trash).filePath(QFileInfo(path).fileName());
             QFile::remove(trashed);
             ASSERT_TRUE(QFile::rename(path, trashed));
         }},
    };
    enum class End { terminationSignal, quit, killedOnceWrittenBack };
    const struct
    {
        const char *name;
        End end;
    } ends[] = {
        {"a termination signal", End::terminationSignal},
        {"the user's Quit", End::quit},
        {"a kill once the idle window wrote it back", End::killedOnceWrittenBack},
    };

    for (const auto &removal : removals) {
        for (const auto &end : ends) {
            SCOPED_TRACE(std::string(removal.name) + ", then " + end.name);
            QFile::remove(book);
            test::makeOneChapterBook(book, startText);
            QProcess child;
            // Only the end, with nothing typed, is to bring the book back, or
            // only the idle window.
            const bool idleWatch = end.end == End::killedOnceWrittenBack;
            test::startProgramInHome(child, home, savingRole, book,
                                     {idleWatch ? QStringLiteral("idle") : QStringLiteral("end")});
            ASSERT_TRUE(child.waitForStarted(30000));
            test::TypedWords reports(child);
            ASSERT_TRUE(test::waitUntilSaving(reports, book)) << "the word was never saved";

            removal.takeAway(book, trashFiles());
            switch (end.end) {
            case End::terminationSignal:
                ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
                break;
            case End::quit:
                child.write("quit\n");
                break;
            case End::killedOnceWrittenBack:
                // Bounded: where the window never writes the book back, the
                // kill comes all the same and finds no book at its place.
                EXPECT_TRUE(test::waitForLine(
                    reports, QStringLiteral("lasting The book's file was deleted or moved to the Trash; Zembra wrote it back")))
                    << "the idle window did not write the book back";
                ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
                break;
            }
            ASSERT_TRUE(child.waitForFinished(60000));
            reports.read();
            if (end.end == End::killedOnceWrittenBack) {
                EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
            } else {
                EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(child.exitCode(), 0);
            }
            const bool atItsPlace = QFileInfo::exists(book);
            EXPECT_TRUE(atItsPlace) << "no book at its place";
            if (atItsPlace) {
                const QString stored = test::storedChapterText(book);
                EXPECT_TRUE(stored.contains(savedWord)) << qPrintable(stored);
            }
            EXPECT_TRUE(test::recoveryCopies(library()).isEmpty());
        }
    }
}
