#pragma once

#include "data/records/records.h"

#include <QColor>
#include <vector>

namespace zembra {

// One row of a planning grid: a chapter, subchapter or scene and how deep it
// sits in the book.
struct PlanningGridRow
{
    BookNode node;
    int depth = 0;
};

// The book in reading order: siblings by position, then id; each node before
// its children. A node whose parent is not in the list is never reached.
std::vector<BookNode> planningReadingOrder(const std::vector<BookNode> &nodes);
// How many ancestors of the node are in the list (0 at the top level).
int planningNodeDepth(const BookNode &node, const std::vector<BookNode> &nodes);
// The rows of the arc and plot grids: the chapters, subchapters and scenes in
// reading order.
std::vector<PlanningGridRow> planningGridRows(const std::vector<BookNode> &nodes);

// The colour of a grid column: six colours taken in turn.
QColor planningColumnColor(int columnIndex);
// How far a row header's content stands from the left: one step per level,
// at most three.
int planningRowIndent(int depth);

} // namespace zembra
