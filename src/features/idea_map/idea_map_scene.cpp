/*
 * Turns a board's lists into what the canvas draws and hits: a visibility flag per card, finished
 * line segments and three spatial indexes. rebuild() handles the cards first, because the segments
 * need both the id lookup and the flags. Cards and groups are known by their position in the lists
 * given to rebuild(), so an answer fits those lists only and is stale after the next rebuild.
 */
#include "features/idea_map/idea_map_scene.h"

#include "data/util/ecma_whitespace.h"
#include "features/idea_map/idea_map_canvas_geometry.h"

namespace zembra {

QRectF IdeaMapScene::placedGroupRect(const IdeaMapGroup &group)
{
    return {group.x, group.y, group.width, group.collapsed ? kCollapsedGroupHeight : group.height};
}

void IdeaMapScene::rebuild(const std::vector<IdeaMapCard> &cards, const std::vector<IdeaMapConnection> &connections,
                           const std::vector<IdeaMapGroup> &groups, IdeaMapFilter filter, const QString &searchQuery,
                           const IdeaMapReferences &references)
{
    m_canvasSize = IdeaMapCanvasGeometry::canvasSize(cards, groups);

    m_cardIds.clear();
    m_cardIds.reserve(cards.size());
    m_cardIndex.clear();
    for (size_t i = 0; i < cards.size(); ++i) {
        m_cardIds.emplace(cards[i].id, int(i));
        // Hidden cards are indexed as well; cardAt can find them, while visibleCardAt checks the
        // flag itself.
        m_cardIndex.insert(int(i), IdeaMapCanvasGeometry::cardRect(cards[i]));
    }

    // The visible list keeps card order, so one walk marks it.
    const std::vector<IdeaMapCard> visible = idea_map_rules::visibleCards(cards, groups, filter, searchQuery, references);
    m_visible.assign(cards.size(), false);
    // Flags are set by id, so visibleCards must return cards from this same list: at() throws for
    // an unknown id.
    for (const IdeaMapCard &card : visible)
        m_visible[size_t(m_cardIds.at(card.id))] = true;
    m_visibleCount = int(visible.size());

    m_groupIndex.clear();
    // The placed rectangle is used, so the area below a collapsed group's header does not count as
    // the group.
    for (size_t i = 0; i < groups.size(); ++i)
        m_groupIndex.insert(int(i), placedGroupRect(groups[i]));

    m_segments.clear();
    m_segmentIndex.clear();
    for (size_t i = 0; i < connections.size(); ++i) {
        const IdeaMapConnection &connection = connections[i];
        const auto from = cardIndex(connection.fromCardId);
        const auto to = cardIndex(connection.toCardId);
        // A connection with a hidden or missing end is not drawn.
        if (!from || !to || !m_visible[size_t(*from)] || !m_visible[size_t(*to)])
            continue;
        const QRectF fromRect = IdeaMapCanvasGeometry::cardRect(cards[size_t(*from)]);
        const QRectF toRect = IdeaMapCanvasGeometry::cardRect(cards[size_t(*to)]);
        // Each end lies on the card's edge facing the other card's centre, so the line runs
        // between borders. A label of only whitespace is stored as empty, which means no label
        // from here on.
        IdeaMapSegment segment{int(i), IdeaMapCanvasGeometry::rectEdgeToward(fromRect, toRect.center()),
                               IdeaMapCanvasGeometry::rectEdgeToward(toRect, fromRect.center()), connection.directed,
                               ecma::isBlank(connection.label) ? QString() : connection.label, std::nullopt};
        if (segment.directed)
            segment.head = IdeaMapCanvasGeometry::arrowHead(segment.start, segment.end);
        // A line running left or up would give a negative width or height and fail the overlap
        // tests.
        QRectF bounds = QRectF(segment.start, segment.end).normalized();
        // Room for the arrow head and the label box around the midpoint.
        bounds.adjust(-IdeaMapCanvasGeometry::kArrowLength, -IdeaMapCanvasGeometry::kArrowLength,
                      IdeaMapCanvasGeometry::kArrowLength, IdeaMapCanvasGeometry::kArrowLength);
        if (!segment.label.isEmpty()) {
            const QPointF middle = (segment.start + segment.end) / 2;
            // For a midpoint of (300, 100) this covers x 200 to 400 and y 86 to 114.
            bounds |= QRectF(middle.x() - 100, middle.y() - 14, 200, 28);
        }
        // The number is the coming position in m_segments, so it is taken before the push. Skipped
        // connections leave no gap, and segment.connection leads back to the board's list.
        m_segmentIndex.insert(int(m_segments.size()), bounds);
        m_segments.push_back(std::move(segment));
    }
}

std::optional<int> IdeaMapScene::cardIndex(qint64 id) const
{
    const auto found = m_cardIds.find(id);
    if (found == m_cardIds.end())
        return std::nullopt;
    return found->second;
}

std::optional<int> IdeaMapScene::cardAt(const QPointF &point, std::optional<qint64> skip,
                                        const std::vector<IdeaMapCard> &cards) const
{
    const std::vector<int> hits = m_cardIndex.at(point);
    // Hits are ascending and later cards lie on top, so the walk from the back meets the topmost
    // first. If that is the skipped card, the next one below answers. cards must be the list last
    // given to rebuild().
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        if (!skip || cards[size_t(*it)].id != *skip)
            return *it;
    }
    return std::nullopt;
}

std::optional<int> IdeaMapScene::visibleCardAt(const QPointF &point) const
{
    const std::vector<int> hits = m_cardIndex.at(point);
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        // A hidden card on top does not block a visible one beneath it.
        if (m_visible[size_t(*it)])
            return *it;
    }
    return std::nullopt;
}

std::optional<int> IdeaMapScene::groupAt(const QPointF &point) const
{
    const std::vector<int> hits = m_groupIndex.at(point);
    if (hits.empty())
        return std::nullopt;
    return hits.back();
}

} // namespace zembra
