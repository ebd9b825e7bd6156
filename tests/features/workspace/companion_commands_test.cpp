// The window's companion commands: the pinned section beside the editor and
// the continuous editor, and that no typed word of either is lost.
#include "export_road_fixture.h"
#include "workspace_window_fixture.h"

#include "features/editor/companion_commands.h"
#include "features/editor/continuous_editor_screen.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/editor_pane.h"
#include "features/editor/pinned_chapter_pane.h"
#include "features/editor/visual/manuscript_visual_editor.h"
#include "features/workspace/workspace_project_commands.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/zembra_home.h"
#include "session/project_session_controller.h"

#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace zembra::test {
namespace {

qint64 idOf(WorkspaceWindowState &state, const QString &title)
{
    for (const BookNode &node : state.services().projectSession().nodes()) {
        if (node.title == title)
            return node.id;
    }
    return 0;
}

TEST_F(WorkspaceWindowTest, PinnedAndMainEditorsKeepEveryTypedWordInItsOwnNodeThroughSwitchesAndQuit)
{
    const QString path = makeBook(QStringLiteral("Pin"));
    auto home = showWindow({.initialProjectPath = path}, environment(), QSize(1400, 900));
    WorkspaceWindowState &state = home->state();
    const qint64 one = idOf(state, QStringLiteral("One"));

    awaitTask(state.controllers().companions().togglePinnedCurrentNode());
    EXPECT_EQ(state.controllers().navigation().pinnedNodeId(), one);
    settle();
    // The selected node is pinned: the pane stays hidden.
    EXPECT_EQ(home->findChild<PinnedChapterPane *>(), nullptr);

    awaitTask(state.controllers().navigation().goToAdjacentNode(1));
    settle();
    auto *pane = home->findChild<PinnedChapterPane *>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->inputs().nodeId, one);
    pane->editor().contentController().setText(QStringLiteral("Pinned words"));
    state.services().editorController().contentController().setText(QStringLiteral("Main words"));

    // Moving on saves both editors first.
    awaitTask(state.controllers().navigation().goToAdjacentNode(1));
    settle();
    EXPECT_EQ(storedContent(QStringLiteral("Pin"), QStringLiteral("One")), QStringLiteral("Pinned words"));
    EXPECT_EQ(storedContent(QStringLiteral("Pin"), QStringLiteral("Two")), QStringLiteral("Main words"));

    pane = home->findChild<PinnedChapterPane *>();
    ASSERT_NE(pane, nullptr);
    pane->editor().contentController().setText(QStringLiteral("Pinned after"));
    pane->editor().titleController().setText(QStringLiteral("One renamed"));
    state.services().editorController().contentController().setText(QStringLiteral("Main after"));
    // Quitting writes what both hold.
    home.reset();
    EXPECT_EQ(storedContent(QStringLiteral("Pin"), QStringLiteral("One renamed")), QStringLiteral("Pinned after"));
    EXPECT_EQ(storedContent(QStringLiteral("Pin"), QStringLiteral("Two")), QStringLiteral("Main words"));
    EXPECT_EQ(storedContent(QStringLiteral("Pin"), QStringLiteral("Three")), QStringLiteral("Main after"));
}

// Keys typed at the end of an editor's text, as a user types them.
void typeAtEnd(ManuscriptVisualEditor *editor, const QString &text)
{
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, text);
}

TEST_F(WorkspaceWindowTest, TypedWordsOfBothEditorsSurviveSwitchesARestoredBackupAndQuitting)
{
    const QString path = makeBook(QStringLiteral("Restore"),
                                  {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")});
    ScriptedDialogs dialogs;
    ZembraHomeEnvironment env = environment();
    env.dialogs = &dialogs;
    auto home = showWindow({.initialProjectPath = path}, std::move(env), QSize(1400, 900));
    WorkspaceWindowState &state = home->state();
    auto pane = [&home]() -> ManuscriptVisualEditor * {
        auto *found = home->findChild<PinnedChapterPane *>();
        return found && found->isVisible() ? found->bodyField() : nullptr;
    };
    auto selectedTitle = [&state]() { return state.services().projectSession().selectedNode()->title; };

    // One is pinned; the main editor moves on to Two.
    awaitTask(state.controllers().companions().togglePinnedCurrentNode());
    awaitTask(state.controllers().navigation().goToAdjacentNode(1));
    settle();
    ASSERT_EQ(selectedTitle(), QStringLiteral("Two"));
    typeAtEnd(pane(), QStringLiteral(" pinned first"));
    typeAtEnd(home->editorPane()->bodyField(), QStringLiteral(" main first"));

    // Switching sections keeps the pane on One.
    awaitTask(state.controllers().navigation().goToAdjacentNode(1));
    settle();
    ASSERT_EQ(selectedTitle(), QStringLiteral("Three"));
    typeAtEnd(pane(), QStringLiteral(" pinned second"));
    typeAtEnd(home->editorPane()->bodyField(), QStringLiteral(" main second"));

    // A backup is restored: made of the file as it stands once both editors
    // saved, while a later change to Four is undone by the restore.
    dialogs.backupManager = [](ProjectDatabase &db, ProjectBackupService &backups) {
        const ProjectBackup backup = backups.createBackup(db, QStringLiteral("manual"));
        for (const BookNode &node : db.listNodes()) {
            if (node.title == QStringLiteral("Four"))
                db.updateVersionContent(QStringLiteral("Written after the backup"), db.getCurrentVersion(node.id)->id);
        }
        backups.restoreBackup(backup.path, db);
        return std::optional<bool>(true);
    };
    awaitTask(state.controllers().projectCommands().showBackupManager());
    settle();
    ASSERT_EQ(dialogs.backupManagerShown, 1);
    EXPECT_EQ(messages.last(), QStringLiteral("Project restored from backup"));
    // The restored book opens at its first section, the pinned one: the
    // pane stays hidden while its node is in the main editor.
    EXPECT_EQ(selectedTitle(), QStringLiteral("One"));
    EXPECT_EQ(pane(), nullptr);
    EXPECT_EQ(state.controllers().navigation().pinnedNodeId(), idOf(state, QStringLiteral("One")));
    awaitTask(state.controllers().navigation().selectNode(idOf(state, QStringLiteral("Three"))));
    settle();
    ASSERT_EQ(selectedTitle(), QStringLiteral("Three"));
    ASSERT_NE(pane(), nullptr);

    // Both editors show the restored text and go on taking keys.
    typeAtEnd(pane(), QStringLiteral(" pinned third"));
    typeAtEnd(home->editorPane()->bodyField(), QStringLiteral(" main third"));
    home.reset();

    // Read with a second connection: every typed word in its node, and the
    // current text of every node exactly what it should be.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement current(raw, "SELECT n.title, v.content FROM book_nodes n "
                                   "JOIN node_versions v ON v.node_id = n.id AND v.is_current = 1 "
                                   "WHERE n.trashed_at IS NULL ORDER BY n.id");
    QStringList stored;
    while (current.executeStep())
        stored << QString::fromStdString(current.getColumn(0).getString()) + QStringLiteral(": ")
                      + QString::fromStdString(current.getColumn(1).getString());
    EXPECT_EQ(stored, (QStringList{QStringLiteral("One: Text of One pinned first pinned second pinned third"),
                                   QStringLiteral("Two: Text of Two main first"),
                                   QStringLiteral("Three: Text of Three main second main third"),
                                   QStringLiteral("Four: Text of Four")}));
    // No version of any other node holds a typed word.
    SQLite::Statement versions(raw, "SELECT n.title, v.content FROM book_nodes n JOIN node_versions v ON v.node_id = n.id");
    while (versions.executeStep()) {
        const QString title = QString::fromStdString(versions.getColumn(0).getString());
        const QString content = QString::fromStdString(versions.getColumn(1).getString());
        if (title != QStringLiteral("One")) {
            EXPECT_FALSE(content.contains(QStringLiteral("pinned"))) << qPrintable(title);
        }
        if (title != QStringLiteral("Two") && title != QStringLiteral("Three")) {
            EXPECT_FALSE(content.contains(QStringLiteral("main"))) << qPrintable(title);
        }
    }
}

TEST_F(WorkspaceWindowTest, PinningTheSameNodeAgainClosesThePaneAndFoldersAreNeverPinned)
{
    const QString path = makeBook(QStringLiteral("Toggle"));
    auto state = startState({.initialProjectPath = path});
    awaitTask(state->controllers().companions().togglePinnedCurrentNode());
    EXPECT_TRUE(state->controllers().navigation().pinnedNodeId().has_value());
    awaitTask(state->controllers().companions().togglePinnedCurrentNode());
    EXPECT_FALSE(state->controllers().navigation().pinnedNodeId().has_value());
    BookNode folder;
    folder.nodeType = BookNodeType::folder;
    EXPECT_FALSE(CompanionCommands::canPin(folder));
    EXPECT_FALSE(CompanionCommands::canOpenContinuous(folder));
}

TEST_F(WorkspaceWindowTest, ContinuousEditorChangesReachTheMainEditorAndQuittingSavesItsSections)
{
    const QString path = makeBook(QStringLiteral("Flow"));
    auto state = startState({.initialProjectPath = path});
    const qint64 one = idOf(*state, QStringLiteral("One"));
    const qint64 two = idOf(*state, QStringLiteral("Two"));

    // The page changes the selected node's text and closes.
    state->setContinuousEditorPage([&](ContinuousEditorScreen &screen) -> QCoro::Task<int> {
        screen.sectionOf(one)->editor->contentController().setText(QStringLiteral("Written on the page"));
        screen.requestClose();
        co_return screen.result();
    });
    awaitTask(state->controllers().companions().showContinuousEditor(one));
    EXPECT_EQ(state->services().editorController().contentController().text(), QStringLiteral("Written on the page"));
    EXPECT_TRUE(state->services().editorController().isSaved());

    // A page still open when the program quits saves its sections too.
    WorkspaceWindowState *window = state.get();
    state->setContinuousEditorPage([window, two](ContinuousEditorScreen &screen) -> QCoro::Task<int> {
        screen.sectionOf(two)->editor->contentController().setText(QStringLiteral("Typed before quitting"));
        // The program ends while the page is open.
        window->teardown();
        co_return 0;
    });
    awaitTask(state->controllers().companions().showContinuousEditor(two));
    state.reset();
    EXPECT_EQ(storedContent(QStringLiteral("Flow"), QStringLiteral("Two")), QStringLiteral("Typed before quitting"));
    EXPECT_EQ(storedContent(QStringLiteral("Flow"), QStringLiteral("One")), QStringLiteral("Written on the page"));
}

} // namespace
} // namespace zembra::test
