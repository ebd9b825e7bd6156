#pragma once

#include "data/records/planning_records.h"
#include "data/records/records.h"
#include "l10n/ui_text.h"

#include <QString>

#include <array>
#include <map>
#include <set>
#include <vector>

namespace zembra {

// What the board reads from the book in one load: every node not in the
// trash, the characters and plot threads in the store's order, and for each
// node the ids of the characters and plot threads linked to it.
struct SceneBoardData
{
    std::vector<BookNode> nodes;
    std::vector<PlanningItem> characters;
    std::vector<PlanningItem> plotThreads;
    std::map<qint64, std::set<qint64>> linksByNode;
};

// The board's filters: a search text (as typed) and the chosen characters
// and plot threads, in the order they were chosen.
struct SceneBoardFilter
{
    QString searchText;
    std::vector<qint64> characterIds;
    std::vector<qint64> plotThreadIds;

    // Whether anything narrows the board; white space in the search counts.
    bool isActive() const { return !searchText.isEmpty() || !characterIds.empty() || !plotThreadIds.empty(); }
};

// One card as a column shows it.
struct SceneBoardCardData
{
    BookNode node;
    int depth = 0;
    // The linked characters, then the linked plot threads; at most
    // maxVisibleTags of them, with the rest counted in hiddenTags.
    std::vector<PlanningItem> tags;
    int hiddenTags = 0;

    bool operator==(const SceneBoardCardData &) const = default;
};

// The board's rules, without a widget: rows, depth, filters, columns, tags
// and which drops a column takes.
namespace scene_board {

inline constexpr int maxVisibleTags = 4;

// The five columns, in their order.
inline constexpr std::array<BookNodeStatus, 5> columnStatuses{BookNodeStatus::planned, BookNodeStatus::drafting,
                                                              BookNodeStatus::needsRevision, BookNodeStatus::ready,
                                                              BookNodeStatus::hidden};

// The nodes in reading order without folders and notes: the board's rows.
std::vector<BookNode> rows(const std::vector<BookNode> &nodes);
// How many ancestors of the node are among the nodes (0 at the top level).
int depth(const BookNode &node, const std::map<qint64, const BookNode *> &byId);

// A row as the filters read it, worked out once per load: its card, its
// title and summary lower-cased, and the ids linked to it.
struct Row
{
    SceneBoardCardData card;
    QString title;
    QString summary;
    std::set<qint64> links;
};
std::vector<Row> prepareRows(const SceneBoardData &data);

// The board as shown: the rows that pass the search text (in the title or
// the summary) and both selections, in each column in reading order.
struct Columns
{
    std::array<std::vector<SceneBoardCardData>, columnStatuses.size()> cards;
    int shownCount = 0;
    int rowCount = 0;
};
Columns columns(const std::vector<Row> &rows, const SceneBoardFilter &filter);

// The tags of a card, before the limit: its characters, then its plot threads.
std::vector<PlanningItem> tagsOf(qint64 nodeId, const SceneBoardData &data);

// Whether a column of this status takes a dragged node: the node exists and
// stands in another column.
bool acceptsDrop(const std::vector<BookNode> &nodes, qint64 nodeId, BookNodeStatus columnStatus);

// The chip's text: "Characters" or "Characters (2)".
UiText chipText(const char *englishLabel, std::size_t selected);
// "3 of 12".
UiText countText(int shown, int total);

} // namespace scene_board

} // namespace zembra
