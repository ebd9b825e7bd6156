// Snapshot undo and redo of one board, written back through the store.
#include "features/idea_map/idea_map_undo_history.h"
#include "idea_map_test_project.h"

using namespace zembra;
using namespace zembra::testing;

namespace {

// Adds one board and its history to the project fixture; snapshots are read from the store, so
// each comparison shows what was really written.
class IdeaMapUndoHistoryTest : public IdeaMapProjectTest
{
protected:
    void SetUp() override
    {
        // The base opens the project first, as the board is created in it.
        IdeaMapProjectTest::SetUp();
        boardId = db->createIdeaMapBoard(QStringLiteral("Plot")).id;
    }

    IdeaMapSnapshot current()
    {
        const StoredBoard stored = board(boardId);
        return {stored.cards, stored.connections, stored.groups};
    }

    // One recorded change, as a command makes it: the snapshot first, then
    // the write.
    qint64 addNote(const QString &title)
    {
        history.remember(current());
        return note(boardId, title, 0, 0);
    }

    std::vector<QString> titles()
    {
        std::vector<QString> result;
        for (const IdeaMapCard &card : db->listIdeaMapCards(boardId))
            result.push_back(card.title);
        return result;
    }

    IdeaMapUndoHistory history;
    qint64 boardId = 0;
};

} // namespace

TEST_F(IdeaMapUndoHistoryTest, KeepsTheLatestHundredChanges)
{
    // One change more than the history keeps, so the oldest snapshot, that of the empty board, is
    // dropped.
    for (int i = 1; i <= 101; ++i)
        addNote(QString::number(i));
    EXPECT_EQ(history.undoCount(), 100u);
    int steps = 0;
    while (history.canUndo()) {
        // The present state is handed in so that it can become the redo step.
        ASSERT_TRUE(history.undo(current(), *db, boardId).has_value());
        ++steps;
    }
    // The last undo restores the snapshot taken before note 2, which holds note 1.
    EXPECT_EQ(steps, 100);
    // The first change cannot be undone: its card stays.
    EXPECT_EQ(titles(), std::vector<QString>{QStringLiteral("1")});
    EXPECT_EQ(history.redoCount(), 100u);
    EXPECT_FALSE(history.undo(current(), *db, boardId).has_value());
}

TEST_F(IdeaMapUndoHistoryTest, UndoRemovesACardWithItsConnectionsAndRedoBringsBackTheSameIds)
{
    const qint64 a = addNote(QStringLiteral("A"));
    // One snapshot covers the two writes that follow, so a single undo takes back the card and its
    // connection together.
    history.remember(current());
    const qint64 b = note(boardId, QStringLiteral("B"), 300, 0);
    const qint64 link = db->createIdeaMapConnection(boardId, a, b, QStringLiteral("then"));
    const IdeaMapSnapshot withB = current();

    const auto undone = history.undo(current(), *db, boardId);
    ASSERT_TRUE(undone.has_value());
    // The returned snapshot must equal a fresh read of the board.
    EXPECT_EQ(*undone, current());
    EXPECT_EQ(titles(), std::vector<QString>{QStringLiteral("A")});
    EXPECT_TRUE(db->listIdeaMapConnections(boardId).empty());
    EXPECT_TRUE(history.canRedo());

    const auto redone = history.redo(current(), *db, boardId);
    ASSERT_TRUE(redone.has_value());
    // Same ids, times and fields as before the undo.
    EXPECT_EQ(current(), withB);
    // The connection comes back under its old id, not as a new row.
    EXPECT_EQ(db->listIdeaMapConnections(boardId).at(0).id, link);
    EXPECT_EQ(history.undoCount(), 2u);
    EXPECT_FALSE(history.canRedo());
}

TEST_F(IdeaMapUndoHistoryTest, ANewChangeAfterUndoForgetsTheRedoSteps)
{
    addNote(QStringLiteral("A"));
    addNote(QStringLiteral("B"));
    history.undo(current(), *db, boardId);
    EXPECT_TRUE(history.canRedo());
    addNote(QStringLiteral("C"));
    EXPECT_FALSE(history.canRedo());
    // Undo took B off the stack, so the two steps left are those of A and C.
    EXPECT_EQ(history.undoCount(), 2u);

    history.clear();
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST_F(IdeaMapUndoHistoryTest, AFailedWriteLeavesTheBoardAndStillMovesTheStacks)
{
    addNote(QStringLiteral("A"));
    IdeaMapSnapshot foreign = current();
    // A card that names another board makes the restore throw.
    foreign.cards.at(0).boardId = boardId + 1;
    history.remember(foreign);
    const IdeaMapSnapshot before = current();

    EXPECT_ANY_THROW(history.undo(current(), *db, boardId));
    // Nothing of the failed restore may remain, so the board equals the read made just before.
    EXPECT_EQ(current(), before);
    // Two steps were remembered: the failed undo used up one and left one, and the state it was
    // given became the single redo step.
    EXPECT_EQ(history.undoCount(), 1u);
    EXPECT_EQ(history.redoCount(), 1u);
}

TEST_F(IdeaMapUndoHistoryTest, OnlyCardsThatExistAfterARestoreStaySelected)
{
    const qint64 a = addNote(QStringLiteral("A"));
    const qint64 b = addNote(QStringLiteral("B"));
    const qint64 c = addNote(QStringLiteral("C"));
    // The latest snapshot was taken before C was written, so it holds A and B.
    const auto restored = history.undo(current(), *db, boardId);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(IdeaMapUndoHistory::survivingSelection({a, b, c}, *restored), (std::set<qint64>{a, b}));
    // A selection of nothing but vanished cards ends up empty.
    EXPECT_TRUE(IdeaMapUndoHistory::survivingSelection({c}, *restored).empty());
}
