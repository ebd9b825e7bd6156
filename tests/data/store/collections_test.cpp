// Manual and saved-search collections on a real project file.
#include "data/util/errors.h"
#include "support/expect_error.h"
#include "project_fixture.h"

#include <algorithm>

using namespace zembra;
using namespace zembra::testing;

namespace {

// Checks how a project store keeps and lists collections, both hand-picked ones with a stored
// order and saved searches that are worked out when listed. Tests add nodes and text versions
// through the fixture, act through `db`, then compare what `db` returns with the rows read by
// plain SQL over `raw()`. The two views differ on purpose: a listing leaves out trashed sections,
// while the table still holds their rows. Tests share the clock `now`, so a test that checks times
// moves it before the write under test and compares stored times with `now` or an earlier value of
// it.
class CollectionsTest : public ProjectFixture
{
protected:
    // Goes through the public listing, so the result reflects its filtering and its order; use
    // `members` to see the stored rows instead.
    std::vector<qint64> entryIds(qint64 collectionId)
    {
        std::vector<qint64> ids;
        for (const auto &entry : db->listCollectionEntries(collectionId))
            ids.push_back(entry.node.id);
        return ids;
    }

    // (node, position, added_at) of every member row, in position order.
    std::vector<std::tuple<qint64, qint64, qint64>> members(qint64 collectionId)
    {
        std::vector<std::tuple<qint64, qint64, qint64>> result;
        // Reading the table directly also shows rows that the listing would hide. The second sort
        // key keeps the result stable should two rows ever hold the same position.
        for (const auto &row : sql::queryRows(raw(),
                                              "SELECT node_id, position, added_at FROM project_collection_nodes "
                                              "WHERE collection_id = ? ORDER BY position, node_id",
                                              collectionId))
            result.emplace_back(row.requiredInt(u"node_id"), row.requiredInt(u"position"),
                                row.requiredInt(u"added_at"));
        return result;
    }

    // The collection must exist, because the result is dereferenced without a check.
    qint64 updatedAt(qint64 collectionId)
    {
        return *sql::queryInt(raw(), "SELECT updated_at FROM project_collections WHERE id = ?", collectionId);
    }

    // Sets no status or type filter, so only the query decides what matches. The title is the same
    // on every call, which relies on collections being allowed to share one.
    qint64 savedSearch(const QString &query)
    {
        return db->createCollection(QStringLiteral("Search"), ProjectCollectionKind::savedSearch, query);
    }
};

} // namespace

TEST_F(CollectionsTest, AnEmptySavedSearchListsEveryActiveTextSectionMostRecentlyWrittenFirst)
{
    // The times are picked so that each rule decides a place. The chapter's own time is 5, but its
    // current version's 50 puts it first; `tie` and `note` share 30 and the one added later leads;
    // the book stays last with its own 10.
    const qint64 book = addNode({.type = QStringLiteral("book"), .title = QStringLiteral("Book"), .updatedAt = 10});
    // With 99 here and 98 on the trashed node, either would come at the front of the list if it
    // were let in.
    const qint64 folder = addNode({.type = QStringLiteral("folder"), .updatedAt = 99});
    const qint64 note = addNode({.type = QStringLiteral("note"), .updatedAt = 30});
    const qint64 chapter = addNode({.updatedAt = 5});
    const qint64 trashed = addNode({.updatedAt = 98, .trashedAt = 5});
    const qint64 tie = addNode({.updatedAt = 30});
    addVersion(chapter, QStringLiteral("new words"), {.wordCount = 2, .updatedAt = 50});
    // Not current: the node's own time counts.
    addVersion(book, QStringLiteral("old words"), {.wordCount = 2, .current = false, .updatedAt = 70});
    (void)folder;
    (void)trashed;

    const qint64 all = db->createCollection(QStringLiteral("All"), ProjectCollectionKind::savedSearch);
    EXPECT_EQ(entryIds(all), (std::vector<qint64>{chapter, tie, note, book}));

    const auto entries = db->listCollectionEntries(all);
    EXPECT_EQ(entries.front().currentWordCount, 2);
    EXPECT_EQ(entries.front().currentPreview, QStringLiteral("new words"));
    // The book does have a version with two words, but it is not the current one, so neither its
    // count nor its text is shown.
    EXPECT_EQ(entries.back().currentWordCount, 0);
    EXPECT_EQ(entries.back().currentPreview, QString());
    EXPECT_EQ(entries.back().node.nodeType, BookNodeType::book);
}

TEST_F(CollectionsTest, SavedSearchQueriesUseLikeWithTheUsersWildcards)
{
    struct Text { const char *title; const char *summary; const char *content; };
    const Text texts[] = {
        {"Fifty", nullptr, "He paid 50 dollars"},      // 0
        {"axb", nullptr, ""},                          // 1
        {"Meeting", "ivan arrives", "nothing"},        // 2
        {"Встреча", nullptr, "иван пришёл"},           // 3
        {"Quote", nullptr, "it's 100% true"},          // 4
    };
    std::vector<qint64> ids;
    for (const auto &text : texts) {
        // `ids.size()` is read before the push, so the times run 100, 99, 98, 97, 96. Listing
        // newest first then gives the order of `texts`, and expected results can be written as
        // rising indexes. Node and version get the same time, so it does not matter which of them
        // counts.
        const qint64 id = addNode({.title = QString::fromUtf8(text.title),
                                   .summary = text.summary ? std::optional(QString::fromUtf8(text.summary))
                                                           : std::nullopt,
                                   .updatedAt = qint64(100 - ids.size())});
        addVersion(id, QString::fromUtf8(text.content), {.wordCount = 1, .updatedAt = 100 - qint64(ids.size())});
        ids.push_back(id);
    }
    // An older version's text is not searched.
    addVersion(ids[1], QStringLiteral("hidden treasure"), {.wordCount = 2, .current = false});

    struct Case { const char *query; std::vector<size_t> expected; };
    // Between them the cases reach all three searched fields: "a_b" is found in a title, "Ivan" in
    // a summary and "dollars" in a version's content.
    const Case cases[] = {
        {"50%", {0}},                       // % of the query is a wildcard
        {"a_b", {1}},                       // so is _
        {"Ivan", {2}},                      // ASCII letters fold
        {"ИВАН", {}},                       // other letters do not
        {"иван", {3}},
        {"100%", {4}},
        {"  dollars  ", {0}},               // the stored query is trimmed
        {"treasure", {}},
        {"' OR 1=1 --", {}},                // the text never becomes SQL
        {"%", {0, 1, 2, 3, 4}},
    };
    for (const auto &c : cases) {
        const qint64 collection = savedSearch(QString::fromUtf8(c.query));
        // Built in the order of the indexes and compared as a vector, so a right set in a wrong
        // order fails too.
        std::vector<qint64> expected;
        for (size_t index : c.expected)
            expected.push_back(ids[index]);
        EXPECT_EQ(entryIds(collection), expected) << c.query;
    }
}

TEST_F(CollectionsTest, SavedSearchFiltersByStatusAndType)
{
    // Falling times 3, 2, 1 fix the order of the expected lists.
    const qint64 readyChapter = addNode({.status = QStringLiteral("ready"), .updatedAt = 3});
    const qint64 readyScene = addNode({.type = QStringLiteral("scene"), .status = QStringLiteral("ready"), .updatedAt = 2});
    const qint64 draftScene = addNode({.type = QStringLiteral("scene"), .updatedAt = 1});

    const qint64 ready = db->createCollection(QStringLiteral("Ready"), ProjectCollectionKind::savedSearch, QString(),
                                              BookNodeStatus::ready);
    const qint64 scenes = db->createCollection(QStringLiteral("Scenes"), ProjectCollectionKind::savedSearch,
                                               QString(), std::nullopt, BookNodeType::scene);
    // Filters narrow each other: status alone and type alone find two sections each, and together
    // they leave the one scene that is also ready.
    const qint64 both = db->createCollection(QStringLiteral("Both"), ProjectCollectionKind::savedSearch, QString(),
                                             BookNodeStatus::ready, BookNodeType::scene);
    EXPECT_EQ(entryIds(ready), (std::vector<qint64>{readyChapter, readyScene}));
    EXPECT_EQ(entryIds(scenes), (std::vector<qint64>{readyScene, draftScene}));
    EXPECT_EQ(entryIds(both), std::vector<qint64>{readyScene});
}

TEST_F(CollectionsTest, CreateAndUpdateNormaliseTitleQueryAndFilters)
{
    const qint64 search = db->createCollection(QStringLiteral("  Found  "), ProjectCollectionKind::savedSearch,
                                               QStringLiteral("   "), BookNodeStatus::drafting, BookNodeType::scene);
    // A query and both filters are passed to a manual collection on purpose; the row is expected
    // to come back without them.
    const qint64 manual = db->createCollection(QStringLiteral("Mine"), ProjectCollectionKind::manual,
                                               QStringLiteral("query"), BookNodeStatus::ready, BookNodeType::note);
    // Puts `later` ahead by update time. The two collections before it share a time, so their ids
    // decide and `manual` comes before `search`.
    now += 1;
    const qint64 later = db->createCollection(QStringLiteral("Later"));

    const auto collections = db->listCollections(); // most recently updated first, then higher id
    ASSERT_EQ(collections.size(), 3u);
    EXPECT_EQ(collections[0].id, later);
    EXPECT_EQ(collections[1], (ProjectCollection{manual, QStringLiteral("Mine"), ProjectCollectionKind::manual,
                                                 QString(), std::nullopt, std::nullopt}));
    EXPECT_EQ(collections[2], (ProjectCollection{search, QStringLiteral("Found"), ProjectCollectionKind::savedSearch,
                                                 QString(), BookNodeStatus::drafting, BookNodeType::scene}));

    // The title is a space and a no-break space, so trimming has to treat both as blank for this
    // to be refused.
    expectError<ArgumentError>([&] { db->createCollection(QStringLiteral(" \u00A0")); },
                               "Collection title cannot be empty.");
    expectError<ArgumentError>(
        [&] { db->updateCollection(search, QString(), QString(), {}, {}, false, false); },
        "Collection title cannot be empty.");

    // A filter is written when given, cleared when asked, kept otherwise.
    struct Case {
        // An absent value means "keep", so clearing a filter needs a flag of its own.
        std::optional<BookNodeStatus> status; bool clearStatus;
        std::optional<BookNodeType> type; bool clearType;
        std::optional<BookNodeStatus> expectedStatus; std::optional<BookNodeType> expectedType;
    };
    // The cases run in order on the same row, each starting from what the one before left:
    // drafting and scene, then ready and no type, then no status and chapter, then hidden and
    // chapter. Moving or removing a case changes what the later ones expect. The last one shows
    // that a given value wins over its clear flag.
    const Case cases[] = {
        {std::nullopt, false, std::nullopt, false, BookNodeStatus::drafting, BookNodeType::scene},
        {BookNodeStatus::ready, false, std::nullopt, true, BookNodeStatus::ready, std::nullopt},
        {std::nullopt, true, BookNodeType::chapter, false, std::nullopt, BookNodeType::chapter},
        {BookNodeStatus::hidden, true, std::nullopt, false, BookNodeStatus::hidden, BookNodeType::chapter},
    };
    for (const auto &c : cases) {
        db->updateCollection(search, QStringLiteral(" Renamed "), QStringLiteral(" q "), c.status, c.type,
                             c.clearStatus, c.clearType);
        // Read from the table rather than from a listing, to check what the update stored.
        const auto row = sql::queryRow(raw(), "SELECT * FROM project_collections WHERE id = ?", search);
        const ProjectCollection collection = ProjectCollection::fromMap(*row);
        EXPECT_EQ(collection.title, QStringLiteral("Renamed"));
        EXPECT_EQ(collection.queryText, QStringLiteral("q"));
        EXPECT_EQ(collection.nodeStatus, c.expectedStatus);
        EXPECT_EQ(collection.nodeType, c.expectedType);
        EXPECT_EQ(collection.kind, ProjectCollectionKind::savedSearch);
    }

    // Unknown stored filter names read as none.
    sql::execute(raw(), "UPDATE project_collections SET node_status = 'lost', node_type = 'poem' WHERE id = ?", search);
    const auto reread = ProjectCollection::fromMap(
        *sql::queryRow(raw(), "SELECT * FROM project_collections WHERE id = ?", search));
    EXPECT_EQ(reread.nodeStatus, std::nullopt);
    EXPECT_EQ(reread.nodeType, std::nullopt);

    // The manual collection is given a member first, so the zero count below proves that deleting
    // a collection takes its member rows along.
    db->replaceCollectionNodes(manual, {addNode()});
    db->deleteCollection(manual);
    EXPECT_EQ(count("project_collection_nodes"), 0);
}

TEST_F(CollectionsTest, ManualCollectionsKeepTheirOrderAndHideTrashedMembers)
{
    const qint64 a = addNode();
    const qint64 b = addNode();
    const qint64 c = addNode();
    // The marker line and the 200 letters make 229 characters, enough for the cut at 180 to show.
    // The word count is handed in, not counted: the text has a single run of letters, yet 200 is
    // expected back.
    addVersion(b, QStringLiteral("<!-- zembra-align:center -->\n") + QString(200, QLatin1Char('x')),
               {.wordCount = 200});
    const qint64 collection = db->createCollection(QStringLiteral("Picks"));
    db->replaceCollectionNodes(collection, {c, a, b});
    EXPECT_EQ(entryIds(collection), (std::vector<qint64>{c, a, b}));

    // The preview is the stored text itself, markers included, cut at 180.
    const auto entries = db->listCollectionEntries(collection);
    // Index 2 is `b`, the last of the order c, a, b.
    EXPECT_EQ(entries[2].currentPreview.size(), 180);
    EXPECT_TRUE(entries[2].currentPreview.startsWith(QStringLiteral("<!-- zembra-align:center -->")));
    EXPECT_EQ(entries[2].currentWordCount, 200);

    // Trashing hides a member without ending its membership: the node still reports the
    // collection, and once restored it returns to its old place between `c` and `b`.
    setTrashed(a, true);
    EXPECT_EQ(entryIds(collection), (std::vector<qint64>{c, b}));
    EXPECT_EQ(db->listManualCollectionIdsForNode(a), std::set<qint64>{collection});
    setTrashed(a, false);
    EXPECT_EQ(entryIds(collection), (std::vector<qint64>{c, a, b}));

    // Reordering: unknown ids change nothing; members left out keep their place.
    now += 7;
    db->reorderCollectionNodes(collection, {b, 999, c});
    // From c, a, b the listed `b` and `c` trade the ends while `a` stays at 1. The added times
    // still read `now - 7`, so reordering does not count as joining again; only the collection's
    // own time moves.
    EXPECT_EQ(members(collection), (std::vector<std::tuple<qint64, qint64, qint64>>{
                                       {b, 0, now - 7}, {a, 1, now - 7}, {c, 2, now - 7}}));
    EXPECT_EQ(updatedAt(collection), now);

    // An unknown collection lists as empty and is not an error.
    EXPECT_TRUE(db->listCollectionEntries(collection + 100).empty());
    deleteNodeRow(b);
    EXPECT_EQ(entryIds(collection), (std::vector<qint64>{a, c}));
}

TEST_F(CollectionsTest, ReplacingMembersDropsRepeatsAndInactiveNodes)
{
    const qint64 three = addNode();
    const qint64 five = addNode();
    const qint64 folder = addNode({.type = QStringLiteral("folder")});
    const qint64 trashed = addNode({.trashedAt = 5});
    const qint64 collection = db->createCollection(QStringLiteral("Picks"));
    db->replaceCollectionNodes(collection, {folder});

    // Moves the clock so that the times checked below can only come from the second replace.
    now += 100;
    // Of six ids two remain: the second `three`, the folder, the trashed node and the unknown id
    // are dropped without an error. Positions are given after that, so they run 0, 1 with no gaps.
    db->replaceCollectionNodes(collection, {three, five, three, folder, trashed, 12345});
    EXPECT_EQ(members(collection),
              (std::vector<std::tuple<qint64, qint64, qint64>>{{three, 0, now}, {five, 1, now}}));
    EXPECT_EQ(updatedAt(collection), now);

    db->replaceCollectionNodes(collection, {});
    EXPECT_TRUE(members(collection).empty());

    // A list longer than one statement's share of ids keeps every eligible id
    // in its order, across the statements.
    std::vector<qint64> many;
    std::vector<qint64> expected;
    // One transaction around the inserts spares a commit for each of the 1201 nodes.
    raw().exec("BEGIN");
    for (int i = 0; i < 1201; ++i) {
        // True for i = 399, 799 and 1199, so three nodes are in the trash and 1198 are eligible.
        const bool inTrash = i % 400 == 399;
        many.push_back(addNode({.trashedAt = inTrash ? std::optional<qint64>(5) : std::nullopt}));
        if (!inTrash)
            expected.push_back(many.back());
    }
    raw().exec("COMMIT");
    // Reversed so that the wanted order runs against the order of creation; a result that merely
    // came back by id would fail.
    std::reverse(many.begin(), many.end());
    std::reverse(expected.begin(), expected.end());
    db->replaceCollectionNodes(collection, many);
    EXPECT_EQ(entryIds(collection), expected);
    // The last position must be 1197, which shows that the dropped nodes left no holes in the
    // numbering.
    EXPECT_EQ(std::get<1>(members(collection).back()), qint64(expected.size()) - 1);
}

TEST_F(CollectionsTest, FixedMembersNeedAManualCollection)
{
    const qint64 node = addNode();
    const qint64 search = savedSearch(QString());
    const qint64 manual = db->createCollection(QStringLiteral("Picks"));
    db->replaceCollectionNodes(manual, {node});
    const auto before = members(manual);

    // One target exists but is a saved search, the other does not exist at all; both are refused
    // with the same error.
    for (qint64 target : {search, manual + 100}) {
        expectError<StateError>([&] { db->replaceCollectionNodes(target, {node}); },
                                "Only manual collections can contain fixed nodes.");
        expectError<StateError>([&] { db->reorderCollectionNodes(target, {node}); },
                                "Only manual collections can contain fixed nodes.");
    }
    // Counts the whole table, since rows wrongly written for a refused target would not show up in
    // `members(manual)`.
    EXPECT_EQ(count("project_collection_nodes"), 1);
    EXPECT_EQ(members(manual), before);

    // The project still takes fixed members where they belong.
    const qint64 second = addNode();
    // Also shows that the refused calls left nothing behind that blocks a later write.
    db->replaceCollectionNodes(manual, {second, node});
    EXPECT_EQ(entryIds(manual), (std::vector<qint64>{second, node}));
}

TEST_F(CollectionsTest, UpdatingTheCollectionsOfOneNode)
{
    const qint64 node = addNode();
    const qint64 full = db->createCollection(QStringLiteral("Full"));
    std::vector<qint64> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(addNode());
    db->replaceCollectionNodes(full, five);
    const qint64 empty = db->createCollection(QStringLiteral("Empty"));
    const qint64 leave = db->createCollection(QStringLiteral("Leave"));
    // `node` starts out in this collection only, so the update below has to add it to two and
    // remove it from one.
    db->replaceCollectionNodes(leave, {five[0], node});
    const qint64 untouched = db->createCollection(QStringLiteral("Untouched"));
    const qint64 search = savedSearch(QString());

    now += 1000;
    // The set is the complete membership wanted, not a list of additions, so `leave` loses the
    // node because it is not named.
    db->updateNodeCollections(node, {full, empty});
    EXPECT_EQ(db->listManualCollectionIdsForNode(node), (std::set<qint64>{full, empty}));
    // The five members hold 0 to 4, so the node joins at the end with 5.
    EXPECT_EQ(std::get<1>(members(full).back()), 5);
    EXPECT_EQ(members(empty), (std::vector<std::tuple<qint64, qint64, qint64>>{{node, 0, now}}));
    // The member that stays keeps its original added time.
    EXPECT_EQ(members(leave), (std::vector<std::tuple<qint64, qint64, qint64>>{{five[0], 0, now - 1000}}));
    for (qint64 changed : {full, empty, leave})
        EXPECT_EQ(updatedAt(changed), now);
    EXPECT_EQ(updatedAt(untouched), now - 1000);

    // The same set again writes nothing, not even the update time.
    now += 1000;
    db->updateNodeCollections(node, {full, empty});
    EXPECT_EQ(updatedAt(full), now - 1000);

    const qint64 folder = addNode({.type = QStringLiteral("folder")});
    const qint64 trashed = addNode({.trashedAt = 5});
    // Even an empty set is refused for a folder, a trashed node or an unknown id: the node is
    // checked although there is nothing to join.
    for (qint64 inactive : {folder, trashed, node + 1000})
        expectError<StateError>([&] { db->updateNodeCollections(inactive, {}); },
                                "Only active text sections can join a collection.");
    // `untouched` is a valid choice next to the bad one. The unchanged set checked below shows
    // that one bad id refuses the whole call and the node does not join `untouched`.
    for (qint64 bad : {search, untouched + 1000})
        expectError<StateError>([&] { db->updateNodeCollections(node, {untouched, bad}); },
                                "A selected manual collection no longer exists.");
    EXPECT_EQ(db->listManualCollectionIdsForNode(node), (std::set<qint64>{full, empty}));

    // A set that differs is written and touches the collection the node leaves.
    db->updateNodeCollections(node, {empty});
    EXPECT_EQ(db->listManualCollectionIdsForNode(node), std::set<qint64>{empty});
    // Before this call the time was still `now - 1000`, so leaving a collection alone is enough to
    // update it.
    EXPECT_EQ(updatedAt(full), now);
}
