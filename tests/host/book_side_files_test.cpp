// The real program on a book in a folder other users may write, where
// another user put files beside the book before it was opened: a journal
// that would put that user's words into the book, and a backups folder that
// is a link to that user's folder. A child of the test program runs the
// program on the book and reports what its window says. Runs on an X server
// of its own (see tests/CMakeLists.txt).
#include "book_program_child.h"
#include "program_on_a_book_test.h"
#include "real_app_profile.h"

#include "data/store/project_database.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "ui_kit/message_bar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace zembra;

namespace {

using test::report;

const QString openingRole = QStringLiteral("book-side-files-opening");
const QString startText = QStringLiteral("Start.");
const QString otherText = QStringLiteral("Words another user wrote.");
constexpr uid_t otherUser = 65534;

// The child: the program on the book, reporting once that the book shows
// in the editor and each message its window shows (passing or lasting).
int openTheBook(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    test::ChildProgram program(arguments);
    if (!program.launch())
        return 4;
    MainWindow *window = program.window();
    QStringList seen;
    bool shown = false;
    QTimer watching;
    watching.setInterval(50);
    QObject::connect(&watching, &QTimer::timeout, [&] {
        const auto *editor = window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
        if (!shown && editor && editor->isVisible() && editor->toPlainText().contains(startText)) {
            shown = true;
            report(QStringLiteral("shown"));
        }
        for (const MessageBar *bar : window->findChildren<MessageBar *>()) {
            const QString line = (bar->showsLastingMessage() ? QStringLiteral("lasting ") : QStringLiteral("message "))
                                 + bar->text();
            if (bar->isVisible() && !seen.contains(line)) {
                seen << line;
                report(line);
            }
        }
    });
    watching.start();
    const int code = QApplication::exec();
    report(QStringLiteral("quit %1").arg(code));
    return code;
}

const bool registered = test::registerChildRole(openingRole, openTheBook);

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BookSideFilesTest : public test::ProgramOnABookTest
{
protected:
    void SetUp() override
    {
        ProgramOnABookTest::SetUp();
        if (!setUpGoesOn())
            return;
        ASSERT_TRUE(registered);
        // A folder every user may write, as /tmp is.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("books"))).constData(), 01777), 0);
        theirs = dir.filePath(QStringLiteral("theirs"));
        QDir(dir.path()).mkpath(QStringLiteral("theirs"));
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), otherUser, otherUser), 0);
        test::makeOneChapterBook(book, startText);
    }

    // What another user leaves as the book's journal: the journal of a write
    // cut short on a copy of the book that holds that user's words, so that,
    // replayed into the book, it puts them there.
    QByteArray journalWithOtherWords()
    {
        const QString copy = QDir(theirs).filePath(QStringLiteral("copy.zembra"));
        EXPECT_TRUE(QFile::copy(book, copy));
        {
            SQLite::Database raw(copy.toStdString(), SQLite::OPEN_READWRITE);
            raw.exec("UPDATE node_versions SET content = '" + otherText.toStdString() + "'");
            // Written without syncs, the journal counts its pages by its size.
            raw.exec("PRAGMA synchronous = OFF");
            raw.exec("BEGIN IMMEDIATE");
            raw.exec("UPDATE node_versions SET content = 'half written'");
            const QByteArray journal = readAll(copy + QStringLiteral("-journal"));
            raw.exec("ROLLBACK");
            return journal;
        }
    }

    void start(QProcess &child) { startOn(child, openingRole, book); }

    static void end(QProcess &child)
    {
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0);
    }

    QString theirs;
};

TEST_F(BookSideFilesTest, AJournalAnotherUserLeftBesideTheBookRefusesTheOpeningWithItsNameAndChangesNoWord)
{
    const QString journal = book + QStringLiteral("-journal");
    {
        QFile planted(journal);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write(journalWithOtherWords());
    }
    ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), otherUser, otherUser), 0);
    const QByteArray planted = readAll(journal);

    QProcess child;
    start(child);
    test::TypedWords reports(child);
    ASSERT_TRUE(test::waitForLine(reports, QStringLiteral("lasting Project could not be opened: The book was not opened")))
        << "the window did not say why the book was not opened";
    const QString said = reports.lineStartingWith(QStringLiteral("lasting Project could not be opened"));
    EXPECT_TRUE(said.contains(journal)) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("Remove it or move it away"))) << qPrintable(said);
    end(child);
    reports.read();
    EXPECT_TRUE(reports.lineStartingWith(QStringLiteral("shown")).isEmpty()) << "the book was opened";

    // The other user's file is as it was, and the book holds its own words.
    struct stat left = {};
    ASSERT_EQ(::lstat(QFile::encodeName(journal).constData(), &left), 0);
    EXPECT_EQ(left.st_uid, otherUser);
    EXPECT_EQ(readAll(journal), planted);
    ASSERT_TRUE(QFile::rename(journal, QDir(theirs).filePath(QStringLiteral("journal"))));
    EXPECT_EQ(test::storedChapterText(book), startText);
}

TEST_F(BookSideFilesTest, ABackupsFolderThatIsALinkToAnotherUsersFolderGetsNoCopyAndTheWindowSaysSo)
{
    const QString backups = dir.filePath(QStringLiteral("books/backups"));
    ASSERT_EQ(::symlink(QFile::encodeName(theirs).constData(), QFile::encodeName(backups).constData()), 0);

    QProcess child;
    start(child);
    test::TypedWords reports(child);
    ASSERT_TRUE(test::waitForLine(reports, QStringLiteral("shown"))) << "the book did not open";
    ASSERT_TRUE(test::waitForLine(reports, QStringLiteral("lasting The backups folder")))
        << "the window did not say that no backup was made";
    EXPECT_TRUE(reports.lineStartingWith(QStringLiteral("lasting The backups folder")).contains(backups));
    end(child);

    EXPECT_TRUE(QDir(theirs).isEmpty()) << qPrintable(QDir(theirs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' '));
    EXPECT_TRUE(QFileInfo(backups).isSymLink()) << "the link was replaced";
}

} // namespace
