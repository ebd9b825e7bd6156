// The real program of another user on a book it may only read: the window
// says at once, before a word is typed, that nothing in the book can be
// saved, goes on saying so when a save is tried, and stops once another book
// is open; while the book's owner has it open in a program of its own, the
// other user's program is refused and told by whom. The other user is a
// child of the test program that gives up the superuser's rights before it
// starts. Runs on an X server of its own (see tests/CMakeLists.txt).
#include "book_program_child.h"
#include "real_app_profile.h"

#include "data/store/project_database.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "support/other_user.h"
#include "ui_kit/message_bar.h"

#include <QDir>
#include <QDirIterator>
#include <QFileOpenEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QAbstractButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zembra;

namespace {

using test::report;

const QString readerRole = QStringLiteral("read-only-book-reader");
const QString ownerRole = QStringLiteral("read-only-book-owner");
const QString startText = QStringLiteral("Start.");
const QString otherStartText = QStringLiteral("Elsewhere.");
const QString readOnlyText = QStringLiteral(
    "This book opened read-only: you may not write to its file, so nothing you change in it can be saved.");

// The main editor once it shows the chapter that begins so, or null.
ManuscriptVisualEditor *chapterEditor(QWidget *window, const QString &start)
{
    auto *editor = window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
    return editor && editor->isVisible() && editor->toPlainText().startsWith(start) ? editor : nullptr;
}

// What the window's message bar shows now; empty when it shows nothing.
QString shownMessage(QWidget *window)
{
    for (const MessageBar *bar : window->findChildren<MessageBar *>()) {
        if (bar->isVisible())
            return bar->text();
    }
    return QString();
}

// The other user's program, started with the book as the desktop entry
// starts it. Reports what its message bar shows the moment the chapter shows
// (or the book is refused), types a word and saves, and reports the bar
// again, and whether its app bar says the book is read-only once the notice
// is closed; then opens another book, one it may write (arguments[3]),
// reports the answers of the unsaved question and where its focus is, keeps
// the words in a recovery copy, and reports whether the window still says
// the book is read-only.
int readTheBook(const QStringList &arguments)
{
    if (arguments.size() != 4)
        return 2;
    if (!test::becomeUser(test::otherUserId))
        return 3;
    test::ChildProgram program(arguments);
    if (!program.launch())
        return 4;
    MainWindow *window = program.window();
    ManuscriptVisualEditor *editor = nullptr;
    QString message;
    const bool settled = test::waitUntil(
        [&] {
            editor = chapterEditor(window, startText);
            message = shownMessage(window);
            return editor || message.contains(QStringLiteral("This book is open"));
        },
        90000);
    if (!settled) {
        std::fprintf(stderr, "neither the chapter nor a refusal was shown\n");
        return 5;
    }
    report(QStringLiteral("message ") + message);
    report(QStringLiteral("chapter ") + (editor ? QStringLiteral("shown") : QStringLiteral("not shown")));
    if (!editor)
        return 0;
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" More words."));
    QAction *save = test::menuEntry(window->menuBar(), QStringLiteral("Save"));
    if (!save) {
        report(QStringLiteral("no save item"));
        return 6;
    }
    save->trigger();
    QCoreApplication::processEvents();
    report(QStringLiteral("after saving ") + shownMessage(window));

    // Once the notice is closed, the bar still says the book is read-only.
    for (MessageBar *bar : window->findChildren<MessageBar *>()) {
        auto *close = bar->findChild<QAbstractButton *>(QStringLiteral("MessageBarClose"));
        if (bar->isVisible() && close && close->isVisible())
            close->click();
    }
    QCoreApplication::processEvents();
    const auto markShown = [window]() {
        const QWidget *mark = window->findChild<QWidget *>(QStringLiteral("AppBarReadOnly"));
        return mark && mark->isVisible() ? QStringLiteral("shown") : QStringLiteral("not shown");
    };
    report(QStringLiteral("read-only mark ") + markShown());

    // The question about the unsaved words runs its own event loop: it is
    // answered from a timer, once, after its answers and its focus are
    // reported: the words are kept in a recovery copy.
    QTimer answering;
    answering.setInterval(50);
    bool asked = false;
    QObject::connect(&answering, &QTimer::timeout, [&asked] {
        QWidget *question = test::openWorkspaceQuestion();
        if (asked || !question)
            return;
        asked = true;
        QStringList answers;
        for (const QPushButton *button : question->findChildren<QPushButton *>())
            answers << button->objectName();
        report(QStringLiteral("answers ") + answers.join(QStringLiteral(", ")));
        test::reportQuestionFocus(question);
        auto *keep = question->findChild<QPushButton *>(QStringLiteral("PromptAction_Keep in a recovery copy"));
        auto *discard = question->findChild<QPushButton *>(QStringLiteral("PromptAction_Discard"));
        if (keep)
            keep->click();
        else if (discard)
            discard->click();
    });
    answering.start();
    QFileOpenEvent open(arguments[3]);
    QCoreApplication::sendEvent(qApp, &open);
    if (!test::waitUntil([&] { return chapterEditor(window, otherStartText) != nullptr; }, 90000)) {
        std::fprintf(stderr, "the other book was not shown\n");
        return 7;
    }
    // The bar draws what the window holds on a later turn than the editor.
    test::waitUntil([&] { return markShown() == QStringLiteral("not shown"); }, 30000);
    bool readOnlyNotice = false;
    for (const MessageBar *bar : window->findChildren<MessageBar *>())
        readOnlyNotice = readOnlyNotice || (bar->isVisible() && bar->text() == readOnlyText);
    report(QStringLiteral("with another book read-only notice ")
           + (readOnlyNotice ? QStringLiteral("shown") : QStringLiteral("gone")) + QStringLiteral(", mark ")
           + markShown());
    return 0;
}

// The owner's program: opens the book, reports "opened" once the chapter
// shows, and runs until it is told to end.
int ownTheBook(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    test::ChildProgram program(arguments);
    if (!program.launch())
        return 4;
    if (!test::waitUntil([&] { return chapterEditor(program.window(), startText) != nullptr; }, 90000)) {
        std::fprintf(stderr, "the chapter was not shown\n");
        return 5;
    }
    report(QStringLiteral("opened"));
    return QApplication::exec();
}

const bool registered =
    test::registerChildRole(readerRole, readTheBook) && test::registerChildRole(ownerRole, ownTheBook);

// Everything in the folder, and the folder, become the user's.
void giveTo(const QString &folder, uid_t uid)
{
    const auto own = [uid](const QString &path) {
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), uid, gid_t(uid)), 0) << qPrintable(path);
    };
    own(folder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (entries.hasNext())
        own(entries.next());
}

// Starts a program of the test as the user in a folder of its own: home,
// data, configuration and runtime folders, library and settings, on the
// display the test runs on.
void startProgram(QProcess &child, const QString &folder, const QString &role, const QString &book, uid_t uid,
                  const QStringList &more = {})
{
    test::makeProgramHome(folder);
    giveTo(folder, uid);
    test::startProgramInHome(child, folder, role, book, more);
}

// Runs the other user's program to its end, with a book of its own to open
// next in its folder; answers what it reported.
QString readerReport(const QString &folder, const QString &book)
{
    EXPECT_TRUE(QDir().mkpath(folder));
    const QString ownBook = QDir(folder).filePath(QStringLiteral("own.zembra"));
    test::makeOneChapterBook(ownBook, otherStartText);
    QProcess reader;
    startProgram(reader, folder, readerRole, book, test::otherUserId, {ownBook});
    if (!reader.waitForStarted(30000))
        return QStringLiteral("<not started>");
    bool ended = false;
    QObject::connect(&reader, &QProcess::finished, [&] { ended = true; });
    if (!test::waitUntil([&] { return ended; }, 180000)) {
        reader.kill();
        reader.waitForFinished(30000);
        return QStringLiteral("<never ended>");
    }
    return QString::fromUtf8(reader.readAllStandardOutput())
           + QStringLiteral("exit code %1\n").arg(reader.exitCode());
}

// The words of the book's first chapter.
QString chapterWords(const QString &path)
{
    ProjectDatabase book(path);
    for (const BookNode &node : book.listNodes()) {
        if (const std::optional<NodeVersion> version = book.getCurrentVersion(node.id))
            return version->content;
    }
    return QString();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(BookReadOnlyTest, AnotherUserIsToldAtOnceThatTheBookIsReadOnlyAndIsRefusedWhileItsOwnerHasItOpen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on an X server of its own, as its own CTest entry";
    ASSERT_TRUE(registered);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The superuser's book in a folder any user may read, the book readable
    // by all and written by its owner only.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString book = QDir(dir.path()).filePath(QStringLiteral("book.zembra"));
    test::makeOneChapterBook(book, startText);
    ASSERT_EQ(::chmod(QFile::encodeName(book).constData(), 0644), 0);
    const QByteArray before = fileBytes(book);

    // No program has it open: it opens, saying at once that it is read-only,
    // and says so still when a save is tried.
    const QString alone = readerReport(dir.filePath(QStringLiteral("reader")), book);
    EXPECT_TRUE(alone.contains(QStringLiteral("message ") + readOnlyText + u'\n')) << qPrintable(alone);
    EXPECT_TRUE(alone.contains(QStringLiteral("chapter shown\n"))) << qPrintable(alone);
    EXPECT_TRUE(alone.contains(QStringLiteral("after saving ") + readOnlyText + u'\n')) << qPrintable(alone);
    // And in its bar, once the notice is closed.
    EXPECT_TRUE(alone.contains(QStringLiteral("read-only mark shown\n"))) << qPrintable(alone);
    // Leaving it offers no Save, which could not save: the words may go
    // into a recovery copy, the answer the question opens on.
    EXPECT_TRUE(alone.contains(QStringLiteral("answers PromptAction_Discard, PromptAction_Cancel, "
                                              "PromptAction_Keep in a recovery copy\n")))
        << qPrintable(alone);
    EXPECT_TRUE(alone.contains(QStringLiteral("asked, focus on PromptAction_Keep in a recovery copy\n")))
        << qPrintable(alone);
    // Until another book opens.
    EXPECT_TRUE(alone.contains(QStringLiteral("with another book read-only notice gone, mark not shown\n")))
        << qPrintable(alone);
    EXPECT_TRUE(alone.endsWith(QStringLiteral("exit code 0\n"))) << qPrintable(alone);
    EXPECT_EQ(fileBytes(book), before);
    // The words are in the copy, in the other user's own folder.
    const QStringList copies = test::recoveryCopies(dir.filePath(QStringLiteral("reader")));
    ASSERT_EQ(copies.size(), 1) << qPrintable(copies.join(u' '));
    EXPECT_TRUE(chapterWords(copies.front()).contains(QStringLiteral("More words."))) << qPrintable(copies.front());

    // Its owner has it open: the other user's program is refused, and told
    // whose it is.
    QProcess owner;
    startProgram(owner, dir.filePath(QStringLiteral("owner")), ownerRole, book, ::geteuid());
    ASSERT_TRUE(owner.waitForStarted(30000));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            owner.waitForReadyRead(100);
            return owner.canReadLine() || owner.state() == QProcess::NotRunning;
        },
        120000));
    ASSERT_EQ(owner.readLine(), QByteArray("opened\n"));
    const struct passwd *ownerEntry = ::getpwuid(::geteuid());
    const QString ownerName = ownerEntry ? QString::fromLocal8Bit(ownerEntry->pw_name) : QString();
    const QString refused = readerReport(dir.filePath(QStringLiteral("second-reader")), book);
    EXPECT_TRUE(refused.contains(QStringLiteral("message Project could not be opened: This book is open in Zembra by "
                                                "another user of this computer (")
                                 + ownerName + QStringLiteral(").\n")))
        << qPrintable(refused);
    EXPECT_TRUE(refused.contains(QStringLiteral("chapter not shown\n"))) << qPrintable(refused);

    ASSERT_EQ(::kill(pid_t(owner.processId()), SIGTERM), 0);
    EXPECT_TRUE(owner.waitForFinished(60000));
    EXPECT_EQ(owner.exitCode(), 0);
}
