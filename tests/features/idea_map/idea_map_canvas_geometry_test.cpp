// The numbers of the idea map canvas: its size, zoom steps and limits, fit,
// reset, wheel zoom, scale tracking, the minimap and locked-mode panning.
#include "features/idea_map/idea_map_canvas_geometry.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace zembra;

namespace {

IdeaMapCard card(double x, double y, double width = 232, double height = 132)
{
    IdeaMapCard c;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    return c;
}

IdeaMapGroup group(double x, double y, double width, double height)
{
    IdeaMapGroup g;
    g.x = x;
    g.y = y;
    g.width = width;
    g.height = height;
    return g;
}

// Compares each coordinate with a small absolute tolerance, because points that went through a
// scale and back carry rounding errors.
void expectNear(const QPointF &actual, const QPointF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

// Zoom and fit work from the viewport size, so a view needs one before they have an effect. The
// default puts the viewport centre at (500, 350), which the expected numbers below rest on.
IdeaMapViewState laidOut(double width = 1000, double height = 700)
{
    IdeaMapViewState view;
    view.setViewportSize(QSizeF(width, height));
    return view;
}

} // namespace

TEST(IdeaMapCanvasGeometryTest, TheCanvasGrowsWithItsContent)
{
    using G = IdeaMapCanvasGeometry;
    // The size never falls below 3200 x 2200. Beyond that it reaches 400 past the furthest right
    // or bottom edge, each axis by itself: 3000 + 232 + 400 = 3632 for the card, 2000 + 420 + 400
    // = 2820 for the group.
    EXPECT_EQ(G::canvasSize({}, {}), QSizeF(3200, 2200));
    EXPECT_EQ(G::canvasSize({card(3000, 0)}, {}), QSizeF(3632, 2200));
    // A collapsed group counts with its full stored height.
    IdeaMapGroup collapsed = group(100, 2000, 620, 420);
    collapsed.collapsed = true;
    EXPECT_EQ(G::canvasSize({card(0, 0)}, {collapsed}), QSizeF(3200, 2820));
}

TEST(IdeaMapCanvasGeometryTest, ZoomStepsKeepTheCentreAndStopAtTheLimits)
{
    // Each step multiplies or divides by 1.25. The seventh step would reach about 4.77 or 0.21 and
    // is cut to the limit; the eighth shows that a further step stays there.
    const std::vector<double> in = {1.25, 1.5625, 1.953125, 2.44140625, 3.0517578125, 3.814697265625, 4, 4};
    const std::vector<double> out = {0.8, 0.64, 0.512, 0.4096, 0.32768, 0.262144, 0.25, 0.25};
    for (const bool zoomingIn : {true, false}) {
        IdeaMapViewState view = laidOut();
        // An offset start, so that the centre shows canvas point (630, 275) and a zoom around the
        // canvas origin or the viewport corner would be noticed.
        view.setTransform(QPointF(-130, 75), 1);
        const QPointF centre(500, 350);
        const QPointF underCentre = view.toCanvas(centre);
        for (const double expected : zoomingIn ? in : out) {
            zoomingIn ? view.zoomIn() : view.zoomOut();
            EXPECT_NEAR(view.scale(), expected, 1e-12);
            EXPECT_DOUBLE_EQ(view.matrixScale(), view.scale());
            // Holds for the shortened step at the limit too: the translation has to follow the
            // scale after it was cut, not the one asked for.
            expectNear(view.toViewport(underCentre), centre);
        }
        EXPECT_EQ(zoomingIn ? view.canZoomIn() : view.canZoomOut(), false);
        EXPECT_EQ(view.zoomPercent(), zoomingIn ? 400 : 25);
    }

    // Before the first layout zoom does nothing.
    IdeaMapViewState unlaid;
    unlaid.zoomIn();
    EXPECT_EQ(unlaid.scale(), 1);
    EXPECT_EQ(unlaid.translation(), QPointF(0, 0));
}

TEST(IdeaMapCanvasGeometryTest, FitCentresTheContentWithinItsScaleRange)
{
    struct Case
    {
        const char *name;
        std::vector<IdeaMapCard> cards;
        std::vector<IdeaMapGroup> groups;
        QSizeF viewport;
        double scale;
        QPointF translation;
    };
    // A margin of 40 on each side leaves 920 x 620 of the viewport, and the scale is kept between
    // 0.25 and 1.5. The first card would allow 920 / 232 = 3.97, so it gets 1.5; its centre (216,
    // 166) then needs the translation 500 - 216 * 1.5 = 176 and 350 - 166 * 1.5 = 101.
    const std::vector<Case> cases = {
        {"one card, largest scale", {card(100, 100)}, {}, QSizeF(1000, 700), 1.5, QPointF(176, 101)},
        {"nothing to show resets", {}, {}, QSizeF(1000, 700), 1, QPointF(24, 24)},
        {"no layout yet resets", {card(100, 100)}, {}, QSizeF(0, 0), 1, QPointF(24, 24)},
        // Union (0, 0)-(1840, 1240): min(920 / 1840, 620 / 1240) = 0.5.
        {"card and group", {card(1608, 1108)}, {group(0, 0, 620, 420)}, QSizeF(1000, 700), 0.5, QPointF(40, 40)},
        {"huge content stops at the smallest scale", {card(0, 0, 100000, 100)}, {}, QSizeF(1000, 700), 0.25,
         QPointF(-12000, 337.5)},
        {"a zero-height extent takes the largest scale", {card(10, 10, 100, 0)}, {}, QSizeF(1000, 700), 1.5,
         QPointF(410, 335)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IdeaMapViewState view = laidOut(c.viewport.width(), c.viewport.height());
        // Starts away from both the reset and the fitted values, so a fit that changed nothing
        // would fail in each case.
        view.setTransform(QPointF(5, 5), 2);
        view.fitCards(c.cards, c.groups);
        EXPECT_DOUBLE_EQ(view.scale(), c.scale);
        expectNear(view.translation(), c.translation);
    }
}

TEST(IdeaMapCanvasGeometryTest, WheelZoomKeepsThePointUnderThePointer)
{
    IdeaMapViewState view = laidOut();
    const QPointF pointer(200, 150);
    const QPointF under = view.toCanvas(pointer);
    // The factor is exp(-delta / 200), so a negative delta zooms in and -200 multiplies the scale
    // by e.
    view.wheelZoom(pointer, -200);
    EXPECT_NEAR(view.scale(), std::exp(1.0), 1e-12);
    expectNear(view.toViewport(under), pointer);
    // Unlimited, this would multiply by e to the tenth power; the next one would shrink by e to
    // the 25th. Both stop at the limits.
    view.wheelZoom(pointer, -2000);
    EXPECT_EQ(view.scale(), 4);
    view.wheelZoom(pointer, 5000);
    EXPECT_EQ(view.scale(), 0.25);
}

TEST(IdeaMapCanvasGeometryTest, TheShownScaleIgnoresTinyChangesAndTranslationUsesIt)
{
    IdeaMapViewState view = laidOut();
    // The matrix takes the exact scale, while the shown one stays at 1 because the difference of
    // 0.0005 is too small. The two can therefore differ until the next translation.
    view.setTransform(QPointF(10, 10), 1.0005);
    EXPECT_EQ(view.scale(), 1);
    EXPECT_EQ(view.zoomPercent(), 100);
    EXPECT_EQ(view.matrixScale(), 1.0005);
    // The next translation puts the matrix back on the shown scale.
    view.translateCanvas(QPointF(5, -5));
    EXPECT_EQ(view.matrixScale(), 1);
    EXPECT_EQ(view.translation(), QPointF(15, 5));
    // A difference of 0.0015 from the shown scale is large enough to be taken over.
    view.setTransform(QPointF(0, 0), 1.0015);
    EXPECT_EQ(view.scale(), 1.0015);

    view.resetView();
    EXPECT_EQ(view.translation(), QPointF(24, 24));
    EXPECT_EQ(view.scale(), 1);
    // The translation of 24 moves the canvas origin into the viewport, so the visible part begins
    // at -24 on both axes.
    EXPECT_EQ(view.visibleRect(), QRectF(-24, -24, 1000, 700));
}

TEST(IdeaMapCanvasGeometryTest, AMinimapTapCentresThatCanvasPoint)
{
    IdeaMapViewState view = laidOut();
    view.setTransform(QPointF(-300, -100), 0.5);
    const QSizeF canvas(3200, 2200);
    // The minimap is 200 x 138, as the last check shows, so this tap is its middle and means
    // canvas point (1600, 1100). At scale 0.5 that needs the translation 500 - 800 = -300 and 350
    // - 550 = -200.
    view.centreOnMinimapPoint(QPointF(100, 69), canvas);
    EXPECT_EQ(view.scale(), 0.5);
    expectNear(view.toViewport(QPointF(1600, 1100)), QPointF(500, 350));
    EXPECT_EQ(IdeaMapCanvasGeometry::toMinimap(QRectF(0, 0, 1600, 1100), canvas), QRectF(0, 0, 100, 69));
}

TEST(IdeaMapCanvasGeometryTest, ConnectionsLeaveCardsAtTheirEdgesWithAnOpenArrow)
{
    using G = IdeaMapCanvasGeometry;
    const QRectF left = G::cardRect(card(0, 0));
    const QRectF right = G::cardRect(card(400, 0));
    // Level centres: from the middle of the right edge to the middle of the left.
    EXPECT_EQ(G::rectEdgeToward(left, right.center()), QPointF(232, 66));
    EXPECT_EQ(G::rectEdgeToward(right, left.center()), QPointF(400, 66));
    // With the target on the centre there is no direction to follow, so the centre itself comes
    // back.
    EXPECT_EQ(G::rectEdgeToward(left, left.center()), left.center());
    // A point inside still gives a point on the border.
    EXPECT_EQ(G::rectEdgeToward(QRectF(0, 0, 100, 100), QPointF(50, 60)), QPointF(50, 100));

    // The two barbs are 12 long and turn 0.55 radians to either side of the line, drawn back from
    // its end point: here about (89.8, 6.3) and (89.8, -6.3).
    const auto head = G::arrowHead(QPointF(0, 0), QPointF(100, 0));
    ASSERT_TRUE(head.has_value());
    expectNear(head->first, QPointF(100 - 12 * std::cos(-0.55), -12 * std::sin(-0.55)));
    expectNear(head->second, QPointF(100 - 12 * std::cos(0.55), -12 * std::sin(0.55)));
    // A line about 0.7 long is too short for a head.
    EXPECT_FALSE(G::arrowHead(QPointF(5, 5), QPointF(5.5, 5.5)).has_value());
}

TEST(IdeaMapCanvasGeometryTest, TrackpadPansByHandOnlyWhileLocked)
{
    IdeaMapViewState view = laidOut();
    view.startTrackpadPan(true);
    // Updates carry the whole pan since the gesture began, not a step: 10 and then 25 move the
    // view by 25, not 35.
    view.updateTrackpadPan(true, QPointF(10, 5));
    view.updateTrackpadPan(true, QPointF(25, 5));
    EXPECT_EQ(view.translation(), QPointF(25, 5));
    view.endTrackpadPan();
    EXPECT_FALSE(view.trackpadPan().has_value());

    // Unlocked: the viewer pans, nothing happens here.
    view.startTrackpadPan(false);
    view.updateTrackpadPan(false, QPointF(100, 100));
    EXPECT_EQ(view.translation(), QPointF(25, 5));
    EXPECT_FALSE(view.trackpadPan().has_value());

    // A gesture that began before the lock counts from (0, 0).
    view.updateTrackpadPan(true, QPointF(3, 4));
    EXPECT_EQ(view.translation(), QPointF(28, 9));

    // Scrolling moves the content against the delta: 28 - 8 = 20 and 9 + 2 = 11. Both flags have
    // to be set; otherwise the call returns false and leaves the view as it was.
    EXPECT_TRUE(view.handleScroll(true, true, QPointF(8, -2)));
    EXPECT_EQ(view.translation(), QPointF(20, 11));
    EXPECT_FALSE(view.handleScroll(true, false, QPointF(8, -2)));
    EXPECT_FALSE(view.handleScroll(false, true, QPointF(8, -2)));
    EXPECT_EQ(view.translation(), QPointF(20, 11));
}
