/*
 * Flows items from left to right and starts a new line when the next one would pass the right
 * edge. heightForWidth() and setGeometry() share arrange(), the first only measuring and the
 * second placing, so that the height promised matches the lines laid out. The layout owns its
 * items until takeAt() hands one back.
 */
#include "ui_kit/chip_flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace zembra {

ChipFlowLayout::ChipFlowLayout(int spacing, QWidget *parent)
    : QLayout(parent), _gap(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ChipFlowLayout::~ChipFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ChipFlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *ChipFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

// Lines can wrap down to one item each, so the widest and the tallest item set the minimum.
QSize ChipFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void ChipFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int ChipFlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    // The items of the line being filled, placed once the line is complete.
    QList<std::pair<QLayoutItem *, QRect>> line;
    const auto placeLine = [&]() {
        if (apply && !line.isEmpty()) {
            // QRect::right() is x + width - 1, hence the + 1. When centred, a line that uses 200
            // of 300 pixels shifts by 50.
            const int used = line.back().second.right() + 1 - area.x();
            const int shift = _centred ? std::max(0, (area.width() - used) / 2) : 0;
            for (const auto &[item, place] : line)
                item->setGeometry(place.translated(shift, 0));
        }
        line.clear();
    };
    for (QLayoutItem *item : _items) {
        const QSize hint = item->sizeHint().boundedTo(QSize(std::max(1, area.width()), QWIDGETSIZE_MAX));
        // The first item of a line never wraps, so no empty line can arise. With a gap of 8 and an
        // area 100 wide from x 0, a 60 wide item moves x to 68: a 32 wide item still fits, a 33
        // wide one wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            placeLine();
            x = area.x();
            y += lineHeight + _gap;
            lineHeight = 0;
        }
        line.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + _gap;
        lineHeight = std::max(lineHeight, hint.height());
    }
    placeLine();
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace zembra
