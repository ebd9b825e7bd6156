// The canvas keeps the painted board and paints again only what it does not
// hold: asserted on the areas handed to the paint routine.
#include "features/idea_map/idea_map_board_image.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace zembra;

namespace {

constexpr QSize kSize{400, 300};

QTransform view(double dx, double dy, double scale = 1)
{
    return QTransform(scale, 0, 0, scale, dx, dy);
}

// The areas a follow() painted.
QRegion follow(IdeaMapBoardImage &image, const QTransform &transform, QSize size = kSize, double ratio = 1)
{
    QRegion painted;
    image.follow(size, ratio, transform, [&](QPainter &painter, const std::vector<QRect> &areas) {
        for (const QRect &area : areas) {
            // Each area lies in one band.
            EXPECT_EQ(area.top() / IdeaMapBoardImage::kBandHeight, area.bottom() / IdeaMapBoardImage::kBandHeight);
            painter.fillRect(area, Qt::white);
            painted += area;
        }
    });
    return painted;
}

} // namespace

TEST(IdeaMapBoardImageTest, PaintsOnlyWhatItDoesNotHold)
{
    struct Case
    {
        const char *name;
        QTransform next;
        QSize size;
        double ratio;
        QRegion painted;
    };
    const QRect whole(QPoint(0, 0), kSize);
    const Case cases[] = {
        {"the same view", view(10, 20), kSize, 1, QRegion()},
        {"a pan right and up", view(50, 5), kSize, 1, QRegion(QRect(0, 0, 40, 300)) + QRect(0, 285, 400, 15)},
        {"a pan by half a pixel", view(10.5, 20), kSize, 1, whole},
        {"a new device pixel ratio", view(10, 20), kSize, 2, whole},
        {"a pan wider than the viewport", view(-500, 20), kSize, 1, whole},
        {"a zoom", view(10, 20, 1.25), kSize, 1, whole},
        {"a new size", view(10, 20), QSize(500, 300), 1, QRect(0, 0, 500, 300)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IdeaMapBoardImage image;
        EXPECT_EQ(follow(image, view(10, 20)), QRegion(whole));
        EXPECT_EQ(follow(image, c.next, c.size, c.ratio), c.painted);
    }

    // Half a logical pixel is a whole device pixel at ratio two.
    IdeaMapBoardImage sharp;
    follow(sharp, view(10, 20), kSize, 2);
    EXPECT_EQ(follow(sharp, view(10.5, 20), kSize, 2), QRegion(QRect(0, 0, 1, 300)));

    // A stale area is painted alone; after everything is stale, everything.
    IdeaMapBoardImage image;
    follow(image, view(0, 0));
    image.invalidate(QRect(30, 40, 50, 60));
    EXPECT_EQ(follow(image, view(0, 0)), QRegion(30, 40, 50, 60));
    image.invalidate();
    EXPECT_EQ(follow(image, view(0, 0)), QRegion(whole));
    // A stale area and a pan at once: everything.
    image.invalidate(QRect(30, 40, 50, 60));
    EXPECT_EQ(follow(image, view(5, 0)), QRegion(whole));
}

// A region of many small pieces is painted as a few rectangles, band by
// band; pieces far apart stay apart, and nothing of the region is left out.
TEST(IdeaMapBoardImageTest, PaintsARegionOfManyPiecesInAFewAreas)
{
    constexpr int kBand = IdeaMapBoardImage::kBandHeight;
    // A row of twenty cards 60 pixels wide, 15 apart, inside one band.
    QRegion cards;
    for (int i = 0; i < 20; ++i)
        cards += QRect(10 + i * 75, 20, 60, 40);
    // The borders a zoom out leaves bare around a view of 1600 x 1000.
    const QRegion borders = QRegion(0, 0, 1600, 1000) - QRect(160, 100, 1280, 800);
    struct Case
    {
        const char *name;
        QRegion region;
        size_t most;
        qint64 mostPixels;
    };
    const Case cases[] = {
        {"a row of cards", cards, 1, qint64(1485) * 40},
        {"the borders of a zoom", borders, 2 + 2 * 12, qint64(1600) * 1000 - qint64(1280) * 800},
        {"nothing", QRegion(), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QRect> areas = IdeaMapBoardImage::bandAreas(c.region);
        EXPECT_LE(areas.size(), c.most);
        QRegion covered;
        qint64 pixels = 0;
        for (const QRect &area : areas) {
            EXPECT_EQ(area.top() / kBand, area.bottom() / kBand);
            covered += area;
            pixels += qint64(area.width()) * area.height();
        }
        EXPECT_EQ(covered & c.region, c.region);
        EXPECT_LE(pixels, c.mostPixels);
    }
}

// While a zoom runs, the last image is scaled to the new view and only the
// borders it no longer covers are painted; its pixels are copied from the
// nearest ones of the old view, so a board of one-pixel lines shows only the
// colours it had (no blend of line and ground), and nothing else is painted
// until the caller asks for the whole view again.
TEST(IdeaMapBoardImageTest, AZoomScalesTheLastImageWithoutFilteringAndPaintsItsBorders)
{
    const QColor line(20, 30, 200);
    IdeaMapBoardImage image;
    // Lines one pixel wide, every other column, on white.
    image.follow(kSize, 1, view(0, 0), [&](QPainter &painter, const std::vector<QRect> &areas) {
        for (const QRect &area : areas) {
            painter.fillRect(area, Qt::white);
            for (int x = area.left() + area.left() % 2; x <= area.right(); x += 2)
                painter.fillRect(QRect(x, area.top(), 1, area.height()), line);
        }
    });
    const QRgb ground = QColor(Qt::white).rgb();
    const QColor border(Qt::green);
    for (const double scale : {0.8, 1.25}) {
        SCOPED_TRACE(scale);
        IdeaMapBoardImage zoomed = image;
        QRegion painted;
        zoomed.follow(
            kSize, 1, view(0, 0, scale),
            [&](QPainter &painter, const std::vector<QRect> &areas) {
                for (const QRect &area : areas) {
                    painter.fillRect(area, border);
                    painted += area;
                }
            },
            true);
        // Zoomed out, the old view covers 320 x 240 at the top left; zoomed
        // in, all of the view.
        const QRect covered = scale < 1 ? QRect(0, 0, 320, 240) : QRect(QPoint(0, 0), kSize);
        EXPECT_EQ(painted, QRegion(QRect(QPoint(0, 0), kSize)) - covered);
        int blended = 0;
        for (int y = covered.top(); y <= covered.bottom(); ++y) {
            for (int x = covered.left(); x <= covered.right(); ++x) {
                const QRgb pixel = zoomed.image().pixel(x, y);
                blended += pixel != ground && pixel != line.rgb() ? 1 : 0;
            }
        }
        EXPECT_EQ(blended, 0);
    }
}
