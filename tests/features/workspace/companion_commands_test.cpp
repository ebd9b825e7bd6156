// The window's companion commands: the pinned section beside the editor and
// the continuous editor, and that no typed word of either is lost.
#include "workspace_window_fixture.h"

#include "features/editor/companion_commands.h"
#include "features/editor/continuous_editor_screen.h"
#include "features/editor/editor_controller.h"
#include "features/editor/editor_text_model.h"
#include "features/editor/pinned_chapter_pane.h"
#include "features/workspace/workspace_navigation_controller.h"
#include "features/workspace/workspace_services.h"
#include "features/workspace/zembra_home.h"
#include "session/project_session_controller.h"

namespace zembra::test {
namespace {

qint64 idOf(ZembraHomeState &state, const QString &title)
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
    ZembraHomeState &state = home->state();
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
    ZembraHomeState *window = state.get();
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
