/*
 * Turns the flat list of book nodes, linked by parent ids, into the ordered and indented rows of a
 * grid, and supplies the column colours. planningGridRows() combines the two halves:
 * planningReadingOrder() gives the sequence, and an id index gives each node's depth. The index
 * and the walk hold pointers into the caller's vector, which must stay unchanged while they are in
 * use.
 */
#include "features/planning/planning_grid_rows.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace zembra {

namespace {

constexpr std::array<QRgb, 6> columnColors{0xFF2F6F73, 0xFF9A6B16, 0xFFB44C43, 0xFF4E7651, 0xFF526FA4, 0xFF8A5A77};
constexpr int rowIndentBase = 12;
constexpr int rowIndentStep = 12;
constexpr int rowIndentMaxDepth = 3;

using NodeIndex = QHash<qint64, const BookNode *>;

// If an id occurs twice, the later node replaces the earlier one in the index.
NodeIndex indexNodes(const std::vector<BookNode> &nodes)
{
    NodeIndex byId;
    for (const BookNode &each : nodes)
        byId.insert(each.id, &each);
    return byId;
}

// Counts the ancestors found in the index; a cycle stops after every node.
int depthIn(const NodeIndex &byId, const BookNode &node)
{
    int depth = 0;
    std::optional<qint64> parent = node.parentId;
    // With 3 indexed nodes a real chain gives at most depth 2, while a cycle is cut off at 4. A
    // parent id that is not in the index also ends the count.
    while (parent && depth <= byId.size()) {
        const BookNode *found = byId.value(*parent);
        if (!found)
            break;
        ++depth;
        parent = found->parentId;
    }
    return depth;
}

} // namespace

// Siblings are sorted by position, with the id settling ties so that the order is the same every
// time. The walk starts at the nodes without a parent id and reaches the others through their
// parents.
std::vector<BookNode> planningReadingOrder(const std::vector<BookNode> &nodes)
{
    QHash<qint64, std::vector<const BookNode *>> children;
    std::vector<const BookNode *> roots;
    for (const BookNode &node : nodes) {
        if (node.parentId)
            children[*node.parentId].push_back(&node);
        else
            roots.push_back(&node);
    }
    const auto order = [](const BookNode *a, const BookNode *b) {
        return a->position != b->position ? a->position < b->position : a->id < b->id;
    };
    std::vector<BookNode> ordered;
    ordered.reserve(nodes.size());
    // Depth first with an explicit stack: a deep book cannot overflow it.
    std::sort(roots.begin(), roots.end(), order);
    // Pushed in reverse because the stack is emptied from the back: roots A, B, C are stored as C,
    // B, A, so A comes out first and its children are handled before B.
    std::vector<const BookNode *> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const BookNode *node = stack.back();
        stack.pop_back();
        ordered.push_back(*node);
        auto found = children.find(node->id);
        if (found == children.end())
            continue;
        // The group is moved out before the erase, which destroys the entry it came from.
        std::vector<const BookNode *> group = std::move(found.value());
        children.erase(found); // a broken tree with a cycle is walked once
        std::sort(group.begin(), group.end(), order);
        stack.insert(stack.end(), group.rbegin(), group.rend());
    }
    return ordered;
}

int planningNodeDepth(const BookNode &node, const std::vector<BookNode> &nodes)
{
    return depthIn(indexNodes(nodes), node);
}

std::vector<PlanningGridRow> planningGridRows(const std::vector<BookNode> &nodes)
{
    // Built from the full list, so ancestors of types that get no row still count: a scene in a
    // chapter under such a top node has depth 2.
    const NodeIndex byId = indexNodes(nodes);
    std::vector<PlanningGridRow> rows;
    for (const BookNode &node : planningReadingOrder(nodes)) {
        if (node.nodeType == BookNodeType::chapter || node.nodeType == BookNodeType::subchapter
            || node.nodeType == BookNodeType::scene)
            rows.push_back({node, depthIn(byId, node)});
    }
    return rows;
}

QColor planningColumnColor(int columnIndex)
{
    const auto count = int(columnColors.size());
    // The double modulo keeps the index within the six colours even for negative input: 7 gives 1,
    // and -1 gives 5.
    return QColor::fromRgba(columnColors[size_t(((columnIndex % count) + count) % count)]);
}

int planningRowIndent(int depth)
{
    // Depth 0 gives 12 and depth 2 gives 36; from depth 3 on the indent stays at 48.
    return rowIndentBase + rowIndentStep * std::clamp(depth, 0, rowIndentMaxDepth);
}

} // namespace zembra
