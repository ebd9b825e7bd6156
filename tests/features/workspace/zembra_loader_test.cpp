/*
 * Checks the loader's animation values as plain numbers from its static functions, with no widget
 * built or painted.
 */
#include "features/workspace/zembra_loader.h"

#include <gtest/gtest.h>

using namespace zembra;

TEST(ZembraLoader, TheSegmentSlidesInFromTheLeftAndOutAtTheRight)
{
    const struct {
        double t;
        std::optional<std::pair<double, double>> segment;
    } cases[] = {
        {0.0, std::nullopt},
        {0.5, std::pair(45.0, 83.0)},
        {0.1, std::pair(0.0, 16.6)},
        {1.0, std::nullopt},
    };
    // The expected ends fit a segment 38 long whose right end is 166 * t: 45 to 83 at 0.5, and at
    // 0.1 the left end is cut to 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        const auto segment = ZembraLoader::trackSegment(c.t, 128);
        ASSERT_EQ(segment.has_value(), c.segment.has_value());
        if (segment) {
            EXPECT_NEAR(segment->first, c.segment->first, 1e-9);
            EXPECT_NEAR(segment->second, c.segment->second, 1e-9);
        }
    }
    const auto [opacity, scale] = ZembraLoader::brandPulse(0.25);
    EXPECT_DOUBLE_EQ(opacity, 1.0);
    EXPECT_DOUBLE_EQ(scale, 1.0);
}
