#pragma once

#include "data/records/records.h"

#include <optional>
#include <vector>

namespace zembra {

// One node of a manuscript with the depth at which it stands: 0 for a
// top-level node of the book or for the chosen scope node.
struct ManuscriptScopeNode
{
    BookNode node;
    int depth = 0;

    bool operator==(const ManuscriptScopeNode &) const = default;
};

// Decides which nodes make up a manuscript: the whole book or the subtree of
// one chosen node, in reading order (siblings by position, then id; a node
// before its children). Folders are left out with everything below them;
// notes are left out but their children are kept at the note's depth; a node
// excluded from export hides only itself (unless it is the chosen node or
// includeHidden is set).
class ManuscriptScope
{
public:
    // Throws StateError when the scope node does not exist, is a folder or is
    // a note.
    static std::vector<ManuscriptScopeNode> select(const std::vector<BookNode> &nodes,
                                                   std::optional<qint64> scopeNodeId,
                                                   bool includeHidden = false);
};

} // namespace zembra
