#include "features/idea_map/idea_map_board_image.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace zembra {

namespace {

// How far a shift may lie from whole device pixels and still be a scroll.
constexpr double kWholePixelTolerance = 1e-3;
// Two pieces of a band are painted as one rectangle when it holds at most
// this many logical pixels more than they do, or half as much again.
constexpr qint64 kMergeSlack = 4096;

qint64 areaOf(const QRect &rect)
{
    return qint64(rect.width()) * rect.height();
}

// Opaque, as the board is.
constexpr QImage::Format kFormat = QImage::Format_RGB32;

// Moves the image's pixels by a shift shorter than its sides, row by row;
// answers the device pixels it left bare.
QRegion scroll(QImage &image, const QPoint &shift)
{
    const QRect all = image.rect();
    const QRect target = all & all.translated(shift);
    const QRect source = target.translated(-shift);
    const int depth = image.depth() / 8;
    const qsizetype length = qsizetype(target.width()) * depth;
    // Rows moving down are moved from the bottom up, so none is overwritten
    // before it moved; within a row memmove allows the overlap.
    const bool down = shift.y() > 0;
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int i = 0; i < target.height(); ++i) {
        const int row = down ? target.height() - 1 - i : i;
        uchar *to = bits + (target.top() + row) * stride + qsizetype(target.left()) * depth;
        const uchar *from = bits + (source.top() + row) * stride + qsizetype(source.left()) * depth;
        std::memmove(to, from, size_t(length));
    }
    return QRegion(all) - QRegion(target);
}

bool sameScale(const QTransform &a, const QTransform &b)
{
    return a.type() <= QTransform::TxScale && b.type() <= QTransform::TxScale && a.m11() == b.m11()
           && a.m22() == b.m22();
}

} // namespace

void IdeaMapBoardImage::forEachBand(const QRect &area, const std::function<void(const QRect &)> &paint)
{
    for (int top = area.top(); top <= area.bottom(); top += kBandHeight)
        paint(QRect(area.left(), top, area.width(), std::min(kBandHeight, area.bottom() + 1 - top)));
}

std::vector<QRect> IdeaMapBoardImage::bandAreas(const QRegion &region)
{
    std::vector<QRect> areas;
    const QRect bounds = region.boundingRect();
    if (bounds.isEmpty())
        return areas;
    const int firstBand = bounds.top() >= 0 ? bounds.top() / kBandHeight : -((-bounds.top() - 1) / kBandHeight) - 1;
    for (int top = firstBand * kBandHeight; top <= bounds.bottom(); top += kBandHeight) {
        const QRegion inBand = region & QRect(bounds.left(), top, bounds.width(), kBandHeight);
        std::vector<QRect> pieces(inBand.begin(), inBand.end());
        // Rectangles a few pixels apart join until no two join any more;
        // a band holds a few dozen pieces at most.
        for (bool joined = true; joined && pieces.size() > 1;) {
            joined = false;
            for (size_t i = 0; i < pieces.size() && !joined; ++i) {
                for (size_t j = i + 1; j < pieces.size(); ++j) {
                    const QRect both = pieces[i] | pieces[j];
                    const qint64 apart = areaOf(pieces[i]) + areaOf(pieces[j]);
                    if (areaOf(both) <= apart + std::max(kMergeSlack, apart / 2)) {
                        pieces[i] = both;
                        pieces.erase(pieces.begin() + std::ptrdiff_t(j));
                        joined = true;
                        break;
                    }
                }
            }
        }
        areas.insert(areas.end(), pieces.begin(), pieces.end());
    }
    return areas;
}

void IdeaMapBoardImage::invalidate()
{
    m_valid = false;
    m_stale = QRegion();
}

void IdeaMapBoardImage::invalidate(const QRect &area)
{
    if (m_valid)
        m_stale += area;
}

bool IdeaMapBoardImage::prepareSpare()
{
    if (m_image.isNull()
        || (m_spare.size() == m_image.size() && m_spare.devicePixelRatio() == m_image.devicePixelRatio()))
        return false;
    m_spare = QImage(m_image.size(), kFormat);
    m_spare.setDevicePixelRatio(m_image.devicePixelRatio());
    // Opaque, as the board is.
    m_spare.fill(Qt::black);
    return true;
}

void IdeaMapBoardImage::follow(const QSize &size, double devicePixelRatio, const QTransform &transform,
                               const PaintArea &paint, bool scaleOnZoom)
{
    if (size.isEmpty())
        return;
    const QSize device(int(std::ceil(size.width() * devicePixelRatio)),
                       int(std::ceil(size.height() * devicePixelRatio)));
    if (m_image.size() != device || m_image.devicePixelRatio() != devicePixelRatio) {
        m_image = QImage(device, kFormat);
        m_image.setDevicePixelRatio(devicePixelRatio);
        m_valid = false;
    }
    const QRect viewport(QPoint(0, 0), size);
    QRegion fresh = m_stale;
    if (!m_valid) {
        fresh = viewport;
    } else if (transform != m_transform) {
        const QPointF shift = QPointF(transform.dx() - m_transform.dx(), transform.dy() - m_transform.dy())
                              * devicePixelRatio;
        const QPoint pixels(int(std::lround(shift.x())), int(std::lround(shift.y())));
        const bool scrolls = sameScale(transform, m_transform) && m_stale.isEmpty()
                             && std::abs(shift.x() - pixels.x()) < kWholePixelTolerance
                             && std::abs(shift.y() - pixels.y()) < kWholePixelTolerance
                             && std::abs(pixels.x()) < device.width() && std::abs(pixels.y()) < device.height();
        if (scrolls) {
            const QRegion uncovered = scroll(m_image, pixels);
            fresh = QRegion();
            for (const QRect &rect : uncovered)
                fresh += QRectF(QPointF(rect.topLeft()) / devicePixelRatio, QSizeF(rect.size()) / devicePixelRatio)
                             .toAlignedRect();
        } else if (scaleOnZoom && m_stale.isEmpty() && transform.type() <= QTransform::TxScale
                   && m_transform.type() <= QTransform::TxScale) {
            // Where the old view's pixels land in the new one.
            const QTransform relative = m_transform.inverted() * transform;
            // Into the spare image, kept between steps: a fresh one of this
            // size costs more in new memory pages than the scaling itself.
            if (m_spare.size() != device || m_spare.devicePixelRatio() != devicePixelRatio) {
                m_spare = QImage(device, kFormat);
                m_spare.setDevicePixelRatio(devicePixelRatio);
            }
            // Each pixel is taken from the nearest one of the old view, not
            // filtered: a filtered scaling of the whole view cost five to
            // seven times as much, more than the rest of the zoom step, for
            // frames shown only until the zoom settles and the board is
            // painted again whole, sharp.
            QPainter painter(&m_spare);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            forEachBand(viewport, [&](const QRect &band) {
                painter.setClipRect(band);
                painter.setTransform(relative);
                painter.drawImage(QPointF(0, 0), m_image);
                painter.resetTransform();
            });
            painter.end();
            std::swap(m_image, m_spare);
            // The borders it leaves bare, in whole pixels inside it.
            const QRectF landed = relative.mapRect(QRectF(viewport));
            const QRect covered(QPoint(int(std::ceil(landed.left())), int(std::ceil(landed.top()))),
                                QPoint(int(std::floor(landed.right())) - 1, int(std::floor(landed.bottom())) - 1));
            fresh = QRegion(viewport) - covered;
        } else {
            fresh = viewport;
        }
    }
    m_transform = transform;
    m_valid = true;
    m_stale = QRegion();
    const std::vector<QRect> areas = bandAreas(fresh & viewport);
    if (areas.empty())
        return;
    QPainter painter(&m_image);
    paint(painter, areas);
}

} // namespace zembra
