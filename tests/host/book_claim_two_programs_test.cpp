// Two real programs on one book, each with its own home, settings and runtime
// folder, so that nothing but the claim beside the book stands between them:
// the second is refused with the message in its message bar and opens
// nothing, and the words typed in the first, before and after, are in the
// file. Runs on an X server of its own (see tests/CMakeLists.txt).
#include "real_app_profile.h"

#include "data/store/project_database.h"
#include "data/store/project_file_claim.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "ui_kit/message_bar.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace zembra;

namespace {

const QString firstRole = QStringLiteral("claim-first-program-typing");
const QString secondRole = QStringLiteral("claim-second-program");
const QString startText = QStringLiteral("Start.");
constexpr int typingIntervalMs = 150;

// The main editor once it shows the book's chapter, or null.
ManuscriptVisualEditor *chapterEditor(QWidget *window)
{
    auto *editor = window->findChild<ManuscriptVisualEditor *>(QStringLiteral("EditorBodyField"));
    return editor && editor->isVisible() && !editor->isReadOnly() && editor->toPlainText().contains(startText)
               ? editor
               : nullptr;
}

// The first program: opens the book and types a word every interval into its
// chapter, reporting each on stdout, until it is told to end.
int typeIntoTheBook(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    test::ChildProgram program(arguments);
    if (!program.launch())
        return 4;
    ManuscriptVisualEditor *editor = nullptr;
    if (!test::waitUntil([&] { return (editor = chapterEditor(program.window())) != nullptr; }, 90000)) {
        std::fprintf(stderr, "the chapter was not shown\n");
        return 5;
    }
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" "));
    return test::typeNumberedWordsUntilQuit(editor, QStringLiteral("first"), typingIntervalMs);
}

// The second program: started with the same book, as the desktop entry
// starts it. Reports what its message bar says about the book and whether the
// book's chapter is shown, and ends.
int openTheClaimedBook(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    test::ChildProgram program(arguments);
    if (!program.launch())
        return 4;
    QString message;
    const bool told = test::waitUntil(
        [&] {
            for (const MessageBar *bar : program.window()->findChildren<MessageBar *>()) {
                if (bar->text().contains(ProjectFileClaimedException::openHereMessage))
                    message = bar->text();
            }
            return !message.isEmpty();
        },
        90000);
    if (!told) {
        std::fprintf(stderr, "no message about the book\n");
        return 5;
    }
    std::printf("message %s\n", qPrintable(message));
    std::printf("chapter %s\n", chapterEditor(program.window()) ? "shown" : "not shown");
    std::fflush(stdout);
    return 0;
}

const bool registered =
    test::registerChildRole(firstRole, typeIntoTheBook) && test::registerChildRole(secondRole, openTheClaimedBook);

// Starts a program of the test in a folder of its own: home, data,
// configuration and runtime folders, library and settings, on the display
// the test runs on.
void startProgram(QProcess &child, const QString &folder, const QString &role, const QString &book)
{
    const QDir dir(folder);
    for (const char *sub : {"data", "config", "runtime", "library", "settings"})
        dir.mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                test::childRoleArguments(role, {book, dir.filePath(QStringLiteral("library")),
                                                dir.filePath(QStringLiteral("settings"))}));
}


} // namespace

TEST(BookClaimTwoProgramsTest, TheSecondProgramIsRefusedAndTheFirstKeepsWriting)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on an X server of its own, as its own CTest entry";
    ASSERT_TRUE(registered);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString book = QDir(dir.path()).filePath(QStringLiteral("book.zembra"));
    {
        ProjectDatabase db(book);
        test::writeOneChapterBook(db, QStringLiteral("en"), startText);
        db.close();
    }

    QProcess first;
    startProgram(first, dir.filePath(QStringLiteral("first")), firstRole, book);
    ASSERT_TRUE(first.waitForStarted(30000));
    test::TypedWords typed(first);
    const QStringList &words = typed.words();
    ASSERT_TRUE(test::waitUntil([&] { return !words.isEmpty(); }, 120000)) << "the first program never typed";

    QLockFile claim(ProjectFileClaim::lockFilePath(book));
    qint64 claimPid = 0;
    QString host;
    QString application;
    ASSERT_TRUE(claim.getLockInfo(&claimPid, &host, &application)) << "the first program did not claim the book";
    EXPECT_EQ(claimPid, first.processId());

    QProcess second;
    startProgram(second, dir.filePath(QStringLiteral("second")), secondRole, book);
    ASSERT_TRUE(second.waitForStarted(30000));
    bool secondEnded = false;
    QObject::connect(&second, &QProcess::finished, [&] { secondEnded = true; });
    ASSERT_TRUE(test::waitUntil([&] { return secondEnded; }, 180000)) << "the second program never ended";
    EXPECT_EQ(second.exitCode(), 0);
    const QString answer = QString::fromUtf8(second.readAllStandardOutput());
    EXPECT_TRUE(answer.contains(QStringLiteral(
        "message Project could not be opened: This book is open in another window of Zembra.\n")))
        << qPrintable(answer);
    EXPECT_TRUE(answer.contains(QStringLiteral("chapter not shown\n"))) << qPrintable(answer);

    // The first types on after the refusal, and every word it typed reaches
    // the file once it is told to end.
    const qsizetype typedBeforeRefusal = words.size();
    ASSERT_TRUE(test::waitUntil([&] { return words.size() > typedBeforeRefusal + 2; }, 60000))
        << "the first program stopped typing";
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(60000));
    typed.read();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    const QString stored = test::storedChapterText(book);
    EXPECT_TRUE(stored.startsWith(startText)) << qPrintable(stored.left(80));
    const QStringList missing = typed.missingFrom(stored);
    EXPECT_TRUE(missing.isEmpty()) << "not saved: " << qPrintable(missing.join(u' '));
    EXPECT_FALSE(QFile::exists(ProjectFileClaim::lockFilePath(book))) << "the first program left its claim behind";
}
