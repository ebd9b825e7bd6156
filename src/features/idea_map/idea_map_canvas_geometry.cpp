/*
 * Does the arithmetic that places the idea map on screen: the extent of cards and groups, arrow
 * ends and heads, minimap coordinates, and the view's pan and zoom. The canvas geometry functions
 * work from their arguments alone, while the view state holds a translation, two scales and a
 * viewport size. Changes of the view all end in setTransform, and the mappings between viewport
 * and canvas read what it stored. The matrix scale is the exact one used for mapping; the shown
 * scale follows it only past a tolerance.
 */
#include "features/idea_map/idea_map_canvas_geometry.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace zembra {

// ----- Canvas -----

QSizeF IdeaMapCanvasGeometry::canvasSize(const std::vector<IdeaMapCard> &cards,
                                         const std::vector<IdeaMapGroup> &groups)
{
    double width = kMinWidth;
    double height = kMinHeight;
    // Only right and bottom edges can enlarge the canvas, so an item at negative coordinates never
    // extends it to the left or upwards.
    for (const IdeaMapCard &card : cards) {
        width = std::max(width, card.x + card.width + kMargin);
        height = std::max(height, card.y + card.height + kMargin);
    }
    for (const IdeaMapGroup &group : groups) {
        width = std::max(width, group.x + group.width + kMargin);
        height = std::max(height, group.y + group.height + kMargin);
    }
    return {width, height};
}

QRectF IdeaMapCanvasGeometry::cardRect(const IdeaMapCard &card)
{
    return {card.x, card.y, card.width, card.height};
}

QRectF IdeaMapCanvasGeometry::groupRect(const IdeaMapGroup &group)
{
    return {group.x, group.y, group.width, group.height};
}

std::optional<QRectF> IdeaMapCanvasGeometry::contentBounds(const std::vector<IdeaMapCard> &cards,
                                                           const std::vector<IdeaMapGroup> &groups)
{
    // Without this return the infinities that seed the edges would end up in the result.
    if (cards.empty() && groups.empty())
        return std::nullopt;
    // Edges are collected by hand: QRectF::united skips rectangles of zero
    // width or height, which still count here.
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    const auto add = [&](const QRectF &rect) {
        left = std::min(left, rect.left());
        top = std::min(top, rect.top());
        right = std::max(right, rect.right());
        bottom = std::max(bottom, rect.bottom());
    };
    for (const IdeaMapCard &card : cards)
        add(cardRect(card));
    for (const IdeaMapGroup &group : groups)
        add(groupRect(group));
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Follows the ray from the centre to the point until it meets the first side. For a 100 by 60
// rectangle centred on (0, 0) and the point (200, 60), tx is 0.25 and ty is 0.5, so the result is
// (50, 15). A point inside the rectangle gives a factor above 1 and still lands on the edge.
QPointF IdeaMapCanvasGeometry::rectEdgeToward(const QRectF &rect, const QPointF &point)
{
    const QPointF centre = rect.center();
    const QPointF d = point - centre;
    if (d.x() == 0 && d.y() == 0)
        return centre;
    const double inf = std::numeric_limits<double>::infinity();
    // A ray parallel to a pair of sides never meets them; infinity lets the other axis win the
    // minimum.
    const double tx = d.x() == 0 ? inf : (rect.width() / 2) / std::fabs(d.x());
    const double ty = d.y() == 0 ? inf : (rect.height() / 2) / std::fabs(d.y());
    return centre + d * std::min(tx, ty);
}

std::optional<std::pair<QPointF, QPointF>> IdeaMapCanvasGeometry::arrowHead(const QPointF &start, const QPointF &end)
{
    const QPointF v = end - start;
    // A line shorter than one unit has no dependable direction, so it gets no head.
    if (std::hypot(v.x(), v.y()) < 1)
        return std::nullopt;
    const double a = std::atan2(v.y(), v.x());
    const auto stroke = [&](double angle) {
        // Steps back from the tip, so the returned points are the outer ends of the two strokes
        // that meet at the end point.
        return end - kArrowLength * QPointF(std::cos(angle), std::sin(angle));
    };
    return std::pair{stroke(a - kArrowHalfAngle), stroke(a + kArrowHalfAngle)};
}

QRectF IdeaMapCanvasGeometry::toMinimap(const QRectF &canvasRect, const QSizeF &canvasSize)
{
    // Each axis has its own factor, so proportions may change on the minimap. Both canvas extents
    // must be non-zero.
    const double fx = kMinimapWidth / canvasSize.width();
    const double fy = kMinimapHeight / canvasSize.height();
    return {canvasRect.x() * fx, canvasRect.y() * fy, canvasRect.width() * fx, canvasRect.height() * fy};
}

QPointF IdeaMapCanvasGeometry::fromMinimap(const QPointF &minimapPoint, const QSizeF &canvasSize)
{
    return {minimapPoint.x() / kMinimapWidth * canvasSize.width(),
            minimapPoint.y() / kMinimapHeight * canvasSize.height()};
}

// ----- View -----

int IdeaMapViewState::zoomPercent() const
{
    // Reads the shown scale, so the percentage holds still during tiny drifts; 0.666 gives 67.
    return int(std::lround(m_scale * 100));
}

QTransform IdeaMapViewState::transform() const
{
    return QTransform(m_matrixScale, 0, 0, m_matrixScale, m_translation.x(), m_translation.y());
}

QPointF IdeaMapViewState::toViewport(const QPointF &canvasPoint) const
{
    return canvasPoint * m_matrixScale + m_translation;
}

QPointF IdeaMapViewState::toCanvas(const QPointF &viewportPoint) const
{
    return (viewportPoint - m_translation) / m_matrixScale;
}

QRectF IdeaMapViewState::visibleRect() const
{
    return QRectF(toCanvas(QPointF(0, 0)),
                  toCanvas(QPointF(m_viewportSize.width(), m_viewportSize.height())));
}

void IdeaMapViewState::setTransform(const QPointF &translation, double scale)
{
    m_translation = translation;
    m_matrixScale = scale;
    // Tiny drifts of a gesture leave the shown scale (and the percentage) alone.
    if (std::fabs(scale - m_scale) > kScaleTolerance)
        m_scale = scale;
}

void IdeaMapViewState::translateCanvas(const QPointF &offset)
{
    // Passing the shown scale also drops any small drift the matrix scale still held.
    setTransform(m_translation + offset, m_scale);
}

void IdeaMapViewState::zoom(double factor)
{
    // The negated comparisons turn away NaN as well as zero and negative sizes.
    if (!(m_viewportSize.width() > 0) || !(m_viewportSize.height() > 0))
        return;
    const double scale = std::clamp(m_scale * factor, kMinScale, kMaxScale);
    const QPointF centre(m_viewportSize.width() / 2, m_viewportSize.height() / 2);
    // Must be read before setTransform replaces the old mapping. At scale 1 with no translation,
    // an 800 by 600 view zoomed by 2 gets the translation (-400, -300), which keeps canvas point
    // (400, 300) in the centre.
    const QPointF underCentre = toCanvas(centre);
    setTransform(centre - underCentre * scale, scale);
}

void IdeaMapViewState::resetView()
{
    setTransform(QPointF(kResetOffset, kResetOffset), 1);
}

void IdeaMapViewState::fitCards(const std::vector<IdeaMapCard> &cards, const std::vector<IdeaMapGroup> &groups)
{
    const auto bounds = IdeaMapCanvasGeometry::contentBounds(cards, groups);
    const double width = m_viewportSize.width();
    const double height = m_viewportSize.height();
    if (!bounds || !(width > 0) || !(height > 0)) {
        resetView();
        return;
    }
    // A zero-sized extent divides to infinity and takes the largest scale.
    const double sx = (width - 2 * kFitMargin) / bounds->width();
    const double sy = (height - 2 * kFitMargin) / bounds->height();
    // The smaller ratio makes both extents fit.
    const double scale = std::clamp(std::min(sx, sy), kMinScale, kMaxFitScale);
    // Half the leftover space, less the scaled offset of the content. With a view 800 wide,
    // content from 100 to 1100 and scale 0.5, x is 150 - 50 = 100, leaving 150 on either side.
    const QPointF translation((width - bounds->width() * scale) / 2 - bounds->left() * scale,
                              (height - bounds->height() * scale) / 2 - bounds->top() * scale);
    setTransform(translation, scale);
}

void IdeaMapViewState::wheelZoom(const QPointF &pointer, double deltaY)
{
    // Starts from the matrix scale so that steps below the tolerance still accumulate. The
    // exponential makes equal and opposite deltas cancel out, within the limits.
    const double scale = std::clamp(m_matrixScale * std::exp(-deltaY / kWheelScaleFactor), kMinScale, kMaxScale);
    const QPointF underPointer = toCanvas(pointer);
    setTransform(pointer - underPointer * scale, scale);
}

void IdeaMapViewState::centreOnMinimapPoint(const QPointF &minimapPoint, const QSizeF &canvasSize)
{
    const QPointF target = IdeaMapCanvasGeometry::fromMinimap(minimapPoint, canvasSize);
    const QPointF centre(m_viewportSize.width() / 2, m_viewportSize.height() / 2);
    // Solves the mapping for the translation that puts the target in the middle of the view at an
    // unchanged scale.
    setTransform(centre - target * m_scale, m_scale);
}

void IdeaMapViewState::startTrackpadPan(bool locked)
{
    if (locked)
        m_trackpadPan = QPointF(0, 0);
}

void IdeaMapViewState::updateTrackpadPan(bool locked, const QPointF &panOffset)
{
    if (!locked) {
        m_trackpadPan.reset();
        return;
    }
    // The offset is accumulated since the gesture began; a gesture that began
    // before the lock counts from (0, 0).
    const QPointF previous = m_trackpadPan.value_or(QPointF(0, 0));
    m_trackpadPan = panOffset;
    // Only the change since the last update is applied: offsets of 10 and then 25 move the view by
    // 10 and then 15.
    translateCanvas(panOffset - previous);
}

void IdeaMapViewState::endTrackpadPan()
{
    // Forgetting the last offset keeps it from being subtracted from the next gesture's first one.
    m_trackpadPan.reset();
}

// Returns whether the scroll was used for panning; on false the view is untouched. The delta is
// negated, so a scroll of (0, 30) moves the content up by 30.
bool IdeaMapViewState::handleScroll(bool locked, bool fromTrackpad, const QPointF &scrollDelta)
{
    if (!locked || !fromTrackpad)
        return false;
    translateCanvas(-scrollDelta);
    return true;
}

} // namespace zembra
