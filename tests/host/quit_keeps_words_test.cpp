// The real program's end while typed words cannot reach the book (its
// folder removed): the user's quit, answered with keeping the words in a
// recovery copy, leaves a copy holding every word that the next start
// names; and a second termination signal that comes while the end keeps the
// words does not cut that short. A child of the test program types into the
// open book all along. Runs on an X server of its own (see
// tests/CMakeLists.txt).
#include "book_program_child.h"
#include "real_app_profile.h"

#include "data/store/project_database.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/workspace/workspace_window_state.h"
#include "features/workspace/zembra_home.h"
#include "session/workspace_save_registry.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "ui_kit/message_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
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

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

using namespace zembra;

namespace {

using test::report;

const QString endingRole = QStringLiteral("quit-keeps-words");
const QString startText = QStringLiteral("Start.");
const QString keepAnswer = QStringLiteral("PromptAction_Keep in a recovery copy and quit");
constexpr int typingIntervalMs = 150;
// A hang guard only.
constexpr int lineBoundMs = 120000;

// Waits, blocking the interface thread, for the line on standard input;
// false at its end or after the hang guard.
bool readLine(const QByteArray &expected)
{
    QDeadlineTimer deadline(lineBoundMs);
    QByteArray line;
    while (!deadline.hasExpired()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue; // a signal came: the test's second one
        if (ready <= 0)
            return false;
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) != 1)
            return false;
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line == expected)
            return true;
        line.clear();
    }
    return false;
}

// The child: the program on the book (arguments: book, library, settings,
// how it ends), typing a numbered word every interval while no question is
// open and reporting each word, each lasting message of its window and each
// question it asks.
// - "keep": a line "quit" on its input chooses the host's Quit; the question
//   is answered with keeping the words in a recovery copy.
// - "hold": once a termination signal has begun the end, the end's flush
//   reports "keeping" and waits, before any word is kept, for a line "go".
int endWithWordsInNoFile(const QStringList &arguments)
{
    if (arguments.size() != 4)
        return 2;
    const QString how = arguments.at(3);
    test::ChildProgram program(arguments.mid(0, 3));
    if (!program.launch())
        return 4;
    MainWindow *window = program.window();
    ManuscriptVisualEditor *editor = test::waitForWritableChapter(window, startText, 90000);
    // A start without the book (the next start) only reports what it says.
    if (editor)
        test::beginTypingAtTheEnd(editor);

    test::NumberedTyping typing(editor, typingIntervalMs);
    QStringList lasting;
    QTimer watching;
    watching.setInterval(50);
    QObject::connect(&watching, &QTimer::timeout, [&] {
        test::reportNewLastingMessages(window, lasting);
        QWidget *question = test::openWorkspaceQuestion();
        if (!question)
            return;
        QAbstractButton *focused = test::reportQuestionFocus(question);
        if (auto *keep = question->findChild<QAbstractButton *>(keepAnswer)) {
            keep->click();
            return;
        }
        report(QStringLiteral("no keep answer"));
        if (focused)
            focused->click();
    });

    test::QuitOnInput input(window);

    // The end's flush runs the window's flushes; one of them waits here.
    bool ending = false;
    bool held = false;
    QObject holder;
    if (how == QStringLiteral("hold")) {
        input.stop();
        QObject::connect(&program.terminationSignals(), &TerminationSignals::terminationRequested,
                         [&ending] { ending = true; });
        auto *home = window->findChild<ZembraHome *>();
        if (!home)
            return 5;
        home->state().saves().add(&holder, [&ending, &held] {
            if (!ending || held)
                return;
            held = true;
            report(QStringLiteral("keeping"));
            if (!readLine("go"))
                report(QStringLiteral("no go"));
        });
    }
    typing.start();
    watching.start();
    const int code = QApplication::exec();
    report(QStringLiteral("quit %1").arg(code));
    return code;
}

const bool registered = test::registerChildRole(endingRole, endWithWordsInNoFile);

using Reports = test::TypedWords;

class QuitKeepsWordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs on an X server of its own, as its own CTest entry";
        ASSERT_TRUE(registered);
        ASSERT_TRUE(dir.isValid());
    }

    // A folder of its own for one program's life: its home, and the book in
    // "books".
    struct Place
    {
        QString home;
        QString books;
        QString book;
        QString library() const { return QDir(home).filePath(QStringLiteral("library")); }
        QString recovered() const { return QDir(library()).filePath(QStringLiteral("Recovered")); }
    };

    Place makePlace(const QString &name)
    {
        Place place;
        const QDir root(dir.filePath(name));
        place.home = root.filePath(QStringLiteral("home"));
        place.books = root.filePath(QStringLiteral("books"));
        test::makeProgramHome(place.home);
        root.mkpath(QStringLiteral("books"));
        place.book = root.filePath(QStringLiteral("books/book.zembra"));
        writeBook(place.book);
        return place;
    }

    static void writeBook(const QString &path) { test::makeOneChapterBook(path, startText); }

    static void start(QProcess &child, const Place &place, const QString &book, const QString &how)
    {
        test::startProgramInHome(child, place.home, endingRole, book, {how});
        ASSERT_TRUE(child.waitForStarted(30000));
    }

    static bool waitForLine(const Reports &reports, const QString &start)
    {
        return test::waitForLine(reports, start, lineBoundMs);
    }

    // Opens the book, types into it until a word is saved, then removes the
    // book's folder and waits until the window says the words are in no file.
    static void typeUntilTheBookIsLost(const Place &place, const Reports &reports)
    {
        ASSERT_TRUE(test::waitUntilSaving(reports, place.book, lineBoundMs)) << "the book was never saved";
        ASSERT_TRUE(QDir(place.books).removeRecursively());
        ASSERT_TRUE(waitForLine(reports, QStringLiteral("lasting Save failed: ")));
    }

    // The copies in the recovery folder, and whatever else is there but the
    // note of copies to name and the lock of the copies' writing.
    static QStringList filesIn(const QString &folder)
    {
        QStringList files;
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden); it.hasNext();) {
            it.next();
            if (it.fileName() != QStringLiteral(".to-announce") && it.fileName() != QStringLiteral(".writing.lock"))
                files << it.filePath();
        }
        return files;
    }

    QTemporaryDir dir;
};

TEST_F(QuitKeepsWordsTest, TheQuitsAnswerThatKeepsTheWordsLeavesACopyHoldingThemThatTheNextStartNames)
{
    const Place place = makePlace(QStringLiteral("keep"));
    QProcess child;
    start(child, place, place.book, QStringLiteral("keep"));
    Reports reports(child);
    typeUntilTheBookIsLost(place, reports);

    // The user's quit asks, on Cancel; the child answers with the copy.
    child.write("quit\n");
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return child.state() == QProcess::NotRunning
                   || !reports.lineStartingWith(QStringLiteral("no keep answer")).isEmpty();
        },
        lineBoundMs));
    ASSERT_TRUE(reports.lineStartingWith(QStringLiteral("no keep answer")).isEmpty())
        << "the question offers no copy: " << qPrintable(reports.lineStartingWith(QStringLiteral("asked")));
    ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
    reports.read();
    EXPECT_EQ(reports.lineStartingWith(QStringLiteral("asked")), QStringLiteral("asked, focus on PromptAction_Cancel"));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(place.book)) << "the book was made anew where its folder was";
    const QStringList copies = filesIn(place.recovered());
    ASSERT_EQ(copies.size(), 1) << qPrintable(copies.join(u' '));
    ASSERT_TRUE(copies.front().endsWith(QStringLiteral(".zembra"))) << qPrintable(copies.front());
    const QStringList missing = reports.missingFrom(test::storedChapterText(copies.front()));
    EXPECT_TRUE(missing.isEmpty()) << "not in the copy: " << qPrintable(missing.join(u' '));

    // The next start names the copy.
    const QString other = QDir(place.home).filePath(QStringLiteral("other.zembra"));
    writeBook(other);
    QProcess next;
    start(next, place, other, QStringLiteral("keep"));
    Reports nextReports(next);
    ASSERT_TRUE(waitForLine(nextReports, QStringLiteral("lasting Words that could not be saved")));
    EXPECT_TRUE(nextReports.lineStartingWith(QStringLiteral("lasting Words")).contains(copies.front()))
        << qPrintable(nextReports.lineStartingWith(QStringLiteral("lasting Words")));
    ASSERT_EQ(::kill(pid_t(next.processId()), SIGTERM), 0);
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), 0);
}

TEST_F(QuitKeepsWordsTest, ASecondTerminationSignalWhileTheWordsAreKeptLetsTheCopyBeWritten)
{
    // The system's two requests to end, each sent twice.
    for (const int request : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(request == SIGTERM ? "SIGTERM twice" : "SIGHUP twice");
        const Place place = makePlace(QStringLiteral("signal%1").arg(request));
        QProcess child;
        start(child, place, place.book, QStringLiteral("hold"));
        Reports reports(child);
        typeUntilTheBookIsLost(place, reports);

        // The end begins and holds in its flush before any word is kept;
        // the second signal comes then.
        ASSERT_EQ(::kill(pid_t(child.processId()), request), 0);
        ASSERT_TRUE(waitForLine(reports, QStringLiteral("keeping")));
        ASSERT_EQ(::kill(pid_t(child.processId()), request), 0);
        child.write("go\n");
        ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
        reports.read();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the second signal ended the program";
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_TRUE(reports.lineStartingWith(QStringLiteral("no go")).isEmpty());

        // A whole copy holding every word, and nothing unfinished beside it.
        const QStringList files = filesIn(place.recovered());
        ASSERT_EQ(files.size(), 1) << qPrintable(files.join(u' '));
        ASSERT_TRUE(files.front().endsWith(QStringLiteral(".zembra"))) << qPrintable(files.front());
        const QStringList missing = reports.missingFrom(test::storedChapterText(files.front()));
        EXPECT_TRUE(missing.isEmpty()) << "not in the copy: " << qPrintable(missing.join(u' '));
    }
}

} // namespace
