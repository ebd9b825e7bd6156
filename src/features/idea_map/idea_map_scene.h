#pragma once

#include "data/records/idea_map_records.h"
#include "features/idea_map/idea_map_card_rules.h"
#include "features/idea_map/idea_map_spatial_index.h"

#include <QPointF>
#include <QSizeF>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zembra {

// A connection as drawn: from the edge of one card towards the other.
struct IdeaMapSegment
{
    int connection = 0; // index in the board's connection list
    QPointF start;
    QPointF end;
    bool directed = true;
    QString label; // trimmed empty: no label
    // The two strokes of the arrow head from the end, when directed and
    // long enough for one.
    std::optional<std::pair<QPointF, QPointF>> head;
};

// What the canvas shows of one board, derived from the board's lists each
// time they change: which cards are visible, where connections run, and the
// spatial indexes that painting the exposed area and hit tests walk instead
// of the whole board.
class IdeaMapScene
{
public:
    void rebuild(const std::vector<IdeaMapCard> &cards, const std::vector<IdeaMapConnection> &connections,
                 const std::vector<IdeaMapGroup> &groups, IdeaMapFilter filter, const QString &searchQuery,
                 const IdeaMapReferences &references);

    QSizeF canvasSize() const { return m_canvasSize; }
    bool isVisible(int card) const { return m_visible[size_t(card)]; }
    int visibleCount() const { return m_visibleCount; }
    std::optional<int> cardIndex(qint64 id) const;

    // Cards (visible or not), groups (with their placed height) and drawn
    // connections overlapping a canvas area, in list order.
    std::vector<int> cardsIn(const QRectF &area) const { return m_cardIndex.query(area); }
    std::vector<int> groupsIn(const QRectF &area) const { return m_groupIndex.query(area); }
    std::vector<int> segmentsIn(const QRectF &area) const { return m_segmentIndex.query(area); }
    // The same, narrowed from the answer for a larger area.
    std::vector<int> cardsIn(const std::vector<int> &among, const QRectF &area) const
    {
        return m_cardIndex.narrow(among, area);
    }
    std::vector<int> groupsIn(const std::vector<int> &among, const QRectF &area) const
    {
        return m_groupIndex.narrow(among, area);
    }
    std::vector<int> segmentsIn(const std::vector<int> &among, const QRectF &area) const
    {
        return m_segmentIndex.narrow(among, area);
    }
    const IdeaMapSegment &segment(int index) const { return m_segments[size_t(index)]; }
    int segmentCount() const { return int(m_segments.size()); }

    // The topmost card under a canvas point, hidden ones included, skipping
    // one id; the topmost visible card; the topmost group (as placed).
    std::optional<int> cardAt(const QPointF &point, std::optional<qint64> skip, const std::vector<IdeaMapCard> &cards) const;
    std::optional<int> visibleCardAt(const QPointF &point) const;
    std::optional<int> groupAt(const QPointF &point) const;

    // A collapsed group shows its header only.
    static constexpr double kCollapsedGroupHeight = 48;
    static QRectF placedGroupRect(const IdeaMapGroup &group);

private:
    QSizeF m_canvasSize;
    std::vector<bool> m_visible;
    int m_visibleCount = 0;
    std::unordered_map<qint64, int> m_cardIds;
    std::vector<IdeaMapSegment> m_segments;
    IdeaMapSpatialIndex m_cardIndex;
    IdeaMapSpatialIndex m_groupIndex;
    IdeaMapSpatialIndex m_segmentIndex;
};

} // namespace zembra
