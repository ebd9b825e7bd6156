/*
 * Finds the root of a branch by searching its items for a missing parent key.
 */
#include "data/records/structure_branch.h"

#include "data/util/errors.h"

#include <algorithm>

namespace zembra {

const StructureBranchNode &StructureBranch::root() const
{
    const auto isRoot = [](const StructureBranchNode &node) { return !node.parentKey; };
    const auto first = std::find_if(m_nodes.begin(), m_nodes.end(), isRoot);
    // The end check must come first, since first + 1 is invalid when nothing was found.
    if (first == m_nodes.end() || std::find_if(first + 1, m_nodes.end(), isRoot) != m_nodes.end())
        throw FormatError(QStringLiteral("A structure branch must contain exactly one root."));
    return *first;
}

} // namespace zembra
