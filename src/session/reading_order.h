#pragma once

#include "data/records/records.h"

#include <vector>

namespace zembra {

// Flattens the tree into reading order: a depth-first walk from the roots,
// parents before children, siblings ordered by position with the id breaking
// ties. Nodes hanging off a parent that is missing from the input are
// unreachable and dropped.
std::vector<BookNode> flattenBookNodes(const std::vector<BookNode> &nodes);

} // namespace zembra
