#pragma once

#include <QPixmap>
#include <QRegion>
#include <QTransform>
#include <functional>

namespace zembra {

// The board as last painted on the canvas, kept in device pixels with the
// view transform it was painted at. A paint at the same transform only
// copies it; a pan by whole device pixels scrolls it and paints the strips
// it uncovered; any other change of the view, or of the size, paints it
// again whole. Areas marked stale are painted again at the next follow().
class IdeaMapBoardImage
{
public:
    // Paints the board on a logical area of the viewport: the painter is
    // clipped to it and carries no transform.
    using PaintArea = std::function<void(QPainter &painter, const QRect &area)>;

    // Marks everything, or a logical area, to be painted again.
    void invalidate();
    void invalidate(const QRect &area);

    // Brings the image to the viewport's size and the view transform,
    // painting only what it does not hold yet.
    void follow(const QSize &size, double devicePixelRatio, const QTransform &transform, const PaintArea &paint);

    const QPixmap &pixmap() const { return m_pixmap; }

private:
    QPixmap m_pixmap;
    QTransform m_transform;
    QRegion m_stale;
    bool m_valid = false;
};

} // namespace zembra
