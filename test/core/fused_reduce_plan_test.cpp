// The cut of a reduction that reads a pending expression itself: every
// position of every line folded by exactly one thread, runs long enough that
// the partials are few, the device filled where the outputs alone do not
// fill it, and the threads of a long line along dimension 0 in whole warps.
#include <plans/fused_reduce_plan.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    dim_t dims[4];
    int dim;
    dim_t fill;
};

std::string text(const Case &c) {
    return std::to_string(c.dims[0]) + "x" + std::to_string(c.dims[1]) + "x" +
           std::to_string(c.dims[2]) + "x" + std::to_string(c.dims[3]) + " along " +
           std::to_string(c.dim) + ", fill " + std::to_string(c.fill);
}

const std::vector<Case> kCases = {
    {{1, 1, 1, 1}, 0, 40960},     {{37, 11, 5, 3}, 0, 40960},     {{37, 11, 5, 3}, 3, 40960},
    {{5000, 3, 1, 1}, 0, 40960},  {{3, 5000, 1, 1}, 1, 40960},    {{1 << 20, 1, 1, 1}, 0, 40960},
    {{1 << 20, 1, 1, 1}, 0, 1},   {{64, 64, 64, 1}, 2, 40960},    {{100000, 1, 1, 1}, 0, 3000},
    {{2, 3, 4, 70000}, 3, 40960}, {{4096, 4096, 1, 1}, 1, 40960},
};

TEST(FusedReducePlan, EveryPositionOfEveryLineIsFoldedOnce) {
    for (const Case &c : kCases) {
        const common::FusedReducePlan p = common::fusedReducePlan(c.dims, c.dim, c.fill);
        const dim_t line = c.dims[c.dim];
        ASSERT_GE(p.segments, 1) << text(c);
        dim_t partials = 1;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(k == c.dim ? p.segments : c.dims[k], p.partialDims[k]) << text(c);
            partials *= p.partialDims[k];
        }
        EXPECT_EQ(partials, p.threads) << text(c);
        // Segment s folds s, s + segments, ...: each position of a line
        // belongs to the segment of its remainder, once.
        std::vector<int> folded(static_cast<size_t>(line), 0);
        for (dim_t s = 0; s < p.segments; ++s)
            for (dim_t i = s; i < line; i += p.segments) folded[size_t(i)]++;
        for (dim_t i = 0; i < line; ++i) ASSERT_EQ(1, folded[size_t(i)]) << text(c) << " at " << i;
    }
}

TEST(FusedReducePlan, RunsAreLongAndTheDeviceIsFilled) {
    for (const Case &c : kCases) {
        const common::FusedReducePlan p = common::fusedReducePlan(c.dims, c.dim, c.fill);
        const dim_t line = c.dims[c.dim];
        const dim_t outputs = p.threads / p.segments;
        // Whole warps along dimension 0 may add up to 31 segments.
        const dim_t warpSlack = c.dim == 0 ? common::kFusedWarp - 1 : 0;
        EXPECT_LE(p.segments, (line + common::kFusedRun - 1) / common::kFusedRun + warpSlack)
            << text(c);
        const dim_t longest = (line + p.segments - 1) / p.segments;
        EXPECT_LE(longest, common::kFusedMaxRun) << text(c);
        if (p.segments > 1 && longest < common::kFusedMaxRun) {
            // More segments only while the outputs leave the device idle.
            EXPECT_LT(outputs * (p.segments - 1 - warpSlack), c.fill) << text(c);
        }
        if (outputs >= c.fill && line <= common::kFusedMaxRun) {
            EXPECT_EQ(1, p.segments) << text(c);
        }
        if (c.dim == 0 && p.segments > common::kFusedWarp) {
            EXPECT_EQ(0, p.segments % common::kFusedWarp) << text(c);
        }
    }
    // A line of 2^20 on a device of 40960 threads: the shortest run bounds
    // it, 32768 segments of 32 positions; on a device of one thread the
    // longest run does, 4096 segments of 256.
    const dim_t row[4] = {1 << 20, 1, 1, 1};
    EXPECT_EQ(32768, common::fusedReducePlan(row, 0, 40960).segments);
    EXPECT_EQ(4096, common::fusedReducePlan(row, 0, 1).segments);
    // Outputs that fill the device alone: one thread per output element
    // while the lines are short.
    const dim_t wide[4] = {50000, 200, 1, 1};
    EXPECT_EQ(1, common::fusedReducePlan(wide, 1, 40960).segments);
}

TEST(FusedReducePlan, WholeArrayWalksTheLongestDimension) {
    const dim_t a[4] = {3, 100000, 2, 1};
    const dim_t b[4] = {7, 7, 7, 7};
    const dim_t c[4] = {2, 3, 4, 9};
    EXPECT_EQ(1, common::fusedWholeArrayDim(a));
    EXPECT_EQ(0, common::fusedWholeArrayDim(b));
    EXPECT_EQ(3, common::fusedWholeArrayDim(c));
}

}  // namespace
