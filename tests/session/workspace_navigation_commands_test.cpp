/*
 * Drives the navigation commands against real book files: opening a book, selecting a node and
 * stepping to a neighbour. A command may first await a decision, which the tests supply as a
 * coroutine with a fixed answer, a call counter and an optional action that runs before the
 * answer. That action changes the book, the selection or the open project in the middle of a
 * command, to show what the command still does afterwards. Commands and tests share one session,
 * so each outcome is checked both in the returned status and in the session's selection.
 */
#include "session/workspace_navigation_commands.h"

#include "features/feature_fixture.h"
#include "support/event_wait.h"

#include "session/project_session_controller.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

// The lambda is itself the coroutine and reads its captures from the closure, so the decision must
// outlive the task it returns. The counter and whatever the action refers to must live as long.
AsyncDecision answer(bool value, int *calls = nullptr, std::function<void()> meanwhile = {})
{
    return [value, calls, meanwhile]() -> QCoro::Task<bool> {
        if (calls)
            ++*calls;
        // Runs before the answer is given, so the command that waits finds the change already made
        // when it goes on.
        if (meanwhile)
            meanwhile();
        co_return value;
    };
}

class NavigationTest : public ::testing::Test
{
protected:
    // The order of the members matters: the database is created through the files, and the
    // commands are built on the session. Destruction runs the other way, so the commands go before
    // the session and the files go last.
    test::ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("book"));
    ProjectSessionController session;
    WorkspaceNavigationCommands navigation{session};

    // Waits for the task to end, so a test can read the result and the session straight after the
    // call.
    WorkspaceNavigationResult select(std::optional<qint64> id, AsyncDecision confirm, bool skip = false)
    {
        return test::awaitTask(navigation.selectNode(id, std::move(confirm), skip));
    }
    // With saved true the step goes ahead without asking the save decision.
    WorkspaceNavigationResult step(int offset, bool saved, AsyncDecision save)
    {
        return test::awaitTask(navigation.selectAdjacent(offset, saved, std::move(save)));
    }
};

} // namespace

TEST_F(NavigationTest, OpeningSelectsTheFirstNodeInReadingOrder)
{
    struct Case
    {
        const char *name;
        std::function<void(ProjectDatabase &)> build;
        bool expectNode;
        bool expectVersion;
        QString title;
    };
    // Opening has three outcomes here: no node at all, a folder selected without a version, and a
    // chapter that is given a version although it was added with none.
    const std::vector<Case> cases{
        {"empty book", [](ProjectDatabase &) {}, false, false, {}},
        {"folder first",
         [](ProjectDatabase &d) {
             const qint64 folder = test::addNode(d, QStringLiteral("Folder"), BookNodeType::folder);
             test::addNode(d, QStringLiteral("Inside"), BookNodeType::chapter, folder);
         },
         true, false, QStringLiteral("Folder")},
        {"chapter without version gets a draft",
         [](ProjectDatabase &d) { test::addNode(d, QStringLiteral("One"), BookNodeType::chapter, {}, std::nullopt); },
         true, true, QStringLiteral("One")},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case has a book of its own, so no node of an earlier case can come first.
        auto project = files.create(QStringLiteral("case%1").arg(n++));
        c.build(*project);
        const auto result = navigation.openProject(project, project->path());
        EXPECT_EQ(result.status, WorkspaceNavigationStatus::completed) << c.name;
        EXPECT_EQ(result.node.has_value(), c.expectNode) << c.name;
        EXPECT_EQ(result.version.has_value(), c.expectVersion) << c.name;
        // The empty book yields no node, and an empty optional must not be dereferenced.
        if (c.expectNode) {
            EXPECT_EQ(result.node->title, c.title) << c.name;
        }
    }
}

TEST_F(NavigationTest, SelectingAsksToLeaveOnlyWhenTheNodeChanges)
{
    const qint64 one = test::addNode(*db, QStringLiteral("One"));
    const qint64 two = test::addNode(*db, QStringLiteral("Two"));
    navigation.openProject(db, db->path());

    int asked = 0;
    // Opening has already selected the first node, so this asks for the node that is current and
    // the counter stays at 0.
    auto result = select(one, answer(true, &asked));
    EXPECT_EQ(result.status, WorkspaceNavigationStatus::unchanged);
    EXPECT_EQ(result.node->id, one);
    EXPECT_EQ(asked, 0);

    result = select(two, answer(false, &asked));
    EXPECT_EQ(result.status, WorkspaceNavigationStatus::cancelled);
    EXPECT_EQ(session.selectedNodeId(), one);
    EXPECT_EQ(asked, 1);

    result = select(two, answer(true, &asked));
    EXPECT_EQ(result.status, WorkspaceNavigationStatus::completed);
    EXPECT_EQ(result.version->nodeId, two);

    // An id the book does not hold is a status with the reason, not an error.
    result = select(999, answer(true));
    EXPECT_EQ(result.status, WorkspaceNavigationStatus::unavailable);
    EXPECT_EQ(result.error, QStringLiteral("Node 999 was not found."));
    EXPECT_EQ(session.selectedNodeId(), two);

    // The decision answers false and the selection is cleared all the same: a refusal holds back a
    // move to another node, not a move to none.
    result = select(std::nullopt, answer(false));
    EXPECT_EQ(result.status, WorkspaceNavigationStatus::completed);
    EXPECT_FALSE(result.node);
    EXPECT_FALSE(session.selectedNodeId());
}

TEST_F(NavigationTest, AProjectReplacedWhileAskingDropsTheSelection)
{
    test::addNode(*db, QStringLiteral("One"));
    const qint64 two = test::addNode(*db, QStringLiteral("Two"));
    navigation.openProject(db, db->path());
    auto other = files.create(QStringLiteral("other"));
    test::addNode(*other, QStringLiteral("A"));
    test::addNode(*other, QStringLiteral("B"));

    // The answer is yes, but by then another book is open. The id was chosen in the first book and
    // could name a different node in this one, so it must not be carried over.
    const auto result = select(two, answer(true, nullptr, [&] { navigation.openProject(other, other->path()); }));
    EXPECT_EQ(result.status, WorkspaceNavigationStatus::cancelled);
    EXPECT_TRUE(session.isCurrentProject(other));
    EXPECT_NE(session.selectedNodeId(), two);
}

TEST_F(NavigationTest, SteppingThroughTheBook)
{
    const qint64 one = test::addNode(*db, QStringLiteral("One"));
    const qint64 two = test::addNode(*db, QStringLiteral("Two"));
    const qint64 three = test::addNode(*db, QStringLiteral("Three"));
    navigation.openProject(db, db->path());
    EXPECT_FALSE(navigation.canGoPrevious());
    EXPECT_TRUE(navigation.canGoNext());

    int saves = 0;
    // A step of 0, or one before the first node, is turned down before the save is asked for, so
    // the counter stays at 0.
    EXPECT_EQ(step(0, false, answer(true, &saves)).status, WorkspaceNavigationStatus::unavailable);
    EXPECT_EQ(step(-1, false, answer(true, &saves)).status, WorkspaceNavigationStatus::unavailable);
    EXPECT_EQ(saves, 0);

    EXPECT_EQ(step(1, false, answer(false, &saves)).status, WorkspaceNavigationStatus::saveFailed);
    EXPECT_EQ(session.selectedNodeId(), one);
    EXPECT_EQ(saves, 1);

    // The save would answer false, yet the step completes and the counter stays at 1, because
    // saved is true.
    auto result = step(1, true, answer(false, &saves));
    EXPECT_EQ(result.status, WorkspaceNavigationStatus::completed);
    EXPECT_EQ(result.node->id, two);
    EXPECT_EQ(saves, 1);

    // This step asks for the second save and reaches the last node; the one after it has no target
    // and leaves the counter at 2.
    result = step(1, false, answer(true, &saves));
    EXPECT_EQ(result.node->id, three);
    EXPECT_FALSE(navigation.canGoNext());
    EXPECT_EQ(step(1, false, answer(true, &saves)).status, WorkspaceNavigationStatus::unavailable);
    EXPECT_EQ(saves, 2);
}

TEST_F(NavigationTest, TheStepTargetIsWorkedOutAfterTheSave)
{
    const qint64 one = test::addNode(*db, QStringLiteral("One"));
    const qint64 two = test::addNode(*db, QStringLiteral("Two"));
    const qint64 three = test::addNode(*db, QStringLiteral("Three"));
    navigation.openProject(db, db->path());

    // The neighbour goes to the trash while the save runs: the step lands on
    // the node that follows now.
    auto result = step(1, false, answer(true, nullptr, [&] { session.trashNode(two); }));
    EXPECT_EQ(result.status, WorkspaceNavigationStatus::completed);
    EXPECT_EQ(result.node->id, three);

    // The last neighbour vanishes: a status, not an error.
    test::awaitTask(navigation.selectNode(one, AsyncDecision(), true));
    // Two is already in the trash, so once Three follows it One has no neighbour left and stays
    // selected.
    result = step(1, false, answer(true, nullptr, [&] { session.trashNode(three); }));
    EXPECT_EQ(result.status, WorkspaceNavigationStatus::unavailable);
    EXPECT_EQ(session.selectedNodeId(), one);
}

TEST_F(NavigationTest, AStepIsDroppedWhenTheSelectionMovedDuringTheSave)
{
    const qint64 one = test::addNode(*db, QStringLiteral("One"));
    test::addNode(*db, QStringLiteral("Two"));
    const qint64 three = test::addNode(*db, QStringLiteral("Three"));
    navigation.openProject(db, db->path());
    ASSERT_EQ(session.selectedNodeId(), one);

    // The save succeeds, but the step was asked for from One and the selection is now on Three. It
    // is dropped, not counted again from the new place.
    const auto result = step(1, false, answer(true, nullptr, [&] { session.selectNode(three); }));
    EXPECT_EQ(result.status, WorkspaceNavigationStatus::cancelled);
    EXPECT_EQ(session.selectedNodeId(), three);
}

TEST_F(NavigationTest, ANodeOutsideTheReadingOrderCannotStep)
{
    const qint64 folder = test::addNode(*db, QStringLiteral("Folder"), BookNodeType::folder);
    const qint64 orphan = test::addNode(*db, QStringLiteral("Orphan"), BookNodeType::chapter, folder);
    test::addNode(*db, QStringLiteral("Other"));
    // Only the parent row goes to the trash: the child stays listed, but its
    // parent is not in the list.
    db->database().exec("UPDATE book_nodes SET trashed_at = 1 WHERE id = " + std::to_string(folder));
    navigation.openProject(db, db->path());
    // Selected through the session directly, which puts the selection on a node the reading order
    // does not hold.
    session.selectNode(orphan);

    // The index -1 means no place in the order. Taken as a position, a step of 1 would give 0 and
    // land on the first node, so the step has to be refused.
    EXPECT_EQ(navigation.selectedNodeIndex(), -1);
    EXPECT_FALSE(navigation.canGoPrevious());
    EXPECT_FALSE(navigation.canGoNext());
    EXPECT_EQ(step(1, true, answer(true)).status, WorkspaceNavigationStatus::unavailable);
}
