// Several idea map and image operations run as one transaction: everything
// stays or nothing does, and an operation's own transaction nests inside.
#include "project_fixture.h"

#include <stdexcept>

using namespace zembra;
using namespace zembra::testing;

namespace {

// Runs batches of board, card and image writes through inIdeaMapTransaction and then lists what is
// left. SetUp creates one board before each test, so board counts start at one, not zero. In the
// first test an exception leaves the callback; in the second it is caught inside, so the outer
// batch goes on and is kept.
class IdeaMapTransactionTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        boardId = db->createIdeaMapBoard(QStringLiteral("Plot")).id;
    }

    qint64 addImage()
    {
        return db->createImage(QStringLiteral("a.png"), QStringLiteral("image/png"), QByteArray("a"),
                               QByteArray("a"), 1, 1, std::nullopt, std::nullopt, std::nullopt);
    }

    qint64 boardId = 0;
};

} // namespace

TEST_F(IdeaMapTransactionTest, AFailureUndoesEveryWriteOfTheSteps)
{
    EXPECT_THROW(db->inIdeaMapTransaction([&] {
        db->createIdeaMapBoard(QStringLiteral("Second"));
        db->replaceIdeaMapState(boardId, {}, {}, {});
        const qint64 image = addImage();
        db->createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("Idea"), QString(), 0, 0, 10, 10,
                              std::nullopt, image);
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    // The one board left is the one from SetUp. "Second" is gone although its creation had already
    // returned normally before the throw.
    EXPECT_EQ(db->listIdeaMapBoards().size(), 1u);
    EXPECT_TRUE(db->listIdeaMapCards(boardId).empty());
    EXPECT_TRUE(db->listImages().empty());

    // A second batch on the same object shows that the rolled back one does not block later
    // writes.
    db->inIdeaMapTransaction([&] {
        addImage();
        db->createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("Idea"), QString(), 0, 0, 10, 10);
    });
    EXPECT_EQ(db->listIdeaMapCards(boardId).size(), 1u);
    EXPECT_EQ(db->listImages().size(), 1u);
}

TEST_F(IdeaMapTransactionTest, AnOperationThatFailsInsideUndoesOnlyItsOwnWrites)
{
    db->inIdeaMapTransaction([&] {
        db->createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("Kept"), QString(), 0, 0, 10, 10);
        IdeaMapCard foreign;
        foreign.boardId = boardId;
        foreign.id = 77;
        foreign.kind = IdeaMapCardKind::bookNode; // no node: the table refuses it
        // The exception is caught inside the callback and never reaches inIdeaMapTransaction. The
        // failed replacement targets the board that holds "Kept", which must still be there
        // afterwards.
        EXPECT_ANY_THROW(db->replaceIdeaMapState(boardId, {foreign}, {}, {}));
        db->createIdeaMapCard(boardId, IdeaMapCardKind::note, QStringLiteral("Also kept"), QString(), 0, 0, 10, 10);
    });
    const auto cards = db->listIdeaMapCards(boardId);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].title, QStringLiteral("Kept"));
}
