/*
 * Turns the book's nodes and planning links into the filtered columns of the board. prepareRows
 * does the costly part once per data set: order, depth, tags and lower-case texts. columns then
 * runs over those rows for each filter, without going back to the nodes. acceptsDrop and the two
 * text functions serve the drops and the filter bar, and nothing here keeps state between calls.
 */
#include "features/board/scene_board_model.h"

#include "data/util/ecma_whitespace.h"
#include "l10n/number_text.h"
#include "session/reading_order.h"

#include <algorithm>

namespace zembra::scene_board {

std::vector<BookNode> rows(const std::vector<BookNode> &nodes)
{
    std::vector<BookNode> ordered = flattenBookNodes(nodes);
    // Nodes are judged singly after flattening, so a scene inside a folder stays although the
    // folder itself goes.
    std::erase_if(ordered, [](const BookNode &node) {
        return node.nodeType == BookNodeType::folder || node.nodeType == BookNodeType::note;
    });
    return ordered;
}

// Counts the ancestors found in byId. For a scene in a chapter in a part the result is 2, and for
// a root node 0. A parent id that is not in the map ends the walk uncounted.
int depth(const BookNode &node, const std::map<qint64, const BookNode *> &byId)
{
    int found = 0;
    std::optional<qint64> parent = node.parentId;
    // A cycle cannot be stored, but a walk over foreign data must end anyway.
    while (parent && found <= int(byId.size())) {
        const auto it = byId.find(*parent);
        if (it == byId.end())
            break;
        ++found;
        parent = it->second->parentId;
    }
    return found;
}

namespace {

// An empty selection lets all rows pass; otherwise one shared id is enough.
bool anyLinked(const std::vector<qint64> &selected, const std::set<qint64> &linked)
{
    return selected.empty()
           || std::any_of(selected.begin(), selected.end(), [&linked](qint64 id) { return linked.contains(id); });
}

} // namespace

std::vector<PlanningItem> tagsOf(qint64 nodeId, const SceneBoardData &data)
{
    std::vector<PlanningItem> tags;
    const auto found = data.linksByNode.find(nodeId);
    if (found == data.linksByNode.end())
        return tags;
    // Characters come before plot threads, and within a group the order of the planning data is
    // kept, not that of the links.
    for (const auto *items : {&data.characters, &data.plotThreads}) {
        for (const PlanningItem &item : *items) {
            if (found->second.contains(item.id))
                tags.push_back(item);
        }
    }
    return tags;
}

std::vector<Row> prepareRows(const SceneBoardData &data)
{
    std::map<qint64, const BookNode *> byId;
    // The map is built from all nodes, folders included, because they count towards the depth. It
    // points into data.nodes, not into the copies that the loop below moves from.
    for (const BookNode &node : data.nodes)
        byId.emplace(node.id, &node);
    std::vector<Row> prepared;
    for (BookNode &node : rows(data.nodes)) {
        Row row;
        row.title = node.title.toLower();
        row.summary = node.summary.value_or(QString()).toLower();
        if (const auto links = data.linksByNode.find(node.id); links != data.linksByNode.end())
            row.links = links->second;
        // Depth and tags are worked out before the node is moved into the card, since both read
        // from it.
        const int nodeDepth = depth(node, byId);
        std::vector<PlanningItem> tags = tagsOf(node.id, data);
        row.card = SceneBoardCardData{std::move(node), nodeDepth, std::move(tags), 0};
        if (int(row.card.tags.size()) > maxVisibleTags) {
            // The surplus is counted before the cut: with a limit of 3, five tags leave three and
            // hiddenTags 2. row.links keeps the full set, so a filter still finds a card by a
            // hidden tag.
            row.card.hiddenTags = int(row.card.tags.size()) - maxVisibleTags;
            row.card.tags.resize(maxVisibleTags);
        }
        prepared.push_back(std::move(row));
    }
    return prepared;
}

namespace {

// Both texts were lowered in prepareRows, so the query must come in lower case too.
bool passesQuery(const Row &row, const QString &query)
{
    return query.isEmpty() || row.title.contains(query) || row.summary.contains(query);
}

} // namespace

Columns columns(const std::vector<Row> &rows, const SceneBoardFilter &filter)
{
    Columns result;
    // The total is taken before filtering, so it can be set against shownCount.
    result.rowCount = int(rows.size());
    const QString query = ecma::trim(filter.searchText).toLower();
    for (const Row &row : rows) {
        // The three conditions must hold together, while ids within one list are alternatives:
        // characters A and B with thread T keep rows linked to T and to A or B.
        if (!passesQuery(row, query) || !anyLinked(filter.characterIds, row.links)
            || !anyLinked(filter.plotThreadIds, row.links))
            continue;
        const auto column = std::find(columnStatuses.begin(), columnStatuses.end(), row.card.node.status);
        // A status without a column leaves the row out of shownCount, though it is in rowCount.
        if (column == columnStatuses.end())
            continue;
        // The position in columnStatuses is also the index of the card list, so both must keep the
        // same order.
        result.cards[std::size_t(column - columnStatuses.begin())].push_back(row.card);
        ++result.shownCount;
    }
    return result;
}

bool acceptsDrop(const std::vector<BookNode> &nodes, qint64 nodeId, BookNodeStatus columnStatus)
{
    const auto found = std::find_if(nodes.begin(), nodes.end(), [nodeId](const BookNode &node) { return node.id == nodeId; });
    // An unknown node is refused, and so is one already in this status, where a drop would change
    // nothing.
    return found != nodes.end() && found->status != columnStatus;
}

UiText chipText(const char *englishLabel, std::size_t selected)
{
    const UiText label(englishLabel);
    // With nothing selected the label stands alone; with 3 selected " (3)" follows it.
    return selected == 0 ? label : label + (QStringLiteral(" (") + formatGroupedInteger(qint64(selected)) + QLatin1Char(')'));
}

UiText countText(int shown, int total)
{
    // The numbers go in by name, so a translation may put the total first.
    return UiText::withValues(QStringLiteral("{shown} of {total}"),
                              {{QStringLiteral("shown"), formatGroupedInteger(qint64(shown))},
                               {QStringLiteral("total"), formatGroupedInteger(qint64(total))}});
}

} // namespace zembra::scene_board
