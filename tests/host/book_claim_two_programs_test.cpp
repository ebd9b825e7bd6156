// Two real programs on one book, each with its own home, settings and runtime
// folder, so that nothing but the claim on the book stands between them: the
// second is refused with the message in its message bar and opens nothing,
// under the book's name or another name of the same file, and the words typed
// in the first, before and after, are in the file. And one real program
// beside claim files no program holds: it opens the book without hanging and
// ends as asked. Runs on an X server of its own (see tests/CMakeLists.txt).
#include "book_program_child.h"
#include "real_app_profile.h"

#include "data/store/project_database.h"
#include "data/store/project_file_claim.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "support/child_role.h"
#include "support/event_wait.h"
#include "ui_kit/message_bar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace zembra;

namespace {

const QString firstRole = QStringLiteral("claim-first-program-typing");
const QString secondRole = QStringLiteral("claim-second-program");
const QString openRole = QStringLiteral("claim-open-and-run");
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
    test::beginTypingAtTheEnd(editor);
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
                if (bar->text().contains(QStringLiteral("This book is open")))
                    message = bar->text();
            }
            return !message.isEmpty();
        },
        90000);
    if (!told) {
        std::fprintf(stderr, "no message about the book\n");
        return 5;
    }
    test::report(QStringLiteral("message ") + message);
    test::report(QStringLiteral("chapter ")
                 + (chapterEditor(program.window()) ? QStringLiteral("shown") : QStringLiteral("not shown")));
    return 0;
}

// A program started with the book, as the desktop entry starts it. Should it
// ask whether to open the book anyway, it reports the question and answers
// "Open anyway" (the question runs its own event loop, so it is watched for
// from a timer). Reports "opened" once the chapter is shown and runs until
// it is told to end.
int openAndRun(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    test::ChildProgram program(arguments);
    QTimer answering;
    answering.setInterval(50);
    QObject::connect(&answering, &QTimer::timeout, [&answering] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() != QLatin1String("WorkspacePromptDialog") || !widget->isVisible())
                continue;
            auto *openAnyway = widget->findChild<QPushButton *>(QStringLiteral("PromptAction_Open anyway"));
            if (!openAnyway)
                continue;
            QStringList texts;
            for (const QLabel *label : widget->findChildren<QLabel *>())
                texts << label->text();
            test::report(QStringLiteral("asked ") + texts.join(u' ').replace(u'\n', u' '));
            answering.stop();
            openAnyway->click();
            return;
        }
    });
    answering.start();
    if (!program.launch())
        return 4;
    if (!test::waitUntil([&] { return chapterEditor(program.window()) != nullptr; }, 90000)) {
        std::fprintf(stderr, "the chapter was not shown\n");
        return 5;
    }
    test::report(QStringLiteral("opened"));
    return QApplication::exec();
}

const bool registered = test::registerChildRole(firstRole, typeIntoTheBook)
                        && test::registerChildRole(secondRole, openTheClaimedBook)
                        && test::registerChildRole(openRole, openAndRun);

// The lines a child has written, as they come.
class ChildLines
{
public:
    explicit ChildLines(QProcess &child) : _child(child) {}
    // Waits (bounded) for a line that starts with the prefix; answers it, or
    // none.
    std::optional<QString> waitFor(const QString &prefix)
    {
        std::optional<QString> found;
        test::waitUntil(
            [&] {
                _pending += QString::fromUtf8(_child.readAllStandardOutput());
                for (const QString &line : _pending.split(u'\n')) {
                    if (line.startsWith(prefix))
                        found = line;
                }
                return found.has_value() || _child.state() == QProcess::NotRunning;
            },
            120000);
        return found;
    }

private:
    QProcess &_child;
    QString _pending;
};

// Starts a program of the test in a folder of its own: home, data,
// configuration and runtime folders, library and settings, on the display
// the test runs on.
void startProgram(QProcess &child, const QString &folder, const QString &role, const QString &book)
{
    test::makeProgramHome(folder);
    test::startProgramInHome(child, folder, role, book);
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
    test::makeOneChapterBook(book, startText);

    QProcess first;
    startProgram(first, dir.filePath(QStringLiteral("first")), firstRole, book);
    ASSERT_TRUE(first.waitForStarted(30000));
    test::TypedWords typed(first);
    const QStringList &words = typed.words();
    ASSERT_TRUE(test::waitUntil([&] { return !words.isEmpty(); }, 120000)) << "the first program never typed";

    const std::optional<ProjectClaimHolder> claim =
        ProjectFileClaim::readClaimFile(ProjectFileClaim::lockFilePath(book));
    ASSERT_TRUE(claim) << "the first program did not claim the book";
    EXPECT_EQ(claim->pid, first.processId());

    // The book under its own name, and under a second name of the same file
    // (a hard link), each in a program of another session. Beside the second
    // name no claim file says whose the claim is.
    const QString link = QDir(dir.path()).filePath(QStringLiteral("second-name.zembra"));
    ASSERT_EQ(::link(QFile::encodeName(book).constData(), QFile::encodeName(link).constData()), 0);
    const std::pair<QString, QString> openings[] = {
        {book, QStringLiteral("This book is open in Zembra in another session of your account on this computer.")},
        {link, QStringLiteral("This book is open in another Zembra.")},
    };
    for (const auto &[name, refusal] : openings) {
        SCOPED_TRACE(qPrintable(QFileInfo(name).fileName()));
        QProcess second;
        startProgram(second, dir.filePath(QStringLiteral("second-") + QFileInfo(name).baseName()), secondRole, name);
        ASSERT_TRUE(second.waitForStarted(30000));
        bool secondEnded = false;
        QObject::connect(&second, &QProcess::finished, [&] { secondEnded = true; });
        ASSERT_TRUE(test::waitUntil([&] { return secondEnded; }, 180000)) << "the second program never ended";
        EXPECT_EQ(second.exitCode(), 0);
        const QString answer = QString::fromUtf8(second.readAllStandardOutput());
        EXPECT_TRUE(answer.contains(QStringLiteral("message Project could not be opened: ") + refusal + u'\n'))
            << qPrintable(answer);
        EXPECT_TRUE(answer.contains(QStringLiteral("chapter not shown\n"))) << qPrintable(answer);
    }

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

TEST(BookClaimTwoProgramsTest, AClaimNoProgramHoldsNeverKeepsTheBookShutOrTheProgramStuck)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on an X server of its own, as its own CTest entry";
    ASSERT_TRUE(registered);
    struct Case
    {
        const char *name;
        std::function<void(const QString &claimFile)> make;
        bool asks; // whether to open anyway
    };
    const std::vector<Case> cases = {
        {"an empty claim file", [](const QString &claimFile) {
             QFile file(claimFile);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }, false},
        {"a FIFO named like the claim file",
         [](const QString &claimFile) { ASSERT_EQ(::mkfifo(QFile::encodeName(claimFile).constData(), 0600), 0); },
         false},
        {"the claim of another computer",
         [](const QString &claimFile) {
             QFile file(claimFile);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("Zembra book claim\nprogram=Zembra\npid=4242\nhost=writers-laptop\n"
                        "machine=0123456789abcdef0123456789abcdef\nsince=2026-03-01T09:30:00Z\n");
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString book = QDir(dir.path()).filePath(QStringLiteral("book.zembra"));
        test::makeOneChapterBook(book, startText);
        const QString claimFile = ProjectFileClaim::lockFilePath(book);
        c.make(claimFile);

        QProcess program;
        startProgram(program, dir.filePath(QStringLiteral("program")), openRole, book);
        ASSERT_TRUE(program.waitForStarted(30000));
        ChildLines lines(program);
        if (c.asks) {
            const std::optional<QString> asked = lines.waitFor(QStringLiteral("asked "));
            ASSERT_TRUE(asked) << "no question about the other computer's claim";
            EXPECT_TRUE(asked->contains(QStringLiteral("Open the book anyway?"))) << qPrintable(*asked);
            EXPECT_TRUE(asked->contains(QStringLiteral("writers-laptop"))) << qPrintable(*asked);
            EXPECT_TRUE(asked->contains(QStringLiteral(".book.zembra.lock"))) << qPrintable(*asked);
        }
        const bool opened = lines.waitFor(QStringLiteral("opened")).has_value();
        EXPECT_TRUE(opened) << "the book did not open";
        if (opened) {
            const std::optional<ProjectClaimHolder> claim = ProjectFileClaim::readClaimFile(claimFile);
            ASSERT_TRUE(claim) << "the program wrote no claim file of its own";
            EXPECT_EQ(claim->pid, program.processId());
        }
        ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
        const bool ended = program.waitForFinished(60000);
        EXPECT_TRUE(ended) << "the program did not end on SIGTERM";
        if (!ended) {
            program.kill();
            program.waitForFinished(30000);
            continue;
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(claimFile)) << "the program left its claim file behind";
    }
}
