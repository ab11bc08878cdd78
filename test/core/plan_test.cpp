// The plan headers: the shape and geometry rules both backends follow, checked
// on the host without a device. A kernel can only be as right as the cut of
// the work it is handed.
#include "core_test_util.hpp"
#include <plans/reduce_geometry.hpp>
#include <plans/scan_plan.hpp>
#include <plans/sort_layout.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Wraps the four extents in a struct because a bare array cannot be a vector element; d still
// decays to the pointer the plan functions take.
struct Extents {
    dim_t d[4];
};

// Labels a shape in the failure trace, as in 33x7x1x1, since the checks below run in loops and
// would not tell which shape failed.
std::string text(const Extents &e) {
    return std::to_string(e.d[0]) + "x" + std::to_string(e.d[1]) + "x" + std::to_string(e.d[2]) +
           "x" + std::to_string(e.d[3]);
}

// Widths around the block and pass boundaries of both plans.
const std::vector<Extents> kShapes = {
    {{1, 1, 1, 1}},      {{31, 3, 1, 1}},   {{32, 1, 2, 1}},   {{33, 7, 1, 1}},
    {{129, 1, 1, 1}},    {{8192, 2, 1, 1}}, {{8193, 3, 1, 1}}, {{20000, 1, 2, 1}},
    {{3, 256, 2, 1}},    {{2, 3, 257, 1}},  {{5, 2, 3, 256}},  {{1, 70000, 2, 1}},
    {{1, 524296, 1, 1}}, {{40, 255, 1, 1}}, {{3, 2, 1, 1000}},
};

}  // namespace

TEST(ReducePlan, FirstDimensionBlocksCoverEveryElementOfARowOnce) {
    for (const Extents &e : kShapes) {
        SCOPED_TRACE(text(e));
        const common::FirstDimGeometry g = common::firstDimGeometry(e.d);
        // The thread count of a block is fixed, so a wider block holds fewer rows.
        EXPECT_EQ(common::kReduceBlockThreads, g.threads_x * g.threads_y);
        EXPECT_GE(g.threads_x, 32u);
        const unsigned repeat = common::firstDimRepeat(e.d[0], g.blocks_x, g.threads_x);
        // Every element of a row is read by some thread, and no block is idle.
        EXPECT_GE(std::int64_t(g.blocks_x) * g.threads_x * repeat, e.d[0]);
        // With one block fewer, even kReduceRepeat steps a thread would stop short of the row's
        // end. The check takes that maximum and not repeat, which was worked out for the full
        // number of blocks.
        EXPECT_LT(std::int64_t(g.blocks_x - 1) * g.threads_x * common::kReduceRepeat, e.d[0]);
        EXPECT_LE(repeat, common::kReduceRepeat);
        // Threads do not repeat along the rows, so the blocks alone must reach the last one.
        EXPECT_GE(std::int64_t(g.blocks_y) * g.threads_y, e.d[1]);
    }
}

TEST(ReducePlan, OtherDimensionBlocksCoverTheReducedDimension) {
    for (const Extents &e : kShapes) {
        // Starts at 1 because dimension 0 has its own geometry, checked above.
        for (int dim = 1; dim < 4; dim++) {
            SCOPED_TRACE(text(e) + " along " + std::to_string(dim));
            const common::OtherDimGeometry g = common::otherDimGeometry(e.d, dim);
            EXPECT_LE(g.threads_y, common::kReduceDimMaxHeight);
            EXPECT_GE(std::int64_t(g.blocks[0]) * common::kReduceDimWidth, e.d[0]);
            EXPECT_GE(std::int64_t(g.blocks[dim]) * g.threads_y * common::kReduceRepeat, e.d[dim]);
            for (int k = 1; k < 4; k++) {
                // Only the reduced dimension is shared out among threads and repeats; each other
                // one past the first gets one block an index, so an extent of 257 gives 257
                // blocks.
                if (k != dim) {
                    EXPECT_EQ(e.d[k], g.blocks[k]);
                }
            }
        }
    }
}

TEST(ReducePlan, PartialsAreCompactWithTheBlocksAlongTheReducedDimension) {
    const dim_t out[4] = {5, 1, 3, 2};
    dim_t dims[4], strides[4];
    // The reduced extent 1 is replaced by the 7 blocks, and each stride is the product of the
    // extents before it: 5, 5 * 7 = 35, 35 * 3 = 105.
    common::partialsLayout(out, 1, 7, dims, strides);
    const dim_t expectDims[4] = {5, 7, 3, 2}, expectStrides[4] = {1, 5, 35, 105};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(expectDims[k], dims[k]) << k;
        EXPECT_EQ(expectStrides[k], strides[k]) << k;
    }
    EXPECT_TRUE(common::isLinear(dims, strides));
}

TEST(ScanPlan, BlocksCoverTheScannedDimensionAndTheTotalsTakeOnePass) {
    for (const Extents &e : kShapes) {
        for (int dim = 0; dim < 4; dim++) {
            SCOPED_TRACE(text(e) + " along " + std::to_string(dim));
            const common::ScanPlan p = common::scanPlan(e.d, dim);
            if (dim == 0) {
                EXPECT_EQ(common::kScanBlockThreads, p.threads_x * p.threads_y);
            } else {
                EXPECT_EQ(common::kScanDimWidth, p.threads_x);
                EXPECT_LE(p.threads_y, common::kScanDimMaxRows);
            }
            // The passes walk lim() chunks a thread: together they cover the line.
            EXPECT_GE(std::int64_t(p.along()) * p.blocks[dim] * p.lim(), e.d[dim]);
            EXPECT_LE(p.lim(), common::kScanChunks);
            // The totals hold one value a block along the scanned dimension. Their own scan has to
            // fit a single pass, or it would need totals in its turn.
            const common::ScanPlan totals = p.totalsPlan();
            EXPECT_TRUE(totals.singlePass());
            EXPECT_EQ(p.blocks[dim], totals.dims[dim]);
            // The four block counts fold into a two-dimensional grid, 0 with 2 and 1 with 3.
            // Widening to dim_t before the product keeps it from wrapping in a narrower type.
            EXPECT_EQ(p.gridX(), dim_t(p.blocks[0]) * p.blocks[2]);
            EXPECT_EQ(p.gridY(), dim_t(p.blocks[1]) * p.blocks[3]);
        }
    }
}

TEST(ScanPlan, PassesRunInOrderAndASingleBlockTakesOnePass) {
    std::vector<std::string> order;
    // Records which callbacks the driver calls. The vector is shared by all of them, so it is
    // cleared for each run, and the caller gets a copy.
    auto run = [&](const dim_t *dims, int dim) {
        order.clear();
        common::runScanPasses(
            common::scanPlan(dims, dim),
            [&](const common::ScanPlan &) { order.push_back("final"); },
            [&](const dim_t *) {
                order.push_back("totals");
                // A placeholder for the totals buffer; the later callbacks take it as their int
                // and ignore it.
                return 0;
            },
            [&](const common::ScanPlan &, int) { order.push_back("first"); },
            [&](const common::ScanPlan &p, int) {
                EXPECT_TRUE(p.singlePass());
                order.push_back("scan totals");
            },
            [&](const common::ScanPlan &, int) { order.push_back("broadcast"); });
        return order;
    };
    const dim_t small[4] = {100, 3, 1, 1}, large[4] = {100000, 2, 1, 1};
    // A line of 100 fits one block, so no totals are made; one of 100000 does not, and its totals
    // must be scanned before they are broadcast.
    EXPECT_EQ(std::vector<std::string>{"final"}, run(small, 0));
    EXPECT_EQ((std::vector<std::string>{"totals", "first", "scan totals", "broadcast"}),
              run(large, 0));
}

TEST(ScanPlan, ExtentsFromTwoToTheThirtyFirstAreRefused) {
    // The cast comes before the shift because 1 << 31 does not fit a 32-bit int. The extent is one
    // more than the largest such int.
    const dim_t dims[4] = {dim_t(1) << 31, 1, 1, 1};
    EXPECT_THROW(common::scanPlan(dims, 0), common::QlError);
}

TEST(SortLayout, LineMajorOrderBringsTheDimensionFirstAndInputOrderUndoesIt) {
    for (unsigned dim = 0; dim < 4; dim++) {
        SCOPED_TRACE(dim);
        const ql::dim4 there = common::lineMajorOrder(dim);
        // For dim 2 the checks below admit only there = (2, 0, 1, 3) and back = (1, 2, 0, 3):
        // there[back[0]] = there[1] = 0, and so on.
        const ql::dim4 back = common::inputOrder(dim);
        EXPECT_EQ(dim, static_cast<unsigned>(there[0]));
        // Reordering by `there` and then by `back` is the identity.
        for (unsigned k = 0; k < 4; k++) EXPECT_EQ(k, static_cast<unsigned>(there[back[k]]));
        // The other extents keep their order.
        dim_t previous = -1;
        // Starts after the leading dimension; previous begins at -1 so that index 0 passes as the
        // first of the rest.
        for (unsigned k = 1; k < 4; k++) {
            EXPECT_GT(there[k], previous);
            previous = there[k];
        }
    }
}
