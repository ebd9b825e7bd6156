#pragma once

#include "data/records/idea_map_records.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <optional>
#include <utility>
#include <vector>

namespace zembra {

// The numbers of the idea map canvas as pure functions: its size, card
// rectangles, where a connection leaves a card and its arrow head, and the
// minimap's scaling. Canvas coordinates: logical pixels from the canvas's
// top-left corner, y downwards.
class IdeaMapCanvasGeometry
{
public:
    static constexpr double kMinWidth = 3200;
    static constexpr double kMinHeight = 2200;
    // Empty canvas kept to the right of and below the content.
    static constexpr double kMargin = 400;
    static constexpr double kGridSpacing = 40;
    static constexpr double kArrowLength = 12;
    static constexpr double kArrowHalfAngle = 0.55;
    static constexpr double kMinimapWidth = 200;
    static constexpr double kMinimapHeight = 138;

    // Every card and every group counts (hidden cards and collapsed groups
    // with their full stored height too).
    static QSizeF canvasSize(const std::vector<IdeaMapCard> &cards, const std::vector<IdeaMapGroup> &groups);
    static QRectF cardRect(const IdeaMapCard &card);
    static QRectF groupRect(const IdeaMapGroup &group);
    // The union of all card and group rectangles, or none for an empty board.
    static std::optional<QRectF> contentBounds(const std::vector<IdeaMapCard> &cards,
                                               const std::vector<IdeaMapGroup> &groups);

    // The border point hit by a ray cast from the centre of `rect` through
    // `point`, wherever the point lies; for the centre itself, the centre.
    static QPointF rectEdgeToward(const QRectF &rect, const QPointF &point);
    // The two outer ends of an open arrow head at end, pointing along
    // start -> end; none for a line shorter than one pixel.
    static std::optional<std::pair<QPointF, QPointF>> arrowHead(const QPointF &start, const QPointF &end);

    // A canvas rectangle drawn into the minimap (the axes scale apart, so the
    // whole canvas fills the panel), and a minimap point back on the canvas.
    static QRectF toMinimap(const QRectF &canvasRect, const QSizeF &canvasSize);
    static QPointF fromMinimap(const QPointF &minimapPoint, const QSizeF &canvasSize);
};

// The view of the canvas in its viewport: viewport point = canvas point x s
// + t, one scale for both axes. Holds the matrix, the scale the toolbar shows
// (which follows the matrix but ignores changes of 0.001 or less), the
// viewport size from the last layout and a running locked-mode trackpad pan.
// The canvas widget routes its gestures here and draws with transform().
class IdeaMapViewState
{
public:
    static constexpr double kMinScale = 0.25;
    static constexpr double kMaxScale = 4;
    static constexpr double kMaxFitScale = 1.5;
    static constexpr double kFitMargin = 40;
    static constexpr double kZoomInFactor = 1.25;
    static constexpr double kZoomOutFactor = 0.8;
    // One wheel event zooms about the pointer by e^(-deltaY / 200).
    static constexpr double kWheelScaleFactor = 200;
    static constexpr double kScaleTolerance = 0.001;
    static constexpr double kResetOffset = 24;

    double matrixScale() const { return m_matrixScale; }
    QPointF translation() const { return m_translation; }
    // The scale the toolbar shows and drags divide by.
    double scale() const { return m_scale; }
    // The rounded percentage of the zoom button ("125%").
    int zoomPercent() const;
    bool canZoomIn() const { return m_scale < kMaxScale; }
    bool canZoomOut() const { return m_scale > kMinScale; }

    QSizeF viewportSize() const { return m_viewportSize; }
    // Written at every layout of the viewport; no other effect.
    void setViewportSize(const QSizeF &size) { m_viewportSize = size; }

    QTransform transform() const;
    QPointF toViewport(const QPointF &canvasPoint) const;
    QPointF toCanvas(const QPointF &viewportPoint) const;
    // The part of the canvas the viewport shows, in canvas coordinates.
    QRectF visibleRect() const;

    // Sets the matrix; the shown scale follows when it moved by more than the
    // tolerance. Every other operation goes through here, and so should the
    // viewer's own gestures.
    void setTransform(const QPointF &translation, double scale);
    // The current translation plus the offset, at the shown scale.
    void translateCanvas(const QPointF &offset);
    // Zoom about the viewport's centre, clamped to 0.25 ... 4; nothing before
    // the first layout.
    void zoom(double factor);
    void zoomIn() { zoom(kZoomInFactor); }
    void zoomOut() { zoom(kZoomOutFactor); }
    void resetView();
    // Shows all cards and groups centred with at least 40 pixels around them
    // where the scale range allows; an empty board or no layout yet resets.
    void fitCards(const std::vector<IdeaMapCard> &cards, const std::vector<IdeaMapGroup> &groups);
    // A mouse wheel event at a viewport point: zoom about that point.
    void wheelZoom(const QPointF &pointer, double deltaY);
    // A tap at a point of the minimap brings that canvas point to the
    // viewport's centre at the unchanged scale.
    void centreOnMinimapPoint(const QPointF &minimapPoint, const QSizeF &canvasSize);

    // Two-finger trackpad panning while the view is locked (a card or group
    // drag, select or connect mode), when the viewer itself does not pan.
    void startTrackpadPan(bool locked);
    void updateTrackpadPan(bool locked, const QPointF &panOffset);
    void endTrackpadPan();
    // A scroll signal; answers true when it panned here (locked and from a
    // trackpad), false when it is left to the viewer.
    bool handleScroll(bool locked, bool fromTrackpad, const QPointF &scrollDelta);
    std::optional<QPointF> trackpadPan() const { return m_trackpadPan; }

private:
    double m_matrixScale = 1;
    QPointF m_translation;
    double m_scale = 1;
    QSizeF m_viewportSize;
    std::optional<QPointF> m_trackpadPan;
};

} // namespace zembra
