// The real window in a process of its own: typing without a pause reaches the
// file while it goes on, and SIGTERM saves the rest and ends the program
// cleanly. The file is read with a second connection of the test's own.
#include "app_delegate.h"
#include "main_window.h"
#include "real_app_profile.h"
#include "termination_signals.h"

#include "app/app_entry.h"
#include "data/library/database_location.h"
#include "data/library/library_database.h"
#include "data/store/project_database.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/onboarding/welcome_onboarding_service.h"
#include "features/workspace/zembra_home.h"
#include "features/update/update_offer_controller.h"
#include "features/workspace/workspace_controllers.h"
#include "features/workspace/workspace_mode_registry.h"
#include "features/workspace/workspace_panes.h"
#include "features/workspace/workspace_services.h"
#include "session/command_registry.h"
#include "session/workspace_save_registry.h"
#include "support/child_role.h"
#include "support/event_wait.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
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

const QString typingRole = QStringLiteral("type-until-terminated");
const QString startText = QStringLiteral("Start.");
constexpr int typingIntervalMs = 150;

// The child: the host window with the App (no platform services, so no
// update check goes out), the termination signals as the program installs
// them, and a keystroke source typing one word every interval into the
// visual editor until the program ends. Each word is reported on stdout once
// typed.
int typeUntilTerminated(const QStringList &arguments)
{
    if (arguments.size() != 3)
        return 2;
    test::ChildProgram program(arguments);
    if (!program.launch())
        return 4;

    // The main editor, by the name the editor pane gives its text field.
    ManuscriptVisualEditor *editor = nullptr;
    const bool shown = test::waitUntil(
        [&] {
            editor = program.window()->findChild<ManuscriptVisualEditor *>(
                QStringLiteral("EditorBodyField"));
            return editor && editor->isVisible() && !editor->isReadOnly()
                   && editor->toPlainText().contains(startText);
        },
        60000);
    if (!shown) {
        const auto *home = program.window()->findChild<ZembraHome *>();
        std::fprintf(stderr, "the section was not shown: home %d loader %d editor %d visible %d text %s\n",
                     home != nullptr, home && home->showsLoader(), editor != nullptr, editor && editor->isVisible(),
                     editor ? qPrintable(editor->toPlainText().left(60)) : "");
        return 5;
    }
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" "));

    const int code = test::typeNumberedWordsUntilQuit(editor, QStringLiteral("word"), typingIntervalMs);
    std::printf("quit %d\n", code);
    std::fflush(stdout);
    return code;
}

const bool registered = test::registerChildRole(typingRole, typeUntilTerminated);


} // namespace

TEST(TerminationTest, TypingWithoutAPauseIsSavedAndSigtermSavesTheRestAndQuits)
{
    ASSERT_TRUE(registered);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString book = dir.filePath(QStringLiteral("book.zembra"));
    test::makeOneChapterBook(book, startText);

    QProcess child;
    test::startChildInFolder(child, dir.path(), typingRole,
                             {book, dir.filePath(QStringLiteral("library")),
                              dir.filePath(QStringLiteral("settings"))});
    ASSERT_TRUE(child.waitForStarted(10000));

    // Each word as the test hears of it (at or after its typing).
    test::TypedWords typed(child);
    const QStringList &words = typed.words();

    ASSERT_TRUE(test::waitUntil([&] { return !words.isEmpty(); }, 90000)) << "the child never typed";

    // Typing without a pause reaches the file while it goes on: the file
    // comes to hold a typed word while the child types on past it. (How long
    // a word may stay unsaved, five seconds, is the autosave timer's, shown
    // on its own clock by its tests.)
    // The file is read again each time a word is heard of.
    qsizetype typedBeforeSave = 0;
    const bool savedWhileTyping = test::waitUntil(
        [&] {
            if (words.size() == typedBeforeSave)
                return false;
            typedBeforeSave = words.size();
            return test::storedChapterText(book).contains(words.front());
        },
        120000);
    ASSERT_TRUE(savedWhileTyping) << "nothing saved while typing went on; a save usually comes within 5 s";
    ASSERT_TRUE(test::waitUntil([&] { return words.size() > typedBeforeSave + 1; }, 60000))
        << "the typing stopped";
    ASSERT_EQ(child.state(), QProcess::Running);
    std::printf("words typed: %lld\n", static_cast<long long>(words.size()));

    // SIGTERM: the program saves, quits through its event loop and exits 0.
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    ASSERT_TRUE(child.waitForFinished(30000));
    typed.read();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);

    // Every word the child typed, up to the signal, is in the file.
    const QString stored = test::storedChapterText(book);
    EXPECT_TRUE(stored.startsWith(startText)) << qPrintable(stored.left(80));
    const QStringList missing = typed.missingFrom(stored);
    EXPECT_TRUE(missing.isEmpty()) << "not saved: " << qPrintable(missing.join(u' '));
}
