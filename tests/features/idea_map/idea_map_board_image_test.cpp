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
    image.follow(size, ratio, transform, [&](QPainter &painter, const QRect &area) {
        painter.fillRect(area, Qt::white);
        painted += area;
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
