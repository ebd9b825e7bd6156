/*
 * Checks how flattenBookNodes turns an unordered list of nodes into reading order, building bare
 * nodes and comparing only the ids that come out.
 */
#include "session/reading_order.h"

#include <gtest/gtest.h>

using namespace zembra;

namespace {

BookNode node(qint64 id, std::optional<qint64> parent, qint64 position)
{
    BookNode n;
    n.id = id;
    n.parentId = parent;
    n.position = position;
    return n;
}

std::vector<qint64> ids(const std::vector<BookNode> &nodes)
{
    std::vector<qint64> result;
    for (const BookNode &n : nodes)
        result.push_back(n.id);
    return result;
}

} // namespace

TEST(ReadingOrderTest, OrdersByPositionThenIdDepthFirst)
{
    struct Case
    {
        const char *name;
        std::vector<BookNode> nodes;
        std::vector<qint64> expected;
    };
    // In the parts case the roots are 10 and 20, at positions 0 and 1. Under 10 come 11 and 12,
    // each followed at once by its own scene, so 20 waits until 32 is out. In the loop case 2 and
    // 3 name each other as parent, so neither hangs from a root.
    const std::vector<Case> cases{
        {"equal positions fall back to the id", {node(5, {}, 0), node(3, {}, 0)}, {3, 5}},
        {"parts, chapters and scenes",
         // part 1 (10) with chapters 11, 12 each holding a scene; part 2 (20).
         {node(20, {}, 1), node(12, 10, 1), node(10, {}, 0), node(31, 11, 0), node(11, 10, 0), node(32, 12, 0)},
         {10, 11, 31, 12, 32, 20}},
        {"a node whose parent is missing is left out", {node(1, {}, 0), node(7, 99, 0), node(2, 1, 0)}, {1, 2}},
        {"a loop of parents is never reached", {node(1, {}, 0), node(2, 3, 0), node(3, 2, 0)}, {1}},
        {"empty", {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(flattenBookNodes(c.nodes)), c.expected) << c.name;
}
