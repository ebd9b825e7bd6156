/*
 * Holds two Qt layouts that compute positions from a width: a grid of equal tiles and a flow of
 * items at their preferred size. Both own the layout items in _items. heightForWidth and
 * setGeometry must keep using the same arithmetic, or the parent would reserve a height that the
 * placed rows do not match; the grid shares columnsFor between them, and the flow runs arrange for
 * both.
 */
#include "features/media/thumbnail_grid_layout.h"

#include <QWidget>
#include <algorithm>

namespace zembra {

ThumbnailGridLayout::ThumbnailGridLayout(int maxTileWidth, int tileHeight, int spacing, QWidget *parent)
    : QLayout(parent), _maxTileWidth(maxTileWidth), _tileHeight(tileHeight), _spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ThumbnailGridLayout::~ThumbnailGridLayout()
{
    // The base class does not delete items kept by a subclass. The widgets behind them belong to
    // their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

int ThumbnailGridLayout::columnsFor(int width) const
{
    // Enough columns that no tile is wider than the maximum.
    const int slot = _maxTileWidth + _spacing;
    // Divides by a tile plus its gap and rounds up. With tiles of 200 and spacing 10, a width of
    // 640 gives (640 + 209) / 210 = 4 columns. A zero or negative width still gives 1, which keeps
    // the divisions by columns valid.
    return std::max(1, (std::max(0, width) + slot - 1) / slot);
}

void ThumbnailGridLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

int ThumbnailGridLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *ThumbnailGridLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *ThumbnailGridLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize ThumbnailGridLayout::sizeHint() const
{
    const int width = _maxTileWidth * 3 + _spacing * 2;
    return QSize(width, heightForWidth(width));
}

QSize ThumbnailGridLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    return QSize(std::min(_maxTileWidth, 120) + m.left() + m.right(), _items.isEmpty() ? 0 : _tileHeight);
}

bool ThumbnailGridLayout::hasHeightForWidth() const
{
    return true;
}

int ThumbnailGridLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int columns = columnsFor(width - m.left() - m.right());
    // Rounded up so a part-filled last row counts: 7 tiles in 3 columns give 3 rows, with 2 gaps
    // between them.
    const int rows = (int(_items.size()) + columns - 1) / columns;
    const int body = rows == 0 ? 0 : rows * _tileHeight + (rows - 1) * _spacing;
    return body + m.top() + m.bottom();
}

Qt::Orientations ThumbnailGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

void ThumbnailGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int columns = columnsFor(area.width());
    // Gaps come off before the division, so 640 with 4 columns and spacing 10 gives (640 - 30) / 4
    // = 152. The 2 pixels lost in rounding stay free at the right edge.
    const int tileWidth = std::max(1, (area.width() - (columns - 1) * _spacing) / columns);
    for (int i = 0; i < _items.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        _items[i]->setGeometry(QRect(area.left() + column * (tileWidth + _spacing),
                                     area.top() + row * (_tileHeight + _spacing), tileWidth, _tileHeight));
    }
}

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent)
    : QLayout(parent), _horizontalSpacing(horizontalSpacing), _verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

int FlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // A dry run in a rectangle without height: only the width decides where lines break.
    return arrange(QRect(0, 0, width, 0), false);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Collects a line greedily and places its items only in finishLine, since centring needs the
// height of the tallest item. Example with width 120, gaps 10 and 8, and items 60x20, 50x30 and
// 40x20: the first two need exactly 120 and share a line, the third wraps. The first item sits 5
// lower than its neighbour, and the result is 30 + 8 + 20 = 58 plus margins.
int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    QList<QLayoutItem *> line;
    int lineWidth = 0;
    int lineHeight = 0;
    // Items of one line share its centre line.
    const auto finishLine = [&] {
        if (apply) {
            int x = area.x();
            for (QLayoutItem *item : line) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(x, y + (lineHeight - hint.height()) / 2), hint));
                x += hint.width() + _horizontalSpacing;
            }
        }
        if (!line.isEmpty())
            y += lineHeight + _verticalSpacing;
        line.clear();
        lineWidth = 0;
        lineHeight = 0;
    };
    for (QLayoutItem *item : _items) {
        // A hidden widget makes its item empty, so it takes neither room nor a gap.
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        const int needed = line.isEmpty() ? hint.width() : lineWidth + _horizontalSpacing + hint.width();
        if (!line.isEmpty() && needed > area.width())
            finishLine();
        lineWidth = line.isEmpty() ? hint.width() : lineWidth + _horizontalSpacing + hint.width();
        lineHeight = std::max(lineHeight, hint.height());
        line.append(item);
    }
    // Taken before finishLine clears the last line. Each finished line adds a trailing gap, and
    // the final one is subtracted below only if there was a line.
    const bool any = !line.isEmpty() || y > area.y();
    finishLine();
    const int used = any ? y - _verticalSpacing - area.y() : 0;
    const QMargins m = contentsMargins();
    return used + m.top() + m.bottom();
}

} // namespace zembra
