/*
 * Turns a flat list of book nodes into the ordered, depth-labelled list a manuscript is built
 * from. Nodes are grouped by parent as indexes and each group is sorted; a depth-first walk then
 * starts at the top level or at the chosen node and decides for each node whether it is listed,
 * left out alone or dropped with everything under it. The input is only read, and the result holds
 * copies of its nodes.
 */
#include "data/text/manuscript_scope.h"

#include "data/util/errors.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace zembra {

std::vector<ManuscriptScopeNode> ManuscriptScope::select(const std::vector<BookNode> &nodes,
                                                         std::optional<qint64> scopeNodeId,
                                                         bool includeHidden)
{
    // Children (and the top level, under no parent) as indexes into nodes,
    // each group in reading order.
    std::vector<size_t> topLevel;
    std::unordered_map<qint64, std::vector<size_t>> children;
    std::unordered_map<qint64, size_t> byId;
    children.reserve(nodes.size());
    byId.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const BookNode &node = nodes[i];
        // When rows share an id the first one stays, because emplace does not overwrite.
        byId.emplace(node.id, i);
        // A node whose parent id matches no row is grouped here but never reached from the top
        // level, so a whole-book selection leaves it out.
        if (node.parentId)
            children[*node.parentId].push_back(i);
        else
            topLevel.push_back(i);
    }
    const auto readingOrder = [&nodes](size_t a, size_t b) {
        const BookNode &x = nodes[a];
        const BookNode &y = nodes[b];
        if (x.position != y.position)
            return x.position < y.position;
        // std::sort is not stable, so the id settles equal positions and keeps the order
        // repeatable.
        return x.id < y.id;
    };
    std::sort(topLevel.begin(), topLevel.end(), readingOrder);
    for (auto &[parent, group] : children)
        std::sort(group.begin(), group.end(), readingOrder);

    struct Visit
    {
        size_t index;
        int depth;
        bool chosen;
    };
    std::vector<Visit> stack;

    if (scopeNodeId) {
        const auto found = byId.find(*scopeNodeId);
        if (found == byId.end())
            throw StateError(QStringLiteral("The selected structure item no longer exists."));
        const BookNode &root = nodes[found->second];
        if (root.nodeType == BookNodeType::folder)
            throw StateError(QStringLiteral("Folders cannot be exported."));
        if (root.nodeType == BookNodeType::note)
            throw StateError(QStringLiteral("Notes cannot be exported."));
        stack.push_back({found->second, 0, true});
    } else {
        // Pushed in reverse, since the stack hands back the last entry first.
        for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it)
            stack.push_back({*it, 0, false});
    }

    // Depth-first with an explicit stack (a deep tree cannot exhaust the call
    // stack) and a visited set (a damaged tree whose parents form a cycle, or
    // rows sharing an id, cannot make the walk loop or list a node twice).
    std::vector<ManuscriptScopeNode> result;
    std::unordered_set<qint64> visited;
    visited.reserve(nodes.size());
    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        const BookNode &node = nodes[visit.index];
        if (!visited.insert(node.id).second)
            continue;
        // Leaving before the children are pushed is what drops the whole subtree.
        if (node.nodeType == BookNodeType::folder)
            continue;
        int childDepth = visit.depth + 1;
        if (node.nodeType == BookNodeType::note) {
            // Children of a note at depth 1 get depth 1, not 2.
            childDepth = visit.depth;
        } else if (visit.chosen || includeHidden || node.includeInExport) {
            // A node left out here still deepens its children: below an unlisted node at depth 1
            // they get depth 2.
            result.push_back({node, visit.depth});
        }
        const auto group = children.find(node.id);
        if (group == children.end())
            continue;
        for (auto it = group->second.rbegin(); it != group->second.rend(); ++it)
            stack.push_back({*it, childDepth, false});
    }
    return result;
}

} // namespace zembra
