#include "session/reading_order.h"

#include <algorithm>
#include <unordered_map>

namespace zembra {

std::vector<BookNode> flattenBookNodes(const std::vector<BookNode> &nodes)
{
    // Children by parent id; the top-level group is kept apart because it has
    // no id of its own.
    std::vector<const BookNode *> roots;
    std::unordered_map<qint64, std::vector<const BookNode *>> children;
    for (const BookNode &node : nodes) {
        if (node.parentId)
            children[*node.parentId].push_back(&node);
        else
            roots.push_back(&node);
    }
    const auto byPosition = [](const BookNode *a, const BookNode *b) {
        return a->position != b->position ? a->position < b->position : a->id < b->id;
    };
    std::stable_sort(roots.begin(), roots.end(), byPosition);
    for (auto &[parent, group] : children)
        std::stable_sort(group.begin(), group.end(), byPosition);

    // Depth-first without recursion, so a deep or damaged tree cannot exhaust
    // the stack; a visited set stops a loop of parent links.
    std::vector<BookNode> ordered;
    ordered.reserve(nodes.size());
    std::unordered_map<qint64, bool> visited;
    std::vector<const BookNode *> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const BookNode *node = stack.back();
        stack.pop_back();
        if (visited[node->id])
            continue;
        visited[node->id] = true;
        ordered.push_back(*node);
        const auto found = children.find(node->id);
        if (found != children.end())
            stack.insert(stack.end(), found->second.rbegin(), found->second.rend());
    }
    return ordered;
}

} // namespace zembra
