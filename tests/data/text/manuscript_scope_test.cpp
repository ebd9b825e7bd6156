/*
 * Checks how ManuscriptScope::select() turns a flat list of nodes into an ordered list of nodes
 * with depths, for the whole book or from one chosen node down. Each test builds its tree with
 * node(), where parent ids alone make the structure, and listing() shortens a result to strings
 * that are easy to compare. The cases cover order, hidden nodes, roots refused with a StateError,
 * parent links that form a cycle, and a chain of 50,000 levels.
 */
#include "data/util/errors.h"
#include "data/text/manuscript_scope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zembra {
namespace {

BookNode node(qint64 id, std::optional<qint64> parent, BookNodeType type, qint64 position = 0,
              bool included = true)
{
    BookNode n;
    n.id = id;
    n.parentId = parent;
    n.nodeType = type;
    n.position = position;
    // Folders and notes get false here whatever the caller passes, so this flag alone does not
    // tell them from an excluded chapter; the type does.
    n.includeInExport = included && type != BookNodeType::folder && type != BookNodeType::note;
    n.title = QStringLiteral("node %1").arg(id);
    return n;
}

// "id@depth" for each listed node, in order.
std::vector<std::string> listing(const std::vector<ManuscriptScopeNode> &scope)
{
    std::vector<std::string> out;
    for (const auto &entry : scope)
        out.push_back(std::to_string(entry.node.id) + "@" + std::to_string(entry.depth));
    return out;
}

using T = BookNodeType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ManuscriptScopeTest, SelectsNodesInReadingOrderWithDepths)
{
    // Given out of order on purpose: reading order comes from position, then id.
    const std::vector<BookNode> nodes = {
        node(5, 1, T::scene, 1),
        node(4, 1, T::scene, 0),
        node(1, std::nullopt, T::chapter, 2, /*included=*/false),
        node(3, std::nullopt, T::part, 1),
        node(2, std::nullopt, T::introduction, 1), // same position as 3: smaller id first
        node(6, std::nullopt, T::note, 3),
        node(7, 6, T::scene, 0),
        node(8, 7, T::scene, 0),
        node(9, std::nullopt, T::folder, 4),
        node(10, 9, T::chapter, 0),
        node(11, 10, T::scene, 0),
        node(12, 99, T::chapter, 0), // parent outside the list: never reached
    };

    struct Case
    {
        const char *name;
        std::optional<qint64> scope;
        bool includeHidden;
        std::vector<std::string> expected;
    };
    // Chapter 1 is left out of the plain whole book, yet its scenes keep depth 1. Note 6 is not
    // listed and adds no level, so its child 7 stands at depth 0 and 8 at depth 1. Folder 9 takes
    // 10 and 11 out with it, even when hidden nodes are included. A chosen node is listed at depth
    // 0 even if it is excluded.
    const std::vector<Case> cases = {
        {"whole book", std::nullopt, false, {"2@0", "3@0", "4@1", "5@1", "7@0", "8@1"}},
        {"whole book with hidden", std::nullopt, true, {"2@0", "3@0", "1@0", "4@1", "5@1", "7@0", "8@1"}},
        {"excluded chapter chosen", 1, false, {"1@0", "4@1", "5@1"}},
        {"scene under a note chosen", 7, false, {"7@0", "8@1"}},
        {"leaf chosen", 4, false, {"4@0"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(listing(ManuscriptScope::select(nodes, c.scope, c.includeHidden)), c.expected) << c.name;

    EXPECT_THAT(ManuscriptScope::select({}, std::nullopt), IsEmpty());
}

TEST(ManuscriptScopeTest, RefusesMissingFolderAndNoteRoots)
{
    const std::vector<BookNode> nodes = {node(1, std::nullopt, T::folder), node(2, std::nullopt, T::note),
                                         node(3, 1, T::chapter)};
    struct Case
    {
        qint64 scope;
        const char *message;
    };
    for (const Case &c : {Case{42, "The selected structure item no longer exists."},
                          Case{1, "Folders cannot be exported."}, Case{2, "Notes cannot be exported."}}) {
        try {
            ManuscriptScope::select(nodes, c.scope);
            // Reached only if select() returned; without it an accepted root would let the test
            // pass.
            ADD_FAILURE() << "scope " << c.scope << " was accepted";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
    }
    // A chapter inside a folder can still be chosen directly.
    EXPECT_THAT(listing(ManuscriptScope::select(nodes, 3)), ElementsAre("3@0"));
}

TEST(ManuscriptScopeTest, DamagedTreeWithCycleDoesNotLoop)
{
    // 1 -> 2 -> 3 -> 1: no top-level node reaches them, but choosing one must
    // still end, listing each node once.
    const std::vector<BookNode> nodes = {node(1, 3, T::chapter), node(2, 1, T::scene), node(3, 2, T::scene),
                                         node(4, std::nullopt, T::chapter), node(5, 5, T::scene)};
    // From 1 the walk goes to 2 and then to 3, whose child is 1 again; that one is already listed,
    // so the walk ends.
    EXPECT_THAT(listing(ManuscriptScope::select(nodes, 1)), ElementsAre("1@0", "2@1", "3@2"));
    // Node 5 is its own parent, the shortest possible cycle.
    EXPECT_THAT(listing(ManuscriptScope::select(nodes, 5)), ElementsAre("5@0"));
    EXPECT_THAT(listing(ManuscriptScope::select(nodes, std::nullopt)), ElementsAre("4@0"));
}

TEST(ManuscriptScopeTest, VeryDeepTreeDoesNotExhaustTheStack)
{
    std::vector<BookNode> nodes;
    const int depth = 50000;
    nodes.push_back(node(1, std::nullopt, T::chapter));
    for (int i = 2; i <= depth; ++i)
        nodes.push_back(node(i, i - 1, T::scene));
    const auto scope = ManuscriptScope::select(nodes, std::nullopt);
    // An assertion that ends the test, because back() on an empty list is undefined.
    ASSERT_EQ(scope.size(), size_t(depth));
    // The root has depth 0, so node 50,000 stands at 49,999.
    EXPECT_EQ(scope.back().depth, depth - 1);
}

} // namespace
} // namespace zembra
