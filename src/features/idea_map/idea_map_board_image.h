#pragma once

#include <QPixmap>
#include <QRegion>
#include <QTransform>
#include <functional>

namespace zembra {

// The board as last painted on the canvas, kept in device pixels with the
// view transform it was painted at. A paint at the same transform only
// copies it; a pan by whole device pixels scrolls it and paints the strips
// it uncovered; a zoom, when allowed, scales it and paints the borders it
// no longer covers (the caller has it painted whole once the zoom settled);
// any other change of the view, or of the size, paints it again whole. Areas
// marked stale are painted again at the next follow().
class IdeaMapBoardImage
{
public:
    // Paints the board on a logical area of the viewport: the painter is
    // clipped to it and carries no transform.
    using PaintArea = std::function<void(QPainter &painter, const QRect &area)>;

    // The raster engine hands every fill of about a hundred rows or more to
    // its thread pool and waits for it; on a busy machine the hand-over costs
    // more than the fill. Areas are painted in bands of this many rows; each
    // band walks the items it shows again, so bands just under that size cost
    // least (measured on the canvas benchmark: 24 rows took half as long
    // again as 90).
    static constexpr int kBandHeight = 90;
    static void forEachBand(const QRect &area, const std::function<void(const QRect &)> &paint);

    // Marks everything, or a logical area, to be painted again.
    void invalidate();
    void invalidate(const QRect &area);

    // Brings the image to the viewport's size and the view transform,
    // painting only what it does not hold yet.
    void follow(const QSize &size, double devicePixelRatio, const QTransform &transform, const PaintArea &paint,
                bool scaleOnZoom = false);

    const QPixmap &pixmap() const { return m_pixmap; }

private:
    QPixmap m_pixmap;
    // The image a zoom step scales the last one into.
    QPixmap m_spare;
    QTransform m_transform;
    QRegion m_stale;
    bool m_valid = false;
};

} // namespace zembra
