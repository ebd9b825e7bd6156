#pragma once

#include <QPointF>
#include <QRectF>
#include <unordered_map>
#include <vector>

namespace zembra {

// A uniform grid over the canvas that answers which items lie in a
// rectangle or under a point without walking every item. Items are known by
// their position in the owner's list, so answers come back in list order
// (painting order: later items lie on top).
class IdeaMapSpatialIndex
{
public:
    // Cards are 148 to 560 pixels wide: a cell of this size keeps both the
    // number of cells per item and the items per cell small.
    static constexpr double kCellSize = 256;

    void clear();
    // Adds an item with its bounding rectangle; items are numbered by the
    // caller, normally its index in a list.
    void insert(int item, const QRectF &bounds);
    // The items whose rectangle overlaps the area, ascending.
    std::vector<int> query(const QRectF &area) const;
    // Of items answered for a larger area (ascending), those that overlap
    // this one, by the same test: the answer query(area) gives.
    std::vector<int> narrow(const std::vector<int> &items, const QRectF &area) const;
    // The items whose rectangle contains the point (left and top edges
    // inclusive, right and bottom exclusive), ascending.
    std::vector<int> at(const QPointF &point) const;
    const QRectF &bounds(int item) const { return m_bounds[size_t(item)]; }
    int size() const { return int(m_bounds.size()); }

private:
    static qint64 cellKey(qint64 column, qint64 row) { return (row << 32) ^ (column & 0xFFFFFFFF); }
    void forEachCell(const QRectF &area, const auto &visit) const;

    std::unordered_map<qint64, std::vector<int>> m_cells;
    std::vector<QRectF> m_bounds;
    // Whether an item was inserted (items may be numbered with gaps).
    std::vector<bool> m_present;
};

} // namespace zembra
