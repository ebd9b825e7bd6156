// The spatial index answers what a walk over every item would.
#include "features/idea_map/idea_map_reference.h"
#include "features/idea_map/idea_map_spatial_index.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <map>

using namespace zembra;

// Both lookups are held against a plain scan over the same 400 rectangles: query() by an area and
// at() by a point.
TEST(IdeaMapSpatialIndexTest, AnswersAsAWalkOverEveryItemWould)
{
    // The fixed seed gives the same sequence in each run, so a failing probe can be repeated.
    QRandomGenerator random(7);
    std::vector<QRectF> items;
    IdeaMapSpatialIndex index;
    for (int i = 0; i < 400; ++i) {
        // Some items straddle negative coordinates and cell borders.
        const QRectF rect((-300.0 + random.bounded(6000.0 - (-300.0))), (-300.0 + random.bounded(4000.0 - (-300.0))), (0.0 + random.bounded(700.0 - (0.0))),
                          (0.0 + random.bounded(500.0 - (0.0))));
        // The position in the vector is also the number given to the index, so the loops below can
        // compare plain integers.
        items.push_back(rect);
        index.insert(i, rect);
    }
    for (int probe = 0; probe < 200; ++probe) {
        const QRectF area((-500.0 + random.bounded(6000.0 - (-500.0))), (-500.0 + random.bounded(4000.0 - (-500.0))), (0.0 + random.bounded(1600.0 - (0.0))),
                          (0.0 + random.bounded(1000.0 - (0.0))));
        std::vector<int> expected;
        for (int i = 0; i < int(items.size()); ++i) {
            const QRectF &b = items[size_t(i)];
            // Edges count on all four sides here: an item ending at x = 100 is found by an area
            // that starts at x = 100.
            if (b.left() <= area.right() && area.left() <= b.right() && b.top() <= area.bottom()
                && area.top() <= b.bottom())
                expected.push_back(i);
        }
        // Vectors compare in order, so the answer must be ascending and name an item once even if
        // it is wide.
        ASSERT_EQ(index.query(area), expected);

        const QPointF point = area.topLeft();
        std::vector<int> under;
        for (int i = 0; i < int(items.size()); ++i) {
            const QRectF &b = items[size_t(i)];
            // A point follows another rule than an area: left and top belong to the item, right
            // and bottom do not. An item from 10 to 20 holds x = 10 but not x = 20.
            if (b.left() <= point.x() && point.x() < b.right() && b.top() <= point.y() && point.y() < b.bottom())
                under.push_back(i);
        }
        ASSERT_EQ(index.at(point), under);
    }
}

// Areas over most of the board (a fitted view) and bands narrowed from a
// frame's answer give what the walk gives; numbers never inserted are never
// answered, not even at the origin.
TEST(IdeaMapSpatialIndexTest, LargeAreasAndNarrowedAnswersAreWhatTheWalkGives)
{
    QRandomGenerator random(11);
    // A map, because the numbers have gaps; walking it by key gives the ascending order expected
    // of the index.
    std::map<int, QRectF> items;
    IdeaMapSpatialIndex index;
    for (int i = 0; i < 600; ++i) {
        // Leaves out 1, 4, 7 and so on up to 598, so 400 of the 600 numbers exist and the highest
        // is 599.
        if (i % 3 == 1)
            continue;
        const QRectF rect(random.bounded(6000.0), random.bounded(4000.0), random.bounded(700.0), random.bounded(500.0));
        items.emplace(i, rect);
        index.insert(i, rect);
    }
    const auto walk = [&items](const QRectF &area) {
        std::vector<int> found;
        for (const auto &[i, b] : items) {
            if (b.left() <= area.right() && area.left() <= b.right() && b.top() <= area.bottom()
                && area.top() <= b.bottom())
                found.push_back(i);
        }
        return found;
    };
    // These run from a single point at the origin to an area far beyond all items.
    const QRectF areas[] = {{-1000, -1000, 9000, 7000}, {0, 0, 6400, 4000}, {-10, -10, 20, 20},
                            {3000, 0, 3400, 4500},      {0, 0, 0, 0},       {-1e9, -1e9, 2e9, 2e9}};
    for (const QRectF &area : areas) {
        const std::vector<int> frame = index.query(area);
        ASSERT_EQ(frame, walk(area)) << area.width();
        // Bands of the frame, as the canvas paints them.
        for (double top = area.top(); top < area.bottom(); top += area.height() / 7) {
            // An area without height gets no bands: its top is not below its bottom, so the step
            // of zero cannot loop.
            const QRectF band(area.left(), top, area.width(), area.height() / 7);
            // narrow() starts from the numbers found for the frame, query() from the index itself;
            // both must agree with the walk.
            ASSERT_EQ(index.narrow(frame, band), walk(band)) << top;
            ASSERT_EQ(index.query(band), walk(band)) << top;
        }
    }
}

TEST(IdeaMapReferenceTest, TheDragPayloadCarriesOneWellFormedReference)
{
    const IdeaMapReference reference{IdeaMapCardKind::bookNode, 12, QStringLiteral("Chapter «1»"),
                                     QStringLiteral("Summary"), 0xFFDFF2E1, QStringLiteral("article")};
    // Decoding gives an optional, so a refused payload fails this comparison as well as a changed
    // field.
    EXPECT_EQ(decodeIdeaMapReference(encodeIdeaMapReference(reference)), reference);
    // In turn: no text, an array, a kind that refers to nothing, a zero id, an id as text, a
    // negative colour, missing fields.
    for (const char *bad : {"", "[]", "{\"kind\":\"note\",\"referenceId\":1,\"title\":\"\",\"body\":\"\",\"colorValue\":0,\"icon\":\"\"}",
                            "{\"kind\":\"bookNode\",\"referenceId\":0,\"title\":\"\",\"body\":\"\",\"colorValue\":0,\"icon\":\"\"}",
                            "{\"kind\":\"bookNode\",\"referenceId\":\"5\",\"title\":\"\",\"body\":\"\",\"colorValue\":0,\"icon\":\"\"}",
                            "{\"kind\":\"bookNode\",\"referenceId\":5,\"title\":\"\",\"body\":\"\",\"colorValue\":-1,\"icon\":\"\"}",
                            "{\"kind\":\"bookNode\",\"referenceId\":5}"})
        EXPECT_FALSE(decodeIdeaMapReference(QByteArray(bad))) << bad;
}
