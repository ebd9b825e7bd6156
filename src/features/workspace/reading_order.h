#pragma once

#include "data/records/records.h"

#include <vector>

namespace zembra {

// The book's reading order: nodes grouped by parent, each group sorted by
// position and then id, visited depth-first from the top-level nodes with a
// node before its children. A node whose parent is not in the list is never
// reached and is left out.
std::vector<BookNode> flattenBookNodes(const std::vector<BookNode> &nodes);

} // namespace zembra
