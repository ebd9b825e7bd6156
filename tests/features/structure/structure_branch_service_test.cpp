/*
 * Checks how a subtree of the book is captured as a branch, written back as new nodes and refused
 * when malformed, using a real project database for all but the validation rules. A branch is a
 * flat list of nodes tied together by string keys, with the root first and parents ahead of their
 * children. The copy test captures a subtree, duplicates it, captures the result and compares the
 * two through shapeOf, because the keys contain database ids and differ. The failure tests count
 * the stored nodes before and after, so that a refused or broken write must leave nothing.
 */
#include "features/structure/structure_branch_service.h"

#include "feature_fixture.h"
#include "support/expect_error.h"

#include "data/store/project_database.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

using namespace zembra;
using zembra::testing::expectError;

namespace {

// Sets only the key, parent and title; the other fields keep the defaults of StructureBranchNode,
// and a test that needs them sets them afterwards. A parent of std::nullopt makes the node a root.
StructureBranchNode item(const QString &key, std::optional<QString> parent, const QString &title = QStringLiteral("T"))
{
    StructureBranchNode node;
    node.key = key;
    node.parentKey = parent;
    node.title = title;
    return node;
}

// The parts of a branch that must survive a copy: everything but the keys,
// with parents given as the index of the parent item.
struct Shape
{
    int parent;
    BookNodeType type;
    QString title;
    std::optional<QString> summary;
    QString content;
    bool includeInExport;
    bool includeTitleInExport;
    bool startOnNewPage;
    BookNodeStatus status;
    bool operator==(const Shape &) const = default;
};

// Replaces each parent key with the position of that parent in the list, so two branches with
// different keys compare equal when their trees match. Keys r, a (under r) and b (under a) give
// parents -1, 0 and 1. A parent key found nowhere also gives -1, the same as a root.
std::vector<Shape> shapeOf(const StructureBranch &branch)
{
    std::vector<Shape> shape;
    const auto &nodes = branch.nodes();
    for (const StructureBranchNode &node : nodes) {
        int parent = -1;
        // The parent key is tested before the index, so a root skips the loop and the empty
        // optional is not dereferenced.
        for (size_t i = 0; node.parentKey && i < nodes.size(); ++i) {
            if (nodes[i].key == *node.parentKey)
                parent = int(i);
        }
        shape.push_back({parent, node.type, node.title, node.summary, node.content, node.includeInExport,
                         node.includeTitleInExport, node.startOnNewPage, node.status});
    }
    return shape;
}

class BranchServiceTest : public ::testing::Test
{
protected:
    // Declared before db, which is created from it, so it is also destroyed after db.
    test::ProjectFiles files;
    std::shared_ptr<ProjectDatabase> db = files.create(QStringLiteral("book"));

    // A chapter with `count - 1` descendants: scenes in three levels, a
    // folder and a note among them, varied statuses, flags and summaries.
    qint64 buildSubtree(int count)
    {
        const qint64 root = test::addNode(*db, QStringLiteral("Root"), BookNodeType::chapter, {}, QStringLiteral("# Root"));
        std::vector<qint64> parents{root};
        for (int i = 1; i < count; ++i) {
            const BookNodeType type = i == 3 ? BookNodeType::folder : i == 7 ? BookNodeType::note : BookNodeType::scene;
            CreateNodeOptions options;
            // While the list still grows it holds exactly i entries, so i % size is 0 and items 1
            // to 9 go under the root, as does item 10. After that the ten entries take turns: item
            // 11 goes under item 1, item 13 under the folder (item 3), item 17 under the note
            // (item 7) and item 20 under the root again.
            options.parentId = parents[size_t(i) % parents.size()];
            // Cycles through the underlying values 0 to 4, so a copy that reset the status would
            // show up in the comparison.
            options.status = BookNodeStatus(i % 5);
            // Odd items get a summary and even ones none, so both a present and a missing summary
            // have to survive the copy.
            options.summary = i % 2 ? std::optional<QString>(QStringLiteral("Summary %1").arg(i)) : std::nullopt;
            options.startOnNewPage = i % 3 == 0;
            const qint64 id = db->createNode(QStringLiteral("Item %1").arg(i), type, options);
            // Every fourth item has no version at all.
            if (type != BookNodeType::folder && i % 4 != 0)
                db->createVersion(QStringLiteral("Text of *%1*").arg(i), QStringLiteral("Draft 1"), id);
            // Only items 1 to 9 join the root as possible parents, which keeps the tree at three
            // levels however large the count is.
            if (i < 10)
                parents.push_back(id);
        }
        return root;
    }
};

} // namespace

TEST_F(BranchServiceTest, DuplicatingAHundredItemsRoundTrips)
{
    // One hundred is the largest size that may be created; the next test goes one over it.
    const qint64 root = buildSubtree(100);
    // An unrelated top-level item, so the copy lands after it.
    test::addNode(*db, QStringLiteral("Other"));
    const StructureBranch original = StructureBranchService::capture(*db, root);
    ASSERT_EQ(original.nodes().size(), 100u);
    EXPECT_EQ(original.root().key, QStringLiteral("node-%1").arg(root));

    // The spaces around the title are there to be trimmed: the copied root is expected as "Copy of
    // Root".
    const auto created = StructureBranchService::duplicate(*db, root, QStringLiteral("  Copy of Root  "));
    const StructureBranch copy = StructureBranchService::capture(*db, created.rootNodeId);

    auto expected = shapeOf(original);
    // The root's title is the one difference allowed between the original and the copy.
    expected[0].title = QStringLiteral("Copy of Root");
    EXPECT_EQ(shapeOf(copy), expected);

    const auto nodes = db->listNodes();
    const auto copiedRoot = std::find_if(nodes.begin(), nodes.end(),
                                         [&](const BookNode &n) { return n.id == created.rootNodeId; });
    EXPECT_FALSE(copiedRoot->parentId);
    // Positions start at 0 among the top-level items: Root is 0, Other is 1 and the copy comes
    // last with 2.
    EXPECT_EQ(copiedRoot->position, 2);

    // Versions: one per non-folder item, "Draft 1", noted with the source id.
    for (const StructureBranchNode &node : copy.nodes()) {
        // Drops the five characters of "node-" to get the database id back, so "node-42" gives 42.
        const qint64 id = node.key.mid(5).toLongLong();
        const auto versions = db->listVersions(id);
        if (node.type == BookNodeType::folder) {
            EXPECT_TRUE(versions.empty());
            continue;
        }
        // This holds for the copies of every fourth item too, although their sources had no
        // version: the copy still gets one.
        ASSERT_EQ(versions.size(), 1u) << node.title.toStdString();
        EXPECT_EQ(versions[0].label, QStringLiteral("Draft 1"));
        EXPECT_TRUE(versions[0].isCurrent);
        EXPECT_EQ(versions[0].source, VersionSource::manual);
        // The note names the root that was duplicated, on the descendants as well, and not the
        // source of each single item.
        EXPECT_EQ(versions[0].changeNote, QStringLiteral("Copied from structure item %1").arg(root));
    }
}

TEST_F(BranchServiceTest, TooLargeSubtreesAreCapturedButNotCreated)
{
    const qint64 root = buildSubtree(101);
    const size_t nodesBefore = db->listNodes().size();
    // Capturing has no size limit of its own; the limit applies when the branch is to be written.
    EXPECT_EQ(StructureBranchService::capture(*db, root).nodes().size(), 101u);
    expectError<FormatError>([&] { StructureBranchService::duplicate(*db, root, QStringLiteral("Copy")); },
                             QStringLiteral("A structure branch cannot exceed 100 items."));
    EXPECT_EQ(db->listNodes().size(), nodesBefore);
    expectError<StateError>([&] { StructureBranchService::capture(*db, 99999); },
                            QStringLiteral("The selected structure item no longer exists."));
}

TEST_F(BranchServiceTest, AFailedCreateLeavesNoNodeBehind)
{
    const size_t nodesBefore = db->listNodes().size();
    std::vector<StructureBranchNode> nodes{item(QStringLiteral("r"), std::nullopt)};
    for (int i = 1; i < 8; ++i)
        nodes.push_back(item(QStringLiteral("k%1").arg(i), QStringLiteral("r")));
    // The fifth node cannot be written.
    db->database().exec("CREATE TEMP TRIGGER refuse_fifth BEFORE INSERT ON book_nodes "
                        "WHEN (SELECT COUNT(*) FROM book_nodes) >= 4 "
                        "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");

    // RAISE(ABORT) undoes only the insert that failed. The nodes written before it disappear only
    // if create rolls back its whole work, which is what the counts below check.
    try {
        StructureBranchService::create(*db, StructureBranch(nodes), QStringLiteral("note"), VersionSource::manual);
        ADD_FAILURE() << "no error";
    } catch (const SQLite::Exception &error) {
        EXPECT_NE(std::string(error.what()).find("disk is full"), std::string::npos);
    }
    db->database().exec("DROP TRIGGER refuse_fifth");
    EXPECT_EQ(db->listNodes().size(), nodesBefore);
    // Nothing else in this test writes a version, so the count must be zero and not merely
    // unchanged.
    EXPECT_EQ(db->database().execAndGet("SELECT COUNT(*) FROM node_versions").getInt(), 0);
}

TEST_F(BranchServiceTest, AnAiBranchIsLabelledAiDraft)
{
    std::vector<StructureBranchNode> nodes{item(QStringLiteral("a"), std::nullopt, QStringLiteral(" Article ")),
                                           item(QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("Part"))};
    nodes[0].summary = QStringLiteral("   ");
    nodes[1].content = QStringLiteral("Generated text");
    const auto created =
        StructureBranchService::create(*db, StructureBranch(nodes), QStringLiteral("AI generated"), VersionSource::ai);
    const StructureBranch back = StructureBranchService::capture(*db, created.rootNodeId);
    ASSERT_EQ(back.nodes().size(), 2u);
    EXPECT_EQ(back.nodes()[0].title, QStringLiteral("Article"));
    EXPECT_EQ(back.nodes()[1].content, QStringLiteral("Generated text"));
    for (const StructureBranchNode &node : back.nodes()) {
        const auto version = db->getCurrentVersion(node.key.mid(5).toLongLong());
        // The label follows from the source: VersionSource::ai gives "AI draft", where the manual
        // copy above got "Draft 1". The root is included, although no content was set for it.
        EXPECT_EQ(version->label, QStringLiteral("AI draft"));
        EXPECT_EQ(version->source, VersionSource::ai);
        EXPECT_EQ(version->changeNote, QStringLiteral("AI generated"));
    }
}

TEST(StructureBranchValidationTest, RulesInOrder)
{
    struct Case
    {
        const char *name;
        std::vector<StructureBranchNode> nodes;
        QString error; // empty when valid
    };
    // The root and one hundred children make 101 items, one over the limit.
    std::vector<StructureBranchNode> tooMany{item(QStringLiteral("r"), std::nullopt)};
    for (int i = 0; i < 100; ++i)
        tooMany.push_back(item(QStringLiteral("k%1").arg(i), QStringLiteral("r")));
    StructureBranchNode untitled = item(QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("  "));
    // Some cases break more than one rule and so fix which message wins. A lone node with the
    // parent "z" leaves the branch without a root as well, yet the message about parents is
    // expected. The repeated key names "a" as its parent, which is already known, so only the key
    // rule is left to fail.
    const std::vector<Case> cases{
        {"empty", {}, QStringLiteral("A structure branch cannot be empty.")},
        {"101 items", tooMany, QStringLiteral("A structure branch cannot exceed 100 items.")},
        {"second root", {item(QStringLiteral("a"), std::nullopt), item(QStringLiteral("b"), std::nullopt)},
         QStringLiteral("A structure branch must contain exactly one root.")},
        {"first item has a parent", {item(QStringLiteral("a"), QStringLiteral("z"))},
         QStringLiteral("Every parent must appear before its children.")},
        {"own key as parent", {item(QStringLiteral("a"), QStringLiteral("a"))},
         QStringLiteral("Every parent must appear before its children.")},
        {"parent after child",
         {item(QStringLiteral("a"), std::nullopt), item(QStringLiteral("b"), QStringLiteral("c")),
          item(QStringLiteral("c"), QStringLiteral("a"))},
         QStringLiteral("Every parent must appear before its children.")},
        {"blank key", {item(QStringLiteral("  "), std::nullopt)}, QStringLiteral("Structure item keys must be unique.")},
        {"repeated key", {item(QStringLiteral("a"), std::nullopt), item(QStringLiteral("a"), QStringLiteral("a"))},
         QStringLiteral("Structure item keys must be unique.")},
        {"blank title", {item(QStringLiteral("a"), std::nullopt), untitled},
         QStringLiteral("Every structure item needs a title.")},
        {"keys compare exactly", {item(QStringLiteral("a"), std::nullopt), item(QStringLiteral(" a"), QStringLiteral("a"))},
         QString()},
        {"parent key must match exactly",
         {item(QStringLiteral("a"), std::nullopt), item(QStringLiteral("b"), QStringLiteral(" a"))},
         QStringLiteral("Every parent must appear before its children.")},
    };
    for (const Case &c : cases) {
        // Building a branch checks nothing, so malformed lists get as far as validate. A throw
        // from the constructor would escape the try below and end the test.
        const StructureBranch branch(c.nodes);
        if (c.error.isEmpty()) {
            EXPECT_NO_THROW(StructureBranchService::validate(branch)) << c.name;
            continue;
        }
        // Caught inside the loop, so a missing or wrong message is reported under the case's name
        // and the remaining cases still run.
        try {
            StructureBranchService::validate(branch);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message(), c.error) << c.name;
        }
    }
    // Asking an empty branch for its root throws without validate being called, and with the
    // message for a wrong number of roots.
    expectError<FormatError>([] { StructureBranch().root(); },
                             QStringLiteral("A structure branch must contain exactly one root."));
}
