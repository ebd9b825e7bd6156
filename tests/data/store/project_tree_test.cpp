/*
 * Checks the project metadata and the tree of book nodes: creating, listing, updating, reordering,
 * trashing, restoring and deleting. The tests act through db, then read the rows with SQL where
 * the store's own listing would hide something, such as trashed nodes or a timestamp. Siblings are
 * ordered by position, and a trashed node carries the time and the root of the deletion that took
 * it, which decides what a later restore brings back. Some tests first bend the rows with SQL to
 * reach states the store itself would not produce. The clock now moves only when a test changes
 * it, so equal or differing timestamps show which rows a call touched.
 */
#include "project_fixture.h"

#include "data/util/errors.h"

#include <gmock/gmock.h>

using namespace zembra;
using zembra::testing::ProjectFixture;
using ::testing::ElementsAre;

namespace {

class ProjectTreeTest : public ProjectFixture
{
protected:
    // The -1 defaults match neither 0 nor 1, so a flag left out of an expectation cannot pass by
    // accident.
    struct Flags
    {
        qint64 include = -1, title = -1, newPage = -1;
        bool operator==(const Flags &) const = default;
    };

    // The row must exist, as it is dereferenced unchecked. The values fill Flags by place, so
    // their order here has to follow its fields.
    Flags storedFlags(qint64 id)
    {
        auto row = sql::queryRow(raw(),
                                 "SELECT include_in_export, include_title_in_export, start_on_new_page "
                                 "FROM book_nodes WHERE id = ?",
                                 id);
        return {row->requiredInt(u"include_in_export"), row->requiredInt(u"include_title_in_export"),
                row->requiredInt(u"start_on_new_page")};
    }

    std::vector<qint64> ids(const std::vector<BookNode> &nodes)
    {
        std::vector<qint64> result;
        for (const auto &node : nodes)
            result.push_back(node.id);
        return result;
    }

    qint64 updatedAt(qint64 id) { return scalar("SELECT updated_at FROM book_nodes WHERE id = ?", id); }
    // Gives nullopt for a top-level node. An id without a row would look the same, so pass only
    // nodes known to exist.
    std::optional<qint64> parentOf(qint64 id)
    {
        return sql::queryInt(raw(), "SELECT parent_id FROM book_nodes WHERE id = ?", id);
    }
};

TEST_F(ProjectTreeTest, InitializeProjectKeepsATrimmedUuidAndReplacesTheRest)
{
    EXPECT_FALSE(db->getMetadata());

    db->initializeProject(QStringLiteral("Book"));
    auto metadata = db->getMetadata();
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->projectUuid, QStringLiteral("00000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(metadata->languageCode, QStringLiteral("ru"));
    EXPECT_EQ(metadata->writingMood, WritingMood::neutral);
    EXPECT_EQ(metadata->status, BookProjectStatus::draft);
    EXPECT_EQ(metadata->createdAt, now);

    // The spaces around the uuid can only get there by SQL; the next call must trim them and keep
    // the rest. Subtitle and genre are filled so that their loss can be seen.
    sql::execute(raw(), "UPDATE project_metadata SET project_uuid = '  kept-uuid ', subtitle = 'Sub', genre = 'g'");
    now += 10;
    db->initializeProject(QStringLiteral("Again"), QStringLiteral("en"), WritingMood::horror);
    metadata = db->getMetadata();
    EXPECT_EQ(metadata->projectUuid, QStringLiteral("kept-uuid"));
    EXPECT_EQ(metadata->title, QStringLiteral("Again"));
    EXPECT_EQ(metadata->languageCode, QStringLiteral("en"));
    EXPECT_EQ(metadata->writingMood, WritingMood::horror);
    EXPECT_EQ(metadata->subtitle, std::nullopt);
    EXPECT_EQ(metadata->genre, std::nullopt);
    // Initializing again counts as a new creation: only the uuid outlives the call, while even the
    // creation time is set anew.
    EXPECT_EQ(metadata->createdAt, now);

    sql::execute(raw(), "UPDATE project_metadata SET project_uuid = '   '");
    db->initializeProject(QStringLiteral("Blank"));
    // A uuid of spaces counts as missing. The new one ends in 2, so the call that kept "kept-uuid"
    // drew none from the sequence.
    EXPECT_EQ(db->getMetadata()->projectUuid, QStringLiteral("00000000-0000-4000-8000-000000000002"));
}

TEST_F(ProjectTreeTest, UpdateMetadataChangesOnlyTheGivenFields)
{
    db->initializeProject(QStringLiteral("Book"), QStringLiteral("en"), WritingMood::poetry);
    now += 5;
    // Fields not named in the braces stay unset and mean "leave as it is", so the language set at
    // the start survives.
    db->updateMetadata({.writingMood = WritingMood::history});
    auto metadata = db->getMetadata();
    EXPECT_EQ(metadata->languageCode, QStringLiteral("en"));
    EXPECT_EQ(metadata->writingMood, WritingMood::history);
    EXPECT_EQ(metadata->updatedAt, now);
    db->updateMetadata({.languageCode = QStringLiteral("ru")});
    EXPECT_EQ(db->getMetadata()->languageCode, QStringLiteral("ru"));
    EXPECT_EQ(db->getMetadata()->writingMood, WritingMood::history);
}

TEST_F(ProjectTreeTest, CreateNodeStoresTheExportFlagsOfItsType)
{
    struct Case
    {
        BookNodeType type;
        CreateNodeOptions options;
        Flags expected;
    };
    // Options override the defaults of a type, except for a note, which stores 0 for all three
    // flags whatever is asked. The flags do not influence each other: a part left out of the
    // export still keeps its title and new page flags at 1.
    const std::vector<Case> cases = {
        {BookNodeType::note, {.includeInExport = true, .includeTitleInExport = true, .startOnNewPage = true}, {0, 0, 0}},
        {BookNodeType::folder, {}, {0, 0, 0}},
        {BookNodeType::scene, {}, {1, 0, 0}},
        {BookNodeType::chapter, {}, {1, 1, 1}},
        {BookNodeType::subchapter, {}, {1, 1, 0}},
        {BookNodeType::subchapter, {.startOnNewPage = true}, {1, 1, 1}},
        {BookNodeType::book, {}, {1, 1, 0}},
        {BookNodeType::part, {.includeInExport = false}, {0, 1, 1}},
        {BookNodeType::appendix, {.includeTitleInExport = false}, {1, 0, 1}},
        {BookNodeType::introduction, {}, {1, 1, 1}},
        {BookNodeType::authorNote, {}, {1, 1, 1}},
        {BookNodeType::section, {}, {1, 1, 1}},
    };
    for (const auto &c : cases) {
        // Each expected triple reads include, title, new page; a plain subchapter gives {1, 1, 0},
        // and asking for a new page changes only the last.
        const qint64 id = db->createNode(QStringLiteral("Node"), c.type, c.options);
        EXPECT_EQ(storedFlags(id), c.expected) << enumName(c.type).toStdString();
    }
}

TEST_F(ProjectTreeTest, CreateNodeTakesTheNextPositionAmongSiblingsInTheBook)
{
    const qint64 parent = db->createNode(QStringLiteral("Part"), BookNodeType::part);
    const qint64 first = db->createNode(QStringLiteral("A"), BookNodeType::chapter, {.parentId = parent});
    EXPECT_EQ(scalar("SELECT position FROM book_nodes WHERE id = ?", first), 0);

    // The gap shows that the next position comes from the highest one and not from the number of
    // siblings, which would give 1.
    sql::execute(raw(), "UPDATE book_nodes SET position = 5 WHERE id = ?", first);
    const qint64 trashed = db->createNode(QStringLiteral("T"), BookNodeType::chapter, {.parentId = parent});
    sql::execute(raw(), "UPDATE book_nodes SET position = 9 WHERE id = ?", trashed);
    db->trashNode(trashed);
    const qint64 next = db->createNode(QStringLiteral("B"), BookNodeType::chapter,
                                       {.parentId = parent, .summary = QStringLiteral("S"),
                                        .status = BookNodeStatus::ready});
    // The highest position among siblings still in the book is 5, so the new node gets 6. Counting
    // the trashed sibling at 9 would have given 10.
    EXPECT_EQ(scalar("SELECT position FROM book_nodes WHERE id = ?", next), 6);

    const auto nodes = db->listNodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[2].summary, QStringLiteral("S"));
    EXPECT_EQ(nodes[2].status, BookNodeStatus::ready);
    EXPECT_EQ(nodes[2].parentId, parent);
    EXPECT_EQ(nodes[0].position, 0); // the top level is counted separately

    // An unknown parent is refused by the database, and its exception reaches the caller as it is.
    EXPECT_THROW(db->createNode(QStringLiteral("Orphan"), BookNodeType::scene, {.parentId = 999}), SQLite::Exception);
}

TEST_F(ProjectTreeTest, ListNodesOrdersTopLevelFirstThenByParentPositionAndId)
{
    // B is created before A, so its lower id, not its title, puts it first once both stand at
    // position 0.
    const qint64 b = db->createNode(QStringLiteral("B"), BookNodeType::part);
    const qint64 a = db->createNode(QStringLiteral("A"), BookNodeType::part);
    const qint64 a1 = db->createNode(QStringLiteral("A1"), BookNodeType::chapter, {.parentId = a});
    const qint64 b2 = db->createNode(QStringLiteral("B2"), BookNodeType::chapter, {.parentId = b});
    const qint64 b1 = db->createNode(QStringLiteral("B1"), BookNodeType::chapter, {.parentId = b});
    // b2 and b1 tie at position 0: the id decides.
    sql::execute(raw(), "UPDATE book_nodes SET position = 0 WHERE id IN (?, ?)", b1, b2);
    sql::execute(raw(), "UPDATE book_nodes SET position = 0 WHERE id = ?", a);
    // Children are grouped by the id of their parent before position and own id count. That is why
    // a1 comes last although it was created before b2 and b1.
    EXPECT_THAT(ids(db->listNodes()), ElementsAre(b, a, b2, b1, a1));
}

TEST_F(ProjectTreeTest, GetNodeAnswersTheListedNodeAndNoneInTheTrashOrUnknown)
{
    const qint64 part = db->createNode(QStringLiteral("Part"), BookNodeType::part);
    const qint64 chapter = db->createNode(QStringLiteral("Chapter"), BookNodeType::chapter, {.parentId = part});
    const qint64 gone = db->createNode(QStringLiteral("Gone"), BookNodeType::chapter, {.parentId = part});
    db->trashNode(gone);
    // A node fetched alone must equal the listed one in all compared fields, so the two ways of
    // reading cannot drift apart.
    for (const BookNode &listed : db->listNodes())
        EXPECT_EQ(db->getNode(listed.id), listed);
    EXPECT_EQ(db->getNode(chapter)->parentId, part);
    EXPECT_EQ(db->getNode(gone), std::nullopt);
    EXPECT_EQ(db->getNode(gone + 100), std::nullopt);
}

TEST_F(ProjectTreeTest, UpdateNodeChangesGivenFieldsAndKeepsFoldersOutOfTheExport)
{
    const qint64 folder = db->createNode(QStringLiteral("Folder"), BookNodeType::folder);
    // The store gives a folder no export flags, so SQL sets them here. An update of the title
    // alone must bring them back to 0.
    sql::execute(raw(), "UPDATE book_nodes SET include_in_export = 1, include_title_in_export = 1, "
                        "start_on_new_page = 1 WHERE id = ?", folder);
    now += 7;
    db->updateNode(folder, {.title = QStringLiteral("Renamed")});
    EXPECT_EQ(storedFlags(folder), (Flags{0, 0, 0}));
    EXPECT_EQ(updatedAt(folder), now);

    const qint64 chapter = db->createNode(QStringLiteral("Ch"), BookNodeType::chapter,
                                          {.summary = QStringLiteral("keep")});
    // The summary is not given and has to stay. Of the chapter's default flags {1, 1, 1} only the
    // one for the title changes.
    db->updateNode(chapter, {.status = BookNodeStatus::needsRevision, .includeTitleInExport = false});
    const BookNode node = db->listNodes().back();
    EXPECT_EQ(node.title, QStringLiteral("Ch"));
    EXPECT_EQ(node.summary, QStringLiteral("keep"));
    EXPECT_EQ(node.status, BookNodeStatus::needsRevision);
    EXPECT_EQ(storedFlags(chapter), (Flags{1, 0, 1}));

    // Updating an unknown id does nothing and reports nothing, unlike setCoverImage, which throws
    // for a missing image.
    EXPECT_NO_THROW(db->updateNode(4242, {.title = QStringLiteral("x")}));
}

TEST_F(ProjectTreeTest, SetNodeIncludeInExportLeavesNotesAndFoldersUntouched)
{
    const qint64 note = db->createNode(QStringLiteral("Note"), BookNodeType::note);
    const qint64 scene = db->createNode(QStringLiteral("Scene"), BookNodeType::scene);
    const qint64 before = updatedAt(note);
    now += 100;
    db->setNodeIncludeInExport(true, note);
    db->setNodeIncludeInExport(false, scene);
    // The request for the note is dropped entirely: neither the flag nor the timestamp changes,
    // while the scene next to it gets both.
    EXPECT_EQ(storedFlags(note).include, 0);
    EXPECT_EQ(updatedAt(note), before);
    EXPECT_EQ(storedFlags(scene).include, 0);
    EXPECT_EQ(updatedAt(scene), now);
}

TEST_F(ProjectTreeTest, ReorderNodesMovesUnderANewParentAndNumbersTheList)
{
    const qint64 p1 = db->createNode(QStringLiteral("P1"), BookNodeType::part);
    const qint64 p2 = db->createNode(QStringLiteral("P2"), BookNodeType::part);
    const qint64 c1 = db->createNode(QStringLiteral("C1"), BookNodeType::chapter, {.parentId = p1});
    const qint64 c2 = db->createNode(QStringLiteral("C2"), BookNodeType::chapter, {.parentId = p2});
    const qint64 c3 = db->createNode(QStringLiteral("C3"), BookNodeType::chapter, {.parentId = p2});
    const qint64 created = now;
    now += 50;
    // c1 is the moved node and the list gives the wanted order under p2. Each listed node takes
    // its index as position, p2 as parent and the current time, including c2 and c3, which were
    // there already.
    db->reorderNodes(c1, {c3, c1, c2}, p2);
    for (auto [id, position] : {std::pair{c3, 0}, {c1, 1}, {c2, 2}}) {
        EXPECT_EQ(parentOf(id), p2);
        EXPECT_EQ(scalar("SELECT position FROM book_nodes WHERE id = ?", id), position);
        EXPECT_EQ(updatedAt(id), now);
    }

    // An empty list only touches the moved node.
    now += 50;
    db->reorderNodes(p1, {}, std::nullopt);
    EXPECT_EQ(updatedAt(p1), now);
    // p2 was not listed in either call. Serving as the new parent did not touch it either.
    EXPECT_EQ(updatedAt(p2), created);

    // Back to the top level.
    db->reorderNodes(c2, {p1, c2, p2}, std::nullopt);
    EXPECT_EQ(parentOf(c2), std::nullopt);
    // c2 stands second in the list, so it gets position 1.
    EXPECT_EQ(scalar("SELECT position FROM book_nodes WHERE id = ?", c2), 1);
}

TEST_F(ProjectTreeTest, ReorderNodesRefusesToMakeANodeItsOwnAncestor)
{
    const qint64 part = db->createNode(QStringLiteral("Part"), BookNodeType::part);
    const qint64 chapter = db->createNode(QStringLiteral("Ch"), BookNodeType::chapter, {.parentId = part});
    const qint64 scene = db->createNode(QStringLiteral("Sc"), BookNodeType::scene, {.parentId = chapter});
    const qint64 other = db->createNode(QStringLiteral("Other"), BookNodeType::part);
    const auto before = db->listNodes();

    struct Case
    {
        const char *name;
        qint64 moved;
        std::vector<qint64> list;
        qint64 parent;
    };
    // The tree is part, chapter, scene, one below the other, with other beside part. In the last
    // case the moved node could go under scene, but part is listed too and would become its own
    // ancestor, so the check has to cover the whole list.
    const std::vector<Case> cases = {
        {"under itself", part, {part}, part},
        {"under its child", part, {part}, chapter},
        {"under its grandchild", part, {part}, scene},
        {"a listed sibling under the moved one's child", other, {other, part}, scene},
    };
    for (const auto &c : cases) {
        now += 1;
        EXPECT_THROW(db->reorderNodes(c.moved, c.list, c.parent), ArgumentError) << c.name;
        // A refused move must leave the tree as it was, so the cases can share one tree and one
        // snapshot.
        EXPECT_EQ(db->listNodes(), before) << c.name;
    }

    // Only the listed nodes take the new parent: a moved id missing from the
    // list keeps its place, so being an ancestor of the target is no loop.
    db->reorderNodes(part, {other}, scene);
    EXPECT_EQ(parentOf(other), scene);
    EXPECT_EQ(parentOf(part), std::nullopt);
    // The moved node is stamped even when the list leaves it out.
    EXPECT_EQ(updatedAt(part), now);
}

TEST_F(ProjectTreeTest, WalksEndOnADamagedFileWhoseParentsFormALoop)
{
    const qint64 a = db->createNode(QStringLiteral("A"), BookNodeType::chapter);
    const qint64 b = db->createNode(QStringLiteral("B"), BookNodeType::scene, {.parentId = a});
    const qint64 loose = db->createNode(QStringLiteral("Loose"), BookNodeType::scene);
    // Makes a and b each other's parent. reorderNodes would refuse this, so SQL has to do it. A
    // walk up or down from here ends only if it stops at nodes already seen.
    sql::execute(raw(), "UPDATE book_nodes SET parent_id = ? WHERE id = ?", b, a);

    db->reorderNodes(loose, {loose}, a); // the loop does not contain the moved node
    EXPECT_EQ(parentOf(loose), a);
    // loose now stands under a, so a walk up from loose meets a and the move is refused.
    EXPECT_THROW(db->reorderNodes(a, {a}, loose), ArgumentError);

    db->trashNode(a);
    // a, b and loose are each taken once, although going down from a leads back to a.
    EXPECT_EQ(scalar("SELECT count(*) FROM book_nodes WHERE trash_root_id = ?", a), 3);
}

TEST_F(ProjectTreeTest, TrashTakesTheSubtreeButLeavesEarlierTrashedDescendantsTheirOwnRoot)
{
    const qint64 chapter = db->createNode(QStringLiteral("Ch"), BookNodeType::chapter);
    const qint64 scene1 = db->createNode(QStringLiteral("S1"), BookNodeType::scene, {.parentId = chapter});
    const qint64 scene2 = db->createNode(QStringLiteral("S2"), BookNodeType::scene, {.parentId = chapter});
    const qint64 deep = db->createNode(QStringLiteral("Deep"), BookNodeType::note, {.parentId = scene2});
    const qint64 keep = db->createNode(QStringLiteral("Keep"), BookNodeType::chapter);

    now = 1000;
    // scene1 goes first and becomes its own root, with the time 1000. The later deletion of its
    // parent must not overwrite either value.
    db->trashNode(scene1);
    now = 2000;
    db->trashNode(chapter);
    now = 2500;
    db->trashNode(chapter); // already in the trash: nothing changes
    EXPECT_THAT(ids(db->listNodes()), ElementsAre(keep));
    EXPECT_EQ(scalar("SELECT trash_root_id FROM book_nodes WHERE id = ?", scene1), scene1);
    for (qint64 id : {chapter, scene2, deep}) {
        // deep is two levels below the chapter, so the deletion reaches the whole subtree. The
        // time stays 2000, as the repeated call at 2500 had no effect.
        EXPECT_EQ(scalar("SELECT trash_root_id FROM book_nodes WHERE id = ?", id), chapter);
        EXPECT_EQ(scalar("SELECT trashed_at FROM book_nodes WHERE id = ?", id), 2000);
    }
    // Roots are listed by the time of deletion, latest first: chapter at 2000, then scene1 at
    // 1000.
    EXPECT_THAT(ids(db->listTrashedRoots()), ElementsAre(chapter, scene1));
    EXPECT_EQ(db->listTrashedRoots().front().trashedAt, 2000);

    // Roots trashed in the same millisecond: the higher id first.
    db->trashNode(keep);
    // Trashing at 2500 alone would already put keep first; the tie at 2000 leaves the decision to
    // the id.
    sql::execute(raw(), "UPDATE book_nodes SET trashed_at = 2000 WHERE id = ?", keep);
    EXPECT_THAT(ids(db->listTrashedRoots()), ElementsAre(keep, chapter, scene1));

    db->restoreNode(chapter);
    // scene1 does not come back with its parent, because it has its own root and waits for its own
    // restore.
    EXPECT_THAT(ids(db->listNodes()), ElementsAre(chapter, scene2, deep));
    // A restored row has to lose its root together with its time, or it would still name a
    // deletion it no longer belongs to.
    EXPECT_EQ(scalar("SELECT count(*) FROM book_nodes WHERE trashed_at IS NULL AND trash_root_id IS NOT NULL"), 0);
    EXPECT_THAT(ids(db->listTrashedRoots()), ElementsAre(keep, scene1));
    EXPECT_EQ(parentOf(chapter), std::nullopt);
    EXPECT_EQ(parentOf(scene2), chapter);
}

TEST_F(ProjectTreeTest, RestoringUnderATrashedParentComesBackAtTheTopLevel)
{
    const qint64 first = db->createNode(QStringLiteral("First"), BookNodeType::chapter);
    const qint64 chapter = db->createNode(QStringLiteral("Ch"), BookNodeType::chapter);
    const qint64 scene = db->createNode(QStringLiteral("Sc"), BookNodeType::scene, {.parentId = chapter});
    const qint64 child = db->createNode(QStringLiteral("Child"), BookNodeType::note, {.parentId = scene});
    db->createVersion(QStringLiteral("text"), QStringLiteral("v1"), scene);
    // The order matters: trashing the scene first gives it its own root, so it can be restored
    // while its parent remains in the trash.
    db->trashNode(scene);
    db->trashNode(chapter);

    db->restoreNode(scene);
    EXPECT_EQ(parentOf(scene), std::nullopt);
    // Only first, at position 0, is left at the top level of the book. The trashed chapter does
    // not count, so the scene gets 1.
    EXPECT_EQ(scalar("SELECT position FROM book_nodes WHERE id = ?", scene), 1);
    // Only the restored root is moved; its child comes back with it and stays attached to it.
    EXPECT_EQ(parentOf(child), scene);
    EXPECT_THAT(ids(db->listNodes()), ElementsAre(first, scene, child));

    // Deleting the old parent for good no longer takes the restored scene along.
    db->deleteNode(chapter);
    EXPECT_THAT(ids(db->listNodes()), ElementsAre(first, scene, child));
    // The version belongs to the scene and would have vanished with it, had the scene still hung
    // under the deleted chapter.
    EXPECT_TRUE(db->getCurrentVersion(scene));

    // A restore under a parent that is in the book keeps parent and position.
    db->trashNode(child);
    db->restoreNode(child);
    EXPECT_EQ(parentOf(child), scene);
}

TEST_F(ProjectTreeTest, DeleteNodeRemovesTheWholeSubtreeWithItsVersions)
{
    const qint64 chapter = db->createNode(QStringLiteral("Ch"), BookNodeType::chapter);
    const qint64 scene = db->createNode(QStringLiteral("Sc"), BookNodeType::scene, {.parentId = chapter});
    const qint64 version = db->createVersion(QStringLiteral("Some text"), QStringLiteral("v1"), scene);
    db->createVersionComment(version, QStringLiteral("Note"));
    now += 1;
    // The figures fit the text: "Some text" has 2 words and 9 characters.
    db->recordWritingActivity(scene, 2, 9);
    // Trashed separately, the scene has a root of its own. Deleting the chapter must still take
    // it, so the deletion follows the parent links and not the trash root.
    db->trashNode(scene);
    db->trashNode(chapter);

    db->deleteNode(chapter);
    EXPECT_EQ(scalar("SELECT count(*) FROM book_nodes"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM node_versions"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM version_comments"), 0);
    // The record of writing outlives the node and merely loses its link to it, so past activity is
    // not erased with the text.
    EXPECT_EQ(scalar("SELECT count(*) FROM writing_sessions WHERE node_id IS NULL"), 1);
    EXPECT_TRUE(db->listTrashedRoots().empty());
}

} // namespace
