#include "features/idea_map/idea_map_spatial_index.h"

#include <algorithm>
#include <cmath>

namespace zembra {

void IdeaMapSpatialIndex::clear()
{
    m_cells.clear();
    m_bounds.clear();
    m_present.clear();
}

void IdeaMapSpatialIndex::forEachCell(const QRectF &area, const auto &visit) const
{
    const auto cell = [](double value) { return qint64(std::floor(value / kCellSize)); };
    const qint64 left = cell(area.left());
    const qint64 right = cell(area.right());
    const qint64 top = cell(area.top());
    const qint64 bottom = cell(area.bottom());
    for (qint64 row = top; row <= bottom; ++row) {
        for (qint64 column = left; column <= right; ++column)
            visit(cellKey(column, row));
    }
}

void IdeaMapSpatialIndex::insert(int item, const QRectF &bounds)
{
    if (size_t(item) >= m_bounds.size()) {
        m_bounds.resize(size_t(item) + 1);
        m_present.resize(size_t(item) + 1);
    }
    m_bounds[size_t(item)] = bounds;
    m_present[size_t(item)] = true;
    forEachCell(bounds, [&](qint64 key) { m_cells[key].push_back(item); });
}

std::vector<int> IdeaMapSpatialIndex::query(const QRectF &area) const
{
    // An area over a good part of the cells (the whole board fitted into the
    // view) is answered by one pass over the items, already in order: the
    // cells would meet each item once per cell it spans, and the answer
    // would need sorting.
    const auto cellOf = [](double value) { return std::floor(value / kCellSize); };
    const double cells =
        (cellOf(area.right()) - cellOf(area.left()) + 1) * (cellOf(area.bottom()) - cellOf(area.top()) + 1);
    if (!(cells < double(m_cells.size()) / 2)) {
        std::vector<int> all;
        all.reserve(m_bounds.size());
        for (size_t i = 0; i < m_bounds.size(); ++i) {
            if (m_present[i])
                all.push_back(int(i));
        }
        return narrow(all, area);
    }
    std::vector<int> found;
    forEachCell(area, [&](qint64 key) {
        const auto cell = m_cells.find(key);
        if (cell == m_cells.end())
            return;
        for (int item : cell->second) {
            const QRectF &b = m_bounds[size_t(item)];
            // Touching edges count: a vertical line has no width and still shows.
            if (b.left() <= area.right() && area.left() <= b.right() && b.top() <= area.bottom()
                && area.top() <= b.bottom())
                found.push_back(item);
        }
    });
    // Items spanning several cells were met once per cell. Many hits are
    // put in order by marking them and reading the marks back, a pass over
    // the items, rather than by sorting them all.
    if (found.size() < m_bounds.size() / 16) {
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }
    std::vector<char> hit(m_bounds.size(), 0);
    for (int item : found)
        hit[size_t(item)] = 1;
    found.clear();
    for (size_t i = 0; i < hit.size(); ++i) {
        if (hit[i])
            found.push_back(int(i));
    }
    return found;
}

std::vector<int> IdeaMapSpatialIndex::narrow(const std::vector<int> &items, const QRectF &area) const
{
    std::vector<int> found;
    for (int item : items) {
        const QRectF &b = m_bounds[size_t(item)];
        if (b.left() <= area.right() && area.left() <= b.right() && b.top() <= area.bottom()
            && area.top() <= b.bottom())
            found.push_back(item);
    }
    return found;
}

std::vector<int> IdeaMapSpatialIndex::at(const QPointF &point) const
{
    std::vector<int> found;
    const auto cell = m_cells.find(cellKey(qint64(std::floor(point.x() / kCellSize)),
                                           qint64(std::floor(point.y() / kCellSize))));
    if (cell == m_cells.end())
        return found;
    for (int item : cell->second) {
        const QRectF &b = m_bounds[size_t(item)];
        if (b.left() <= point.x() && point.x() < b.right() && b.top() <= point.y() && point.y() < b.bottom())
            found.push_back(item);
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace zembra
