#pragma once

#include "data/records/records.h"

#include <optional>
#include <vector>

namespace zembra {

// A node in a manuscript and its nesting level, counted from 0 at the book's
// roots or at the chosen scope node.
struct ManuscriptScopeNode
{
    BookNode node;
    int depth = 0;

    bool operator==(const ManuscriptScopeNode &) const = default;
};

// Picks the nodes that go into a manuscript, either the whole book or one
// node's subtree, in reading order. Folders drop out together with their
// contents; a note drops out alone, its children moving up to its level; a
// node marked as not exported drops out alone too, except when it is the
// chosen node or includeHidden asks for everything.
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
