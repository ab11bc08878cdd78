// The shape rules of convolution through the frequency domain on the host:
// the packed half length in integers (also past 2^24, where single
// precision loses the last unit), the work buffers' extents, the transform
// extents of the generic road and the result extents with broadcasting.
#include <signal/fftconvolve_plan.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using ql::dim4;

TEST(FftConvolvePlan, PackedHalfAndPowersOfTwo) {
    EXPECT_EQ(1, convplan::packedHalf(1));
    EXPECT_EQ(1, convplan::packedHalf(2));
    EXPECT_EQ(3, convplan::packedHalf(5));
    // 2^24 + 1 samples: half of it rounded up is 2^23 + 1, which a float
    // product would give as 2^23.
    EXPECT_EQ((dim_t(1) << 23) + 1, convplan::packedHalf((dim_t(1) << 24) + 1));
    EXPECT_EQ((dim_t(1) << 24) + 1, convplan::packedHalf((dim_t(1) << 25) + 1));
    EXPECT_EQ(1, convplan::nextPow2(1));
    EXPECT_EQ(16, convplan::nextPow2(16));
    EXPECT_EQ(32, convplan::nextPow2(17));
    EXPECT_EQ(dim_t(1) << 32, convplan::nextPow2((dim_t(1) << 31) + 1));
}

struct PackedCase {
    int base;
    dim4 s, f;
    dim4 sigBuffer, filterBuffer;
};

TEST(FftConvolvePlan, PackedBuffers) {
    const std::vector<PackedCase> cases = {
        {1, dim4(10, 1, 1, 1), dim4(3, 1, 1, 1), dim4(8, 1, 1, 1), dim4(8, 1, 1, 1)},
        {1, dim4(7, 1, 1, 1), dim4(3, 1, 1, 1), dim4(8, 1, 1, 1), dim4(8, 1, 1, 1)},
        {1, dim4(8, 1, 1, 1), dim4(5, 1, 1, 1), dim4(8, 1, 1, 1), dim4(8, 1, 1, 1)},
        {1, dim4(4, 1, 1, 1), dim4(10, 1, 1, 1), dim4(16, 1, 1, 1), dim4(16, 1, 1, 1)},
        {1, dim4(100, 3, 1, 1), dim4(5, 1, 1, 1), dim4(64, 3, 1, 1), dim4(64, 1, 1, 1)},
        {1, dim4(100, 1, 1, 1), dim4(5, 4, 1, 1), dim4(64, 1, 1, 1), dim4(64, 4, 1, 1)},
        {2, dim4(30, 20, 1, 1), dim4(5, 5, 1, 1), dim4(32, 32, 1, 1), dim4(32, 32, 1, 1)},
        {3, dim4(16, 16, 16, 1), dim4(3, 3, 3, 1), dim4(16, 32, 32, 1), dim4(16, 32, 32, 1)},
        {2, dim4(9, 7, 2, 1), dim4(3, 3, 2, 1), dim4(8, 16, 2, 1), dim4(8, 16, 2, 1)},
    };
    for (const PackedCase &c : cases) {
        EXPECT_EQ(c.sigBuffer, convplan::packedDims(c.base, c.s, c.f, c.s))
            << c.s[0] << " " << c.f[0];
        EXPECT_EQ(c.filterBuffer, convplan::packedDims(c.base, c.s, c.f, c.f))
            << c.s[0] << " " << c.f[0];
    }
    // A row past 2^24 samples keeps room for every packed element.
    const dim_t s0 = (dim_t(1) << 25) + 1;
    const dim4 p = convplan::packedDims(1, dim4(s0, 1, 1, 1), dim4(1, 1, 1, 1), dim4(s0, 1, 1, 1));
    EXPECT_GE(p[0], convplan::packedHalf(s0));
}

TEST(FftConvolvePlan, GenericRoadAndResultExtents) {
    // A signal 100 x 1 x 3 with a filter 5 x 4 broadcasts to 4 x 3 batches.
    const dim4 s(100, 1, 3, 1), f(5, 4, 1, 1);
    const dim4 P = convplan::genericTransformDims(1, s, f);
    EXPECT_EQ(dim4(128, 4, 3, 1), P);
    EXPECT_EQ(dim4(128, 1, 3, 1), convplan::genericPadDims(1, s, P));
    EXPECT_EQ(dim4(128, 4, 1, 1), convplan::genericPadDims(1, f, P));
    EXPECT_EQ(128, convplan::transformPoints(1, P));
    EXPECT_EQ(dim4(100, 4, 3, 1), convplan::frequencyOutputDims(1, false, s, f));
    EXPECT_EQ(dim4(104, 4, 3, 1), convplan::frequencyOutputDims(1, true, s, f));
    // 2-D, 100 x 50 with 5 x 4: 128 x 64 points, windows from 2 on.
    const dim4 P2 = convplan::genericTransformDims(2, dim4(100, 50, 1, 1), dim4(5, 4, 1, 1));
    EXPECT_EQ(dim4(128, 64, 1, 1), P2);
    EXPECT_EQ(8192, convplan::transformPoints(2, P2));
    EXPECT_EQ(2, convplan::windowStart(false, 5));
    EXPECT_EQ(2, convplan::windowStart(false, 4));
    EXPECT_EQ(0, convplan::windowStart(true, 5));
}

}  // namespace
