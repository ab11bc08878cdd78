// The window rules of the bilateral and mean-shift filters: the radius of
// each spatial sigma (zero, negative, NaN and infinite ones included), the
// mean shift's cap, and which bilateral windows fit a block.
#include <image/smoothing_plan.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SmoothingPlan, RadiiOfTheSpatialSigmas) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float sigma;
        int bilateral, meanShift;
    };
    const Case cases[] = {
        {0.0f, 1, 1},        {-3.0f, 1, 1},       {nan, 1, 17},          {0.5f, 1, 1},
        {4.0f / 3.0f, 2, 2}, {2.0f, 3, 3},        {3.5f, 5, 5},          {5.3f, 7, 7},
        {5.4f, 8, 8},        {6.0f, 9, 9},        {11.0f, 16, 16},       {11.5f, 17, 17},
        {40.0f, 60, 17},     {inf, 16777216, 17}, {1e30f, 16777216, 17},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.bilateral, smoothing::bilateralRadius(c.sigma)) << c.sigma;
        EXPECT_EQ(c.meanShift, smoothing::meanShiftRadius(c.sigma)) << c.sigma;
    }
}

TEST(SmoothingPlan, SharedMemoryOfTheTiles) {
    // Radius 3: a 22 x 22 tile and 7 x 7 weights; radius 9: 34^2 + 19^2.
    EXPECT_EQ(22u * 22u + 7u * 7u, smoothing::bilateralSharedElements(3));
    EXPECT_EQ(1156u + 361u, smoothing::bilateralSharedElements(9));
    // The widest windows that fit 48 KiB: radius 34 of floats, 23 of doubles.
    EXPECT_TRUE(smoothing::bilateralFits(34, 4));
    EXPECT_FALSE(smoothing::bilateralFits(35, 4));
    EXPECT_TRUE(smoothing::bilateralFits(23, 8));
    EXPECT_FALSE(smoothing::bilateralFits(24, 8));
    EXPECT_FALSE(smoothing::bilateralFits(16777216, 4));
    // The mean shift's largest tile, three planes at radius 17, fits.
    EXPECT_EQ(50u * 50u * 3u * 4u, smoothing::meanShiftSharedBytes(17, 3));
    EXPECT_LE(smoothing::meanShiftSharedBytes(17, 3), smoothing::kMaxSharedBytes);
}

}  // namespace
