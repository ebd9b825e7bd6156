#pragma once

#include <QImage>
#include <QRegion>
#include <QTransform>
#include <functional>
#include <vector>

namespace zembra {

// The board as last painted on the canvas, kept in device pixels with the
// view transform it was painted at. A paint at the same transform only
// copies it; a pan by whole device pixels scrolls it and paints the strips
// it uncovered; a zoom, when allowed, scales it (each pixel from the nearest
// one, unfiltered) and paints the borders it no longer covers (the caller
// has it painted whole once the zoom settled);
// any other change of the view, or of the size, paints it again whole. Areas
// marked stale are painted again at the next follow().
class IdeaMapBoardImage
{
public:
    // Paints the board on logical areas of the viewport, each inside one
    // band (below) and clipped to by the routine; the painter carries no
    // transform and no clip.
    using PaintArea = std::function<void(QPainter &painter, const std::vector<QRect> &areas)>;

    // The raster engine hands every fill of about a hundred rows or more to
    // its thread pool and waits for it; on a busy machine the hand-over costs
    // more than the fill. Areas are painted in bands of this many rows; each
    // band walks the items it shows again, so bands just under that size cost
    // least (measured on the canvas benchmark: 24 rows took half as long
    // again as 90).
    static constexpr int kBandHeight = 90;
    static void forEachBand(const QRect &area, const std::function<void(const QRect &)> &paint);
    // The areas that cover a region, band by band of the viewport (rows 0 to
    // kBandHeight - 1, and so on): within a band, pieces lying close are
    // painted as one rectangle, so a region of many small pieces (cards
    // drawn sharp one by one) costs a few walks of the board, not one per
    // piece; pieces far apart (the borders a zoom leaves bare) stay apart.
    static std::vector<QRect> bandAreas(const QRegion &region);

    // Marks everything, or a logical area, to be painted again.
    void invalidate();
    void invalidate(const QRect &area);

    // Brings the image to the viewport's size and the view transform,
    // painting only what it does not hold yet.
    void follow(const QSize &size, double devicePixelRatio, const QTransform &transform, const PaintArea &paint,
                bool scaleOnZoom = false);
    // Makes the image a zoom step scales into, touching its memory: while
    // the interface is idle after the first frame, rather than in it or at
    // the first step of a zoom. Answers whether it made one.
    bool prepareSpare();

    // An image rather than a pixmap: the bands of a frame may be painted
    // on it from several threads at once, each through an image of its own
    // on the same pixels.
    const QImage &image() const { return m_image; }
    QImage &image() { return m_image; }

private:
    QImage m_image;
    // The image a zoom step scales the last one into.
    QImage m_spare;
    QTransform m_transform;
    QRegion m_stale;
    bool m_valid = false;
};

} // namespace zembra
