/*
 * Places cards in columns by their distance from the cards no connection points to. Ids are first
 * translated to indices, connections become neighbour lists, a breadth-first walk gives each card
 * a level, and the levels are then laid out left to right and folded into bands. All state is
 * local to the one call, and the same input gives the same layout.
 */
#include "features/idea_map/idea_map_auto_layout.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

namespace zembra {

IdeaMapLayout IdeaMapAutoLayout::arrange(const std::vector<IdeaMapCard> &cards,
                                         const std::vector<IdeaMapConnection> &connections, double originX,
                                         double originY)
{
    IdeaMapLayout layout;
    if (cards.empty())
        return layout;

    // Index of each card in input order; the graph works on these indices.
    std::unordered_map<qint64, size_t> indexOf;
    for (size_t i = 0; i < cards.size(); ++i)
        indexOf.emplace(cards[i].id, i);

    std::vector<std::vector<size_t>> neighbours(cards.size());
    std::vector<int> inDegree(cards.size(), 0);
    for (const IdeaMapConnection &connection : connections) {
        const auto from = indexOf.find(connection.fromCardId);
        const auto to = indexOf.find(connection.toCardId);
        if (from == indexOf.end() || to == indexOf.end())
            continue;
        // Repeated connections do no harm, as the walk below skips cards that already have a
        // level. A card connected to itself counts as a target and so is no root.
        neighbours[from->second].push_back(to->second);
        // The to end counts for every connection; an undirected one is also
        // walked backwards.
        ++inDegree[to->second];
        if (!connection.directed)
            neighbours[to->second].push_back(from->second);
    }

    // Roots in id order; without one (every card is a target) the first card.
    std::vector<size_t> roots;
    for (size_t i = 0; i < cards.size(); ++i) {
        if (inDegree[i] == 0)
            roots.push_back(i);
    }
    std::sort(roots.begin(), roots.end(), [&](size_t a, size_t b) { return cards[a].id < cards[b].id; });
    if (roots.empty())
        roots.push_back(0);

    constexpr int kNoLevel = -1;
    std::vector<int> level(cards.size(), kNoLevel);
    std::deque<size_t> queue;
    // All roots start together at level 0, so a card's level is its shortest distance from any of
    // them. With A to B, B to C and A to C, card C lands on level 1 beside B.
    for (const size_t root : roots) {
        level[root] = 0;
        queue.push_back(root);
    }
    while (!queue.empty()) {
        const size_t current = queue.front();
        queue.pop_front();
        for (const size_t next : neighbours[current]) {
            if (level[next] == kNoLevel) {
                level[next] = level[current] + 1;
                queue.push_back(next);
            }
        }
    }
    // Cards no root reaches get one new level each, after the highest.
    int highest = *std::max_element(level.begin(), level.end());
    // A separate ring X to Y to X has no root of its own; if the highest level is 2, its cards get
    // levels 3 and 4.
    for (size_t i = 0; i < cards.size(); ++i) {
        if (level[i] == kNoLevel)
            level[i] = ++highest;
    }

    // The ordered map hands out the levels in ascending order, which makes the columns run left to
    // right.
    std::map<int, std::vector<size_t>> byLevel;
    for (size_t i = 0; i < cards.size(); ++i)
        byLevel[level[i]].push_back(i);

    double x = originX;
    double bandTop = originY;
    double bandHeight = 0;
    int columnsInBand = 0;
    for (auto &[unused, members] : byLevel) {
        // Keeps the cards' present top-to-bottom order within a level; equal y falls back to input
        // order.
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) { return cards[a].y < cards[b].y; });
        // A level of 30 cards takes three columns of 12, 12 and 6.
        for (size_t start = 0; start < members.size(); start += kCardsPerColumn) {
            const size_t end = std::min(members.size(), start + size_t(kCardsPerColumn));
            // Checked before a column is placed, so a new band opens only when there is a ninth
            // column to put in it.
            if (columnsInBand == kColumnsPerBand) {
                columnsInBand = 0;
                bandTop += bandHeight + kBandGap;
                bandHeight = 0;
                x = originX;
            }
            double y = bandTop;
            double widest = 0;
            for (size_t k = start; k < end; ++k) {
                const IdeaMapCard &card = cards[members[k]];
                layout.emplace_back(card.id, IdeaMapLayoutPosition{x, y});
                y += card.height + kCardGap;
                widest = std::max(widest, card.width);
            }
            // y already includes the gap after the last card, so the next band starts 36 + 100 =
            // 136 below the tallest column.
            bandHeight = std::max(bandHeight, y - bandTop);
            ++columnsInBand;
            x += widest + kColumnGap;
        }
    }
    return layout;
}

} // namespace zembra
