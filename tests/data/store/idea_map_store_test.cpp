// Idea map boards, cards, connections, groups and whole-board replacement on a
// real project file.
#include "data/util/errors.h"
#include "support/expect_error.h"
#include "project_fixture.h"

#include <SQLiteCpp/Exception.h>

using namespace zembra;
using namespace zembra::testing;

namespace {

// Adds shortcuts for the board tests. Two of them read the table directly, so a check can see the
// default mark and the update time without going through the methods under test.
class IdeaMapStoreTest : public ProjectFixture
{
protected:
    // Notes carry no reference, so a test may put as many as it likes on one board without meeting
    // the duplicate check.
    qint64 note(qint64 board, double x = 0)
    {
        return db->createIdeaMapCard(board, IdeaMapCardKind::note, QStringLiteral("Idea"), QStringLiteral("Body"), x,
                                     0, 220, 140);
    }

    // Keeps the order of listIdeaMapBoards, which the tests compare as well as the ids.
    std::vector<qint64> boardIds()
    {
        std::vector<qint64> ids;
        for (const auto &board : db->listIdeaMapBoards())
            ids.push_back(board.id);
        return ids;
    }

    // Empty when no board has the mark. getOrCreateIdeaMapBoard could not show that, as it would
    // make a default board.
    std::optional<qint64> defaultBoard()
    {
        return sql::queryInt(raw(), "SELECT id FROM idea_map_boards WHERE is_default = 1");
    }

    // The board must exist: the result is dereferenced without a check, and there is no value for
    // an unknown id.
    qint64 boardUpdatedAt(qint64 id)
    {
        return *sql::queryInt(raw(), "SELECT updated_at FROM idea_map_boards WHERE id = ?", id);
    }
};

} // namespace

TEST_F(IdeaMapStoreTest, TheDefaultBoardIsCreatedOnceAndTheFirstBoardIsTheDefault)
{
    const IdeaMapBoard created = db->getOrCreateIdeaMapBoard();
    EXPECT_EQ(created.title, QStringLiteral("Idea map"));
    EXPECT_TRUE(created.isDefault);
    // Equality covers the whole board, so the second call must neither make a board nor change the
    // first.
    EXPECT_EQ(db->getOrCreateIdeaMapBoard(), created);
    EXPECT_EQ(db->listIdeaMapBoards().size(), 1u);

    // A second project file is needed because db already has its default board. Here a board made
    // by name comes first and takes the mark.
    ProjectDatabase other(dir.filePath(QStringLiteral("other.zembra")));
    const IdeaMapBoard first = other.createIdeaMapBoard(QStringLiteral("  Plot  "));
    EXPECT_EQ(first.title, QStringLiteral("Plot"));
    EXPECT_TRUE(first.isDefault);
    EXPECT_FALSE(other.createIdeaMapBoard(QStringLiteral("Second")).isDefault);
    // The marked board is returned whatever its title, so no board called "Idea map" is added
    // beside "Plot".
    EXPECT_EQ(other.getOrCreateIdeaMapBoard(), first);

    // Titles are trimmed before the check, so spaces or a tab alone count as empty, on creation
    // and on renaming alike.
    expectError<ArgumentError>([&] { db->createIdeaMapBoard(QStringLiteral("   ")); },
                               "Idea map board title cannot be empty.");
    expectError<ArgumentError>([&] { db->updateIdeaMapBoard(created.id, QStringLiteral("\t")); },
                               "Idea map board title cannot be empty.");
    EXPECT_EQ(db->listIdeaMapBoards().front().title, QStringLiteral("Idea map"));
}

// The clock is stepped by hand between changes, so that each board has its own update time and the
// order by time is certain.
TEST_F(IdeaMapStoreTest, TheDefaultMarkMovesAndPassesOnWhenItsBoardIsDeleted)
{
    const qint64 a = db->createIdeaMapBoard(QStringLiteral("A")).id;
    now += 1;
    const qint64 b = db->createIdeaMapBoard(QStringLiteral("B")).id;
    now += 1;
    const qint64 c = db->createIdeaMapBoard(QStringLiteral("C")).id;
    EXPECT_EQ(boardIds(), (std::vector<qint64>{a, c, b})); // default, then most recently updated

    now += 1;
    db->updateIdeaMapBoard(c, QStringLiteral(" Renamed "), true);
    EXPECT_EQ(defaultBoard(), c);
    // B comes before A although A has just lost the mark. Had that loss stamped A with the current
    // time, A would be newer than B and the order would be C, A, B.
    EXPECT_EQ(boardIds(), (std::vector<qint64>{c, b, a}));
    EXPECT_EQ(db->listIdeaMapBoards().front().title, QStringLiteral("Renamed"));

    // A board that does not exist cannot take the mark away from the default.
    db->updateIdeaMapBoard(c + 100, std::nullopt, true);
    EXPECT_EQ(defaultBoard(), c);

    // The most recently updated of the others inherits it, its time unchanged.
    now += 1;
    // The title stays the same, but the call renews A's time. A is now newer than B and so is the
    // one to inherit the mark.
    db->updateIdeaMapBoard(a, QStringLiteral("A"));
    const qint64 aUpdated = boardUpdatedAt(a);
    // With the clock moved on, a new time written to A during the delete would differ from
    // aUpdated.
    now += 1;
    db->deleteIdeaMapBoard(c);
    EXPECT_EQ(defaultBoard(), a);
    EXPECT_EQ(boardUpdatedAt(a), aUpdated);

    db->deleteIdeaMapBoard(c); // gone already: nothing happens
    db->deleteIdeaMapBoard(b); // not the default: the mark stays
    EXPECT_EQ(boardIds(), std::vector<qint64>{a});
    EXPECT_EQ(defaultBoard(), a);
    // An empty title leaves the title alone, while an explicit false takes the mark away. No other
    // board inherits it, unlike after a delete.
    db->updateIdeaMapBoard(a, std::nullopt, false);
    EXPECT_EQ(defaultBoard(), std::nullopt);
    // The search is for the mark and not for just any board: A still exists, yet a new default
    // board is made.
    const IdeaMapBoard fresh = db->getOrCreateIdeaMapBoard();
    EXPECT_NE(fresh.id, a);
    EXPECT_EQ(fresh.title, QStringLiteral("Idea map"));

    // With both boards gone the project has none at all, and the next request must again make a
    // default one.
    db->deleteIdeaMapBoard(a);
    db->deleteIdeaMapBoard(fresh.id);
    EXPECT_TRUE(db->listIdeaMapBoards().empty());
    EXPECT_TRUE(db->getOrCreateIdeaMapBoard().isDefault);
}

TEST_F(IdeaMapStoreTest, CardsAreValidatedBeforeTheyAreWritten)
{
    const qint64 board = db->getOrCreateIdeaMapBoard().id;
    const qint64 other = db->createIdeaMapBoard(QStringLiteral("Other")).id;
    const qint64 chapter = addNode();
    const qint64 ann = db->createPlanningItem(PlanningItemType::character, QStringLiteral("Ann"), {});

    // Title and body are empty in each call, which is allowed, so a refusal can only come from the
    // reference, the size or the board.
    const auto create = [&](qint64 onBoard, IdeaMapCardKind kind, std::optional<qint64> reference,
                            double width = 220, double height = 140) {
        return db->createIdeaMapCard(onBoard, kind, QString(), QString(), 0, 0, width, height, reference);
    };
    const char *reference = "The card reference must match its idea map card kind.";
    const char *dimensions = "Idea map card dimensions must be positive.";
    // The rule works both ways: a note may not have a reference, and the other two kinds may not
    // lack one.
    expectError<ArgumentError>([&] { create(board, IdeaMapCardKind::note, chapter); }, reference);
    expectError<ArgumentError>([&] { create(board, IdeaMapCardKind::bookNode, std::nullopt); }, reference);
    expectError<ArgumentError>([&] { create(board, IdeaMapCardKind::planningItem, std::nullopt); }, reference);
    expectError<ArgumentError>([&] { create(board, IdeaMapCardKind::note, std::nullopt, 0); }, dimensions);
    expectError<ArgumentError>([&] { create(board, IdeaMapCardKind::note, std::nullopt, 10, -1); }, dimensions);
    // None of the five refused calls left a row behind.
    EXPECT_EQ(count("idea_map_cards"), 0);

    create(board, IdeaMapCardKind::bookNode, chapter);
    create(board, IdeaMapCardKind::planningItem, ann);
    // An item may be on a board once. The same chapter is accepted on the other board below, so
    // the limit holds per board.
    expectError<StateError>([&] { create(board, IdeaMapCardKind::bookNode, chapter); },
                            "This project item is already on the idea map.");
    expectError<StateError>([&] { create(board, IdeaMapCardKind::planningItem, ann); },
                            "This project item is already on the idea map.");
    create(other, IdeaMapCardKind::bookNode, chapter);
    // Sizes need only be above zero; there is no minimum of one.
    create(board, IdeaMapCardKind::note, std::nullopt, 0.5, 0.5);
    // A node or board that does not exist passes the checks tested above and is refused by the
    // database, hence the other exception type.
    EXPECT_THROW(create(board, IdeaMapCardKind::bookNode, chapter + 100), SQLite::Exception);
    EXPECT_THROW(create(board + 100, IdeaMapCardKind::note, std::nullopt), SQLite::Exception);

    // Moving the node to the trash leaves its card; deleting it for good takes it.
    setTrashed(chapter, true);
    // The three are the chapter's card, Ann's card and the small note.
    EXPECT_EQ(db->listIdeaMapCards(board).size(), 3u);
    deleteNodeRow(chapter);
    EXPECT_EQ(db->listIdeaMapCards(board).size(), 2u);
    // The chapter's card on the other board went with the node too.
    EXPECT_TRUE(db->listIdeaMapCards(other).empty());
}

TEST_F(IdeaMapStoreTest, CardsAreWrittenAndChangedFieldByField)
{
    const qint64 board = db->getOrCreateIdeaMapBoard().id;
    const qint64 id = db->createIdeaMapCard(board, IdeaMapCardKind::note, QStringLiteral(" Title "),
                                            QStringLiteral(" body "), 1.5, -2.25, 220, 140);
    IdeaMapCard card = db->listIdeaMapCards(board).front();
    // Card titles and bodies keep their outer spaces, unlike board titles. The colour was not
    // passed, so this is the default one, and both times are the current clock.
    EXPECT_EQ(card, (IdeaMapCard{id, board, IdeaMapCardKind::note, std::nullopt, std::nullopt, std::nullopt, 1.5,
                                 -2.25, 220, 140, QStringLiteral(" Title "), QStringLiteral(" body "), 0xFFFFF4C0, now,
                                 now}));

    now += 5;
    // Fields left out keep their values: y stays -2.25 and the size 220 by 140.
    db->updateIdeaMapCard(id, {.x = 10, .title = QStringLiteral("New"), .colorValue = 0xFF000000});
    // The expected card starts from the one read before the update, so the comparison also proves
    // that the creation time and all other fields were left alone.
    IdeaMapCard expected = card.copyWith(10, std::nullopt, std::nullopt, std::nullopt, 0xFF000000);
    expected.title = QStringLiteral("New");
    expected.updatedAt = now;
    EXPECT_EQ(db->listIdeaMapCards(board).front(), expected);

    // One bad field refuses the whole update: x must stay 10 and not become 99.
    expectError<ArgumentError>([&] { db->updateIdeaMapCard(id, {.x = 99, .height = 0}); },
                               "Idea map card dimensions must be positive.");
    EXPECT_EQ(db->listIdeaMapCards(board).front().x, 10);

    // Converting keeps everything but the kind and the references.
    const qint64 chapter = addNode();
    db->convertIdeaMapCardToNode(id, chapter);
    card = db->listIdeaMapCards(board).front();
    EXPECT_EQ(card.kind, IdeaMapCardKind::bookNode);
    EXPECT_EQ(card.bookNodeId, chapter);
    EXPECT_EQ(card.title, QStringLiteral("New"));
    const qint64 second = note(board);
    // The chapter already has a card on this board. Converting leaves that clash to the database,
    // whereas creating a card reports it as a StateError.
    EXPECT_THROW(db->convertIdeaMapCardToNode(second, chapter), SQLite::Exception);

    sql::execute(raw(), "INSERT INTO project_images (name, mime_type, data, thumbnail, width, height, created_at, "
                        "updated_at) VALUES ('i', 'image/png', x'00', x'00', 1, 1, 1, 1)");
    // Read straight after the insert, since any later insert on this connection would change the
    // value.
    const qint64 image = raw().getLastInsertRowid();
    db->setIdeaMapCardImage(id, image);
    EXPECT_EQ(db->listIdeaMapCards(board).front().imageId, image);
    // Without an image argument the call clears the image.
    db->setIdeaMapCardImage(id);
    EXPECT_EQ(db->listIdeaMapCards(board).front().imageId, std::nullopt);
    db->setIdeaMapCardImage(id, image);
    // Deleting the image row empties the card's reference but leaves the card.
    sql::execute(raw(), "DELETE FROM project_images WHERE id = ?", image);
    EXPECT_EQ(db->listIdeaMapCards(board).front().imageId, std::nullopt);
}

TEST_F(IdeaMapStoreTest, ConnectionsHaveOneStoredFormPerDirection)
{
    const qint64 board = db->getOrCreateIdeaMapBoard().id;
    const qint64 other = db->createIdeaMapBoard(QStringLiteral("Other")).id;
    const qint64 low = note(board);
    const qint64 high = note(board);
    const qint64 elsewhere = note(other);

    // Given from high to low, but stored from low to high: an undirected connection has its
    // smaller card id first. With ids 1 and 2, the call passes 2, 1 and the row holds 1, 2. The
    // label is trimmed.
    const qint64 undirected = db->createIdeaMapConnection(board, high, low, QStringLiteral(" causes "), false);
    IdeaMapConnection stored = db->listIdeaMapConnections(board).front();
    EXPECT_EQ(stored, (IdeaMapConnection{undirected, board, low, high, false, QStringLiteral("causes"), now}));

    // The same pair in the other order comes to the same stored form, so it is a duplicate.
    expectError<StateError>([&] { db->createIdeaMapConnection(board, low, high, QStringLiteral("causes"), false); },
                            "This idea map connection already exists.");
    expectError<ArgumentError>([&] { db->createIdeaMapConnection(board, low, low, QString()); },
                               "An idea map card cannot link to itself.");
    // One call names the first card's board and the next the second card's, so both endpoints are
    // shown to be checked.
    expectError<ArgumentError>([&] { db->createIdeaMapConnection(board, low, elsewhere, QString()); },
                               "Both idea map cards must belong to the board.");
    expectError<ArgumentError>([&] { db->createIdeaMapConnection(other, low, elsewhere, QString()); },
                               "Both idea map cards must belong to the board.");

    // Directed either way and with another label: separate connections.
    const qint64 forward = db->createIdeaMapConnection(board, high, low, QStringLiteral("causes"));
    db->createIdeaMapConnection(board, low, high, QStringLiteral("causes"));
    db->createIdeaMapConnection(board, low, high, QStringLiteral("hides"), false);
    EXPECT_EQ(db->listIdeaMapConnections(board).size(), 4u);

    // This one was directed from high to low. Losing its direction puts its ends in the undirected
    // order, so from and to swap in the row.
    db->updateIdeaMapConnection(forward, false, QStringLiteral(" leads "));
    stored = db->listIdeaMapConnections(board)[1];
    EXPECT_EQ(stored.fromCardId, low);
    EXPECT_EQ(stored.toCardId, high);
    EXPECT_FALSE(stored.directed);
    EXPECT_EQ(stored.label, QStringLiteral("leads"));
    // With the label "causes" the row would equal the first undirected connection, so the database
    // refuses it.
    EXPECT_THROW(db->updateIdeaMapConnection(forward, false, QStringLiteral("causes")), SQLite::Exception);
    // A missing connection is an error, while updating a missing board does nothing.
    expectError<StateError>([&] { db->updateIdeaMapConnection(forward + 100, true, QString()); },
                            "Idea map connection does not exist.");

    // All four connections have this card at one end, so deleting it must empty the list.
    db->deleteIdeaMapCard(high);
    EXPECT_TRUE(db->listIdeaMapConnections(board).empty());
}

TEST_F(IdeaMapStoreTest, GroupsAreFramesOnly)
{
    const qint64 board = db->getOrCreateIdeaMapBoard().id;
    // Only a title and a position are given; the size of 620 by 420, the colour and the open state
    // checked next are defaults.
    const qint64 id = db->createIdeaMapGroup(board, QStringLiteral(" Act I "), 5, 6);
    IdeaMapGroup group = db->listIdeaMapGroups(board).front();
    EXPECT_EQ(group, (IdeaMapGroup{id, board, QStringLiteral("Act I"), 5, 6, 620, 420, 0x334E9F75, false, now, now}));
    EXPECT_EQ(group.bounds(), (RectBounds{5, 6, 620, 420}));

    const char *invalid = "Idea map group values are invalid.";
    expectError<ArgumentError>([&] { db->createIdeaMapGroup(board, QStringLiteral(" "), 0, 0); }, invalid);
    expectError<ArgumentError>([&] { db->createIdeaMapGroup(board, QStringLiteral("G"), 0, 0, 0); }, invalid);
    // A null string still counts as a title that was given, so it is refused as blank and not
    // taken as a field left out.
    expectError<ArgumentError>([&] { db->updateIdeaMapGroup(id, {.title = QString()}); }, invalid);
    expectError<ArgumentError>([&] { db->updateIdeaMapGroup(id, {.height = -3}); }, invalid);

    now += 1;
    // Only the width of the frame changes: the position and the height of 420 must survive.
    db->updateIdeaMapGroup(id, {.title = QStringLiteral(" Act II "), .width = 100, .collapsed = true});
    group = db->listIdeaMapGroups(board).front();
    EXPECT_EQ(group.title, QStringLiteral("Act II"));
    EXPECT_EQ(group.bounds(), (RectBounds{5, 6, 100, 420}));
    EXPECT_TRUE(group.collapsed);
    EXPECT_EQ(group.updatedAt, now);
    // An explicit false is a value of its own here and opens the group again; leaving the field
    // out would not.
    db->updateIdeaMapGroup(id, {.collapsed = false});
    EXPECT_FALSE(db->listIdeaMapGroups(board).front().collapsed);

    // The card spans x 10 to 230 and y 0 to 140, so it overlaps the frame at 5, 6 of 100 by 420.
    // It must outlive the group all the same.
    note(board, 10);
    db->deleteIdeaMapGroup(id);
    EXPECT_TRUE(db->listIdeaMapGroups(board).empty());
    EXPECT_EQ(db->listIdeaMapCards(board).size(), 1u);
}

TEST_F(IdeaMapStoreTest, ReplacingTheStateRestoresASnapshotExactly)
{
    const qint64 board = db->getOrCreateIdeaMapBoard().id;
    const qint64 other = db->createIdeaMapBoard(QStringLiteral("Other")).id;
    const qint64 ann = db->createPlanningItem(PlanningItemType::character, QStringLiteral("Ann"), {});
    const qint64 a = note(board);
    // Gives the two cards different creation times, which decide their order in the list.
    now += 3;
    // Sets a reference, a size and a colour that differ from the defaults, so a field lost in the
    // restore would show.
    const qint64 b = db->createIdeaMapCard(board, IdeaMapCardKind::planningItem, QString(), QString(), 1, 2, 30, 40,
                                           ann, std::nullopt, 0x11223344);
    db->createIdeaMapConnection(board, a, b, QStringLiteral("x"), false);
    db->createIdeaMapGroup(board, QStringLiteral("G"), 0, 0);
    db->updateIdeaMapGroup(db->listIdeaMapGroups(board).front().id, {.collapsed = true});
    // A card on another board, to show that replacing one board's state leaves the others alone.
    note(other);
    const auto cards = db->listIdeaMapCards(board);
    const auto connections = db->listIdeaMapConnections(board);
    const auto groups = db->listIdeaMapGroups(board);

    // Change everything, then put the snapshot back.
    now += 100;
    // This also removes the connection between the two cards, so the restore has to bring back
    // both rows under their old ids.
    db->deleteIdeaMapCard(a);
    db->updateIdeaMapCard(b, {.x = 500});
    note(board);
    db->createIdeaMapGroup(board, QStringLiteral("H"), 1, 1);
    db->replaceIdeaMapState(board, cards, connections, groups);
    // The clock is 100 further on, so equality shows that the items got back their saved times and
    // were not stamped anew.
    EXPECT_EQ(db->listIdeaMapCards(board), cards);
    EXPECT_EQ(db->listIdeaMapConnections(board), connections);
    EXPECT_EQ(db->listIdeaMapGroups(board), groups);
    // Only the board itself gets the current time, as its content has changed.
    EXPECT_EQ(boardUpdatedAt(board), now);
    EXPECT_EQ(db->listIdeaMapCards(other).size(), 1u);

    // Refusals come before anything is deleted.
    IdeaMapConnection dangling = connections.front();
    // No card in the given state has this id.
    dangling.toCardId = 999;
    expectError<ArgumentError>([&] { db->replaceIdeaMapState(board, cards, {dangling}, groups); },
                               "Every connection endpoint must exist in the state.");
    IdeaMapGroup foreignGroup = groups.front();
    foreignGroup.boardId = other;
    expectError<ArgumentError>([&] { db->replaceIdeaMapState(board, cards, connections, {foreignGroup}); },
                               "Every idea map item must belong to the board.");
    EXPECT_EQ(db->listIdeaMapCards(board), cards);

    // A constraint violation rolls the whole replacement back.
    std::vector<IdeaMapCard> clashing = cards;
    // The copy differs in x alone and keeps the id, so two cards in the list claim the same one.
    clashing.push_back(cards.front().copyWith(77));
    EXPECT_THROW(db->replaceIdeaMapState(board, clashing, connections, groups), SQLite::Exception);
    EXPECT_EQ(db->listIdeaMapCards(board), cards);
    EXPECT_EQ(db->listIdeaMapConnections(board), connections);

    // Cards list by creation time before id: a restored card created earlier
    // comes first whatever its id.
    IdeaMapCard older = cards.front();
    // The id is higher than those of the other cards, so an order by id alone would put this card
    // last.
    older.id = 1000;
    older.createdAt = 1;
    std::vector<IdeaMapCard> withOlder = cards;
    withOlder.push_back(older);
    db->replaceIdeaMapState(board, withOlder, connections, groups);
    std::vector<qint64> order;
    for (const auto &card : db->listIdeaMapCards(board))
        order.push_back(card.id);
    EXPECT_EQ(order, (std::vector<qint64>{1000, a, b}));

    // An empty state is valid: it clears the board's content, and the board itself remains, so
    // there are still two.
    db->replaceIdeaMapState(board, {}, {}, {});
    EXPECT_TRUE(db->listIdeaMapCards(board).empty());
    EXPECT_TRUE(db->listIdeaMapConnections(board).empty());
    EXPECT_TRUE(db->listIdeaMapGroups(board).empty());
    EXPECT_EQ(db->listIdeaMapBoards().size(), 2u);
}
