// Planning items, their links to nodes, relationships, the arc grid and the
// plot grid, on a real project file.
#include "data/util/errors.h"
#include "project_fixture.h"

#include <SQLiteCpp/Exception.h>

using namespace zembra;
using namespace zembra::testing;

namespace {

// Creates planning items and nodes, connects them through the store's calls and compares the
// listings with literal expectations. A plot grid cell and a plain link are the same
// node_planning_links row, so linking, unlinking and editing a cell all act on shared data. Arc
// notes have their own table, but writing one also writes a link. Where a listing cannot show a
// detail, such as a timestamp or the raw JSON, the tests go to the tables through raw(). They move
// now forward by hand to tell a creation time from an update time.
class PlanningTest : public ProjectFixture
{
protected:
    qint64 character(const QString &name) { return db->createPlanningItem(PlanningItemType::character, name, {}); }

    std::vector<QString> names(const std::vector<PlanningItem> &items)
    {
        std::vector<QString> result;
        for (const auto &item : items)
            result.push_back(item.name);
        return result;
    }

    // Reads the column text itself, because the parsed map cannot tell "{}" from text that could
    // not be parsed: both come out empty. The item must exist, as the row is used without a check.
    QString storedAttributes(qint64 id)
    {
        return sql::queryRow(raw(), "SELECT attributes_json FROM planning_items WHERE id = ?", id)
            ->requiredText(u"attributes_json");
    }

    // Gives no row when the pair is not linked, so it serves both to prove that a link is absent
    // and to read the note and times of one that exists.
    std::optional<SqlRow> linkRow(qint64 nodeId, qint64 itemId)
    {
        return sql::queryRow(raw(), "SELECT * FROM node_planning_links WHERE node_id = ? AND item_id = ?", nodeId,
                             itemId);
    }
};

} // namespace

TEST_F(PlanningTest, ItemsListByTypeNameThenAsciiFoldedNameThenId)
{
    const auto q = [](const char *s) { return QString::fromUtf8(s); };
    db->createPlanningItem(PlanningItemType::plotThread, q("Heist"), {});
    db->createPlanningItem(PlanningItemType::character, q("Zoe"), {});
    db->createPlanningItem(PlanningItemType::note, q("Research"), {});
    // In UTF-8 the first byte of "É" is 0xC3, above every ASCII letter, and ASCII folding leaves
    // it alone. That is why Émile lists after Zoe and not between Adam and Zoe.
    db->createPlanningItem(PlanningItemType::character, q("Émile"), {});
    db->createPlanningItem(PlanningItemType::location, q("Harbour"), {});
    // "adam" and "Adam" fold to the same text, so the earlier id wins and "adam" comes first. A
    // plain byte comparison would turn them round, since 'A' is 0x41 and 'a' is 0x61.
    db->createPlanningItem(PlanningItemType::character, q("adam"), {});
    const qint64 secondAdam = db->createPlanningItem(PlanningItemType::character, q("Adam"), {});

    EXPECT_EQ(names(db->listPlanningItems()),
              (std::vector<QString>{q("adam"), q("Adam"), q("Zoe"), q("Émile"), q("Harbour"), q("Research"),
                                    q("Heist")}));
    const auto characters = db->listPlanningItems(PlanningItemType::character);
    ASSERT_EQ(characters.size(), 4u);
    EXPECT_EQ(characters[1].id, secondAdam); // equal names fall back to the id
    EXPECT_EQ(names(db->listPlanningItems(PlanningItemType::plotThread)), std::vector<QString>{q("Heist")});
}

TEST_F(PlanningTest, CreateAndUpdateKeepTextsAsGivenAndAbsentValuesUnchanged)
{
    // The spaces around the name and the summary must survive. Plot notes, arc notes and
    // relationship labels are trimmed instead, as later tests show.
    const qint64 id = db->createPlanningItem(PlanningItemType::location, QStringLiteral("  Dock  "),
                                             QStringLiteral(" by the sea "), QStringLiteral("Old"),
                                             {{QStringLiteral("climate"), QStringLiteral("wet")}});
    PlanningItem item = db->listPlanningItems().front();
    EXPECT_EQ(item, (PlanningItem{id, PlanningItemType::location, QStringLiteral("  Dock  "),
                                  QStringLiteral(" by the sea "), QStringLiteral("Old"),
                                  {{QStringLiteral("climate"), QStringLiteral("wet")}}}));

    // No summary or details: both stay; the type and the attributes are replaced.
    db->updatePlanningItem(id, PlanningItemType::note, QStringLiteral("Dock"), std::nullopt, std::nullopt, {});
    item = db->listPlanningItems().front();
    EXPECT_EQ(item.type, PlanningItemType::note);
    EXPECT_EQ(item.summary, QStringLiteral(" by the sea "));
    EXPECT_EQ(item.details, QStringLiteral("Old"));
    EXPECT_TRUE(item.attributes.empty());
    EXPECT_EQ(storedAttributes(id), QStringLiteral("{}"));

    // The empty text is stored as the empty text, not as none.
    db->updatePlanningItem(id, PlanningItemType::note, QStringLiteral("Dock"), QString(), QString(), {});
    item = db->listPlanningItems().front();
    // Qt compares a null QString and an empty one as equal, so this holds whichever of the two
    // forms comes back.
    EXPECT_EQ(item.summary, QString());
    EXPECT_EQ(item.details, QString());
}

TEST_F(PlanningTest, AttributesAreStoredAsJsonAndReadLeniently)
{
    const qint64 plain = character(QStringLiteral("Ann"));
    EXPECT_EQ(storedAttributes(plain), QStringLiteral("{}"));

    const qint64 rich = db->createPlanningItem(PlanningItemType::character, QStringLiteral("Bob"), {}, {},
                                               {{QStringLiteral("zeta"), QStringLiteral("1")},
                                                {QStringLiteral("alpha"), QStringLiteral("\"quoted\" ü")}});
    EXPECT_EQ(storedAttributes(rich), QStringLiteral("{\"zeta\":\"1\",\"alpha\":\"\\\"quoted\\\" ü\"}"));

    struct Case { const char *stored; StringMap expected; };
    // An array, broken text and the empty text each read as no attributes, without an error. In
    // the object only "eye" survives: the number, the empty string and the null are dropped one by
    // one, and the rest of the object is still used.
    const Case cases[] = {
        {"[\"a\"]", {}},
        {"not json", {}},
        {"", {}},
        {"{\"eye\":\"green\",\"age\":30,\"scar\":\"\",\"x\":null}", {{QStringLiteral("eye"), QStringLiteral("green")}}},
    };
    for (const auto &c : cases) {
        sql::execute(raw(), "UPDATE planning_items SET attributes_json = ? WHERE id = ?", QString::fromUtf8(c.stored),
                     plain);
        // The front item is Ann, the row just changed, because her name sorts before Bob's within
        // the same type.
        EXPECT_EQ(db->listPlanningItems().front().attributes, c.expected) << c.stored;
    }
}

TEST_F(PlanningTest, AnUnknownStoredTypeFailsTheWholeListing)
{
    character(QStringLiteral("Ann"));
    // The table itself accepts this type text, so the unknown type is only met when the row is
    // read back.
    sql::execute(raw(), "INSERT INTO planning_items (item_type, name, created_at, updated_at) "
                        "VALUES ('villain', 'X', 1, 1)");
    EXPECT_THROW(db->listPlanningItems(), ArgumentError);
}

TEST_F(PlanningTest, LinksToNodesAndTheTrash)
{
    const qint64 first = addNode({.title = QStringLiteral("beta"), .position = 1});
    const qint64 second = addNode({.title = QStringLiteral("Alpha"), .position = 1});
    const qint64 early = addNode({.title = QStringLiteral("Zed"), .position = 0});
    const qint64 trashed = addNode({.title = QStringLiteral("Gone"), .position = 0, .trashedAt = 5});
    const qint64 ann = character(QStringLiteral("Ann"));
    const qint64 dock = db->createPlanningItem(PlanningItemType::location, QStringLiteral("Dock"), {});
    for (qint64 node : {first, second, early, trashed})
        db->setPlanningItemLinked(node, ann, true);
    db->setPlanningItemLinked(first, dock, true);
    db->setPlanningItemLinked(second, dock, true);
    // Takes away only the link to Ann. The node stays linked to the dock, which is why it still
    // has an entry in the unfiltered map below.
    db->setPlanningItemLinked(second, ann, false);

    // Nodes of the item: outside the trash, by position, title ignoring case, id.
    const auto nodesOf = [&](qint64 item) {
        std::vector<qint64> ids;
        for (const auto &node : db->listNodesForPlanningItem(item))
            ids.push_back(node.id);
        return ids;
    };
    // Ann was linked to four nodes. One was unlinked and one is in the trash, which leaves "Zed"
    // at position 0 before "beta" at position 1.
    EXPECT_EQ(nodesOf(ann), (std::vector<qint64>{early, first}));
    // Equal positions: "Alpha" before "beta" although it was added later.
    EXPECT_EQ(nodesOf(dock), (std::vector<qint64>{second, first}));

    // The items of one node do not look at the node's trash state.
    EXPECT_EQ(names(db->listPlanningItemsForNode(trashed)), std::vector<QString>{QStringLiteral("Ann")});
    EXPECT_EQ(db->listPlanningItemIdsForNode(first), (std::set<qint64>{ann, dock}));

    using ByNode = std::map<qint64, std::set<qint64>>;
    // The trashed node has no key at all, rather than a key with an empty set.
    EXPECT_EQ(db->listPlanningItemIdsByNode(), (ByNode{{first, {ann, dock}}, {second, {dock}}, {early, {ann}}}));
    // A node whose links are all filtered out loses its key too: the second node has only the
    // dock, so it is absent here.
    EXPECT_EQ(db->listPlanningItemIdsByNode({PlanningItemType::character}), (ByNode{{first, {ann}}, {early, {ann}}}));
    // These two types cover every item in this test, so naming both must equal the call without an
    // argument, which does not filter.
    EXPECT_EQ(db->listPlanningItemIdsByNode({PlanningItemType::character, PlanningItemType::location}),
              db->listPlanningItemIdsByNode());

    // The trashed node's links are kept and come back with the node.
    setTrashed(trashed, false);
    // For a missing key operator[] yields an empty set, so a lost link would show as a failed
    // comparison and not as an exception.
    EXPECT_EQ(db->listPlanningItemIdsByNode({PlanningItemType::character})[trashed], std::set<qint64>{ann});
}

TEST_F(PlanningTest, LinkingIsIdempotentAndUnlinkingDropsThePlotNote)
{
    const qint64 node = addNode();
    const qint64 thread = db->createPlanningItem(PlanningItemType::plotThread, QStringLiteral("Heist"), {});
    // Setting a cell creates the link row by itself; no call to setPlanningItemLinked is needed
    // first.
    db->setPlotGridCell(node, thread, QStringLiteral("  The vault opens  "));
    now += 1000;
    db->setPlanningItemLinked(node, thread, true);
    auto row = linkRow(node, thread);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->requiredText(u"plot_note"), QStringLiteral("The vault opens"));
    // The clock has moved on by 1000, yet the row still carries the time of the cell write.
    // Linking a pair that is already linked must not touch its note or its time.
    EXPECT_EQ(row->requiredInt(u"updated_at"), now - 1000);

    db->setPlanningItemLinked(node, thread, false);
    EXPECT_FALSE(linkRow(node, thread));
    db->setPlanningItemLinked(node, thread, true);
    // The new link starts with the empty text as its note, so the old note went away with the
    // deleted row and did not come back.
    EXPECT_EQ(linkRow(node, thread)->requiredText(u"plot_note"), QString());

    // Neither offset id exists, and the failure comes out as the database's own exception, not as
    // an ArgumentError.
    EXPECT_THROW(db->setPlanningItemLinked(node + 100, thread, true), SQLite::Exception);
    EXPECT_THROW(db->setPlotGridCell(node, thread + 100, QStringLiteral("x")), SQLite::Exception);
}

TEST_F(PlanningTest, PlotGridCellsAreTheLinksOfPlotThreads)
{
    const qint64 later = addNode({.position = 2});
    const qint64 earlier = addNode({.position = 1});
    const qint64 trashed = addNode({.position = 0, .trashedAt = 5});
    // Byte order would put "Heist" first, and so would the ids; ignoring case puts "affair" first.
    const qint64 heist = db->createPlanningItem(PlanningItemType::plotThread, QStringLiteral("Heist"), {});
    const qint64 affair = db->createPlanningItem(PlanningItemType::plotThread, QStringLiteral("affair"), {});
    const qint64 ann = character(QStringLiteral("Ann"));

    db->setPlotGridCell(later, heist, QStringLiteral("b"));
    db->setPlotGridCell(earlier, heist, QStringLiteral("a"));
    db->setPlotGridCell(earlier, affair, QStringLiteral(" c "));
    db->setPlotGridCell(trashed, heist, QStringLiteral("hidden"));
    db->setPlanningItemLinked(earlier, ann, true); // a character link is no cell

    // Cells follow the node's position first and the thread's name second. The cell on the trashed
    // node and Ann's link are left out, and " c " comes back trimmed.
    EXPECT_EQ(db->listPlotGridCells(),
              (std::vector<PlotGridCell>{{earlier, affair, QStringLiteral("c")},
                                         {earlier, heist, QStringLiteral("a")},
                                         {later, heist, QStringLiteral("b")}}));

    // Setting a cell again replaces only its note; deleting it unlinks the thread.
    const qint64 created = linkRow(earlier, heist)->requiredInt(u"created_at");
    // Without this step both times would be equal, and the checks below could not tell a kept
    // creation time from a rewritten one.
    now += 50;
    db->setPlotGridCell(earlier, heist, QStringLiteral("new"));
    auto row = linkRow(earlier, heist);
    EXPECT_EQ(row->requiredInt(u"created_at"), created);
    EXPECT_EQ(row->requiredInt(u"updated_at"), now);
    db->deletePlotGridCell(earlier, heist);
    // Only the link to "Heist" is gone. "Ann" precedes "affair" because items sort by type before
    // name.
    EXPECT_EQ(names(db->listPlanningItemsForNode(earlier)), (std::vector<QString>{QStringLiteral("Ann"),
                                                                                  QStringLiteral("affair")}));
}

TEST_F(PlanningTest, ArcPointsLinkTheCharacterAndKeepTheirCreationTime)
{
    const qint64 node = addNode({.position = 3});
    const qint64 first = addNode({.position = 1});
    const qint64 trashed = addNode({.position = 0, .trashedAt = 5});
    const qint64 zoe = character(QStringLiteral("Zoe"));
    const qint64 adam = character(QStringLiteral("adam"));
    const qint64 dock = db->createPlanningItem(PlanningItemType::location, QStringLiteral("Dock"), {});

    db->setCharacterArcPoint(zoe, node, QStringLiteral("  angry  "));
    EXPECT_EQ(db->listPlanningItemIdsForNode(node), std::set<qint64>{zoe});
    const qint64 created = now;
    now += 10;
    db->setCharacterArcPoint(zoe, node, QStringLiteral("calm"));
    const auto row = sql::queryRow(raw(), "SELECT * FROM character_arc_points WHERE node_id = ?", node);
    EXPECT_EQ(row->requiredInt(u"created_at"), created);
    EXPECT_EQ(row->requiredInt(u"updated_at"), now);

    // A note of spaces only is trimmed to the empty text but still makes an arc point; the listing
    // below contains it for adam.
    db->setCharacterArcPoint(adam, node, QStringLiteral("   "));
    db->setCharacterArcPoint(zoe, first, QStringLiteral("shy"));
    db->setCharacterArcPoint(zoe, trashed, QStringLiteral("hidden"));
    // The call accepts an item that is not a character, but the listing leaves its point out.
    db->setCharacterArcPoint(dock, first, QStringLiteral("not a character"));
    // The node at position 1 comes before the one at position 3. Within a node the name decides,
    // ignoring case: by bytes, and by id as well, "Zoe" would precede "adam".
    EXPECT_EQ(db->listCharacterArcPoints(),
              (std::vector<CharacterArcPoint>{{first, zoe, QStringLiteral("shy")},
                                              {node, adam, QString()},
                                              {node, zoe, QStringLiteral("calm")}}));

    db->deleteCharacterArcPoint(zoe, node);
    EXPECT_EQ(db->listCharacterArcPoints().size(), 2u);
    EXPECT_TRUE(db->listPlanningItemIdsForNode(node).contains(zoe)); // the link stays

    // When the link cannot be written, the note is not written either.
    const qint64 other = addNode({.position = 9});
    // Makes every new link fail on this connection. The node above is fresh and has no link to Zoe
    // yet, so the call below has to insert one and runs into the trigger.
    raw().exec("CREATE TEMP TRIGGER refuse_links BEFORE INSERT ON node_planning_links "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(db->setCharacterArcPoint(zoe, other, QStringLiteral("x")), SQLite::Exception);
    EXPECT_EQ(scalar("SELECT count(*) FROM character_arc_points WHERE node_id = ?", other), 0);
    raw().exec("DROP TRIGGER refuse_links");
    // The same call now succeeds, which shows that the trigger alone caused the failure and that
    // nothing of the first attempt stands in the way.
    db->setCharacterArcPoint(zoe, other, QStringLiteral("x"));
    EXPECT_EQ(scalar("SELECT count(*) FROM character_arc_points WHERE node_id = ?", other), 1);
}

TEST_F(PlanningTest, RelationshipsStoreTheSmallerIdFirstAndOnePerPair)
{
    const qint64 a = character(QStringLiteral("A"));
    const qint64 b = character(QStringLiteral("B"));
    const qint64 c = character(QStringLiteral("C"));

    // Passed as (c, a) but listed as (a, c), since a was created first and has the smaller id. The
    // label is trimmed, while the description keeps its spaces.
    const qint64 rel = db->createCharacterRelationship(c, a, QStringLiteral("  sister "), QStringLiteral(" d "));
    EXPECT_EQ(db->listCharacterRelationships(a),
              (std::vector<CharacterRelationship>{{rel, a, c, QStringLiteral("sister"), QStringLiteral(" d ")}}));
    // The reversed order names the same stored pair, and a different label does not make it a new
    // one.
    EXPECT_THROW(db->createCharacterRelationship(a, c, QStringLiteral("other"), {}), SQLite::Exception);

    try {
        db->createCharacterRelationship(b, b, QStringLiteral("self"), {});
        FAIL() << "a self relationship was accepted";
    } catch (const ArgumentError &error) {
        // A self relationship is reported as an ArgumentError with a readable message, unlike the
        // duplicate pair above, which surfaces as a database exception.
        EXPECT_EQ(error.message(), QStringLiteral("A character cannot have a relationship with itself."));
    }

    const qint64 rival = db->createCharacterRelationship(c, b, QStringLiteral("Rival"), {});
    const qint64 ally = db->createCharacterRelationship(b, a, QStringLiteral("ally"), {});
    std::vector<qint64> ofB;
    for (const auto &relationship : db->listCharacterRelationships(b))
        ofB.push_back(relationship.id);
    // By id, or by bytes with 'R' below 'a', the rival would come first. B is the larger id in one
    // pair and the smaller in the other, so the lookup has to match both sides.
    EXPECT_EQ(ofB, (std::vector<qint64>{ally, rival})); // ordered by label ignoring case

    db->deleteCharacterRelationship(ally);
    EXPECT_EQ(db->listCharacterRelationships(b).size(), 1u);
}

TEST_F(PlanningTest, DeletingACharacterTakesEverythingThatReferencesIt)
{
    const qint64 node = addNode();
    const qint64 ann = character(QStringLiteral("Ann"));
    const qint64 bob = character(QStringLiteral("Bob"));
    const qint64 cid = character(QStringLiteral("Cid"));
    db->createCharacterRelationship(ann, bob, QStringLiteral("x"), {});
    db->createCharacterRelationship(cid, bob, QStringLiteral("y"), {});
    db->createCharacterRelationship(ann, cid, QStringLiteral("z"), {});
    db->setCharacterArcPoint(bob, node, QStringLiteral("note"));
    // A cell can be set for a character as well; it leaves a link row with a note that must vanish
    // along with Bob.
    db->setPlotGridCell(node, bob, QStringLiteral("plot"));
    const qint64 board = db->getOrCreateIdeaMapBoard().id;
    const qint64 other = db->createIdeaMapBoard(QStringLiteral("Other")).id;
    const qint64 bobCard = db->createIdeaMapCard(board, IdeaMapCardKind::planningItem, {}, {}, 0, 0, 220, 140, bob);
    const qint64 note = db->createIdeaMapCard(board, IdeaMapCardKind::note, {}, {}, 0, 0, 220, 140);
    // The connection joins Bob's card to a plain note, so it has to go when one of its ends goes,
    // while the note card stays.
    db->createIdeaMapConnection(board, bobCard, note, QString());
    db->createIdeaMapCard(other, IdeaMapCardKind::planningItem, {}, {}, 0, 0, 220, 140, bob);

    db->deletePlanningItem(bob);
    // Of the three relationships only the one between Ann and Cid does not involve Bob.
    EXPECT_EQ(db->listCharacterRelationships(ann).size(), 1u);
    EXPECT_TRUE(db->listCharacterRelationships(bob).empty());
    EXPECT_TRUE(db->listCharacterArcPoints().empty());
    EXPECT_FALSE(linkRow(node, bob));
    EXPECT_EQ(db->listIdeaMapCards(board).size(), 1u);
    EXPECT_TRUE(db->listIdeaMapCards(other).empty());
    EXPECT_TRUE(db->listIdeaMapConnections(board).empty());

    // Deleting a node for good takes its links and arc points.
    db->setCharacterArcPoint(ann, node, QStringLiteral("n"));
    // This removes the row itself. Moving a node to the trash would keep its links, as the trash
    // test shows.
    deleteNodeRow(node);
    // Ann's arc point above had also linked her to the node, so both tables held a row just before
    // the deletion.
    EXPECT_EQ(count("node_planning_links"), 0);
    EXPECT_EQ(count("character_arc_points"), 0);
}
