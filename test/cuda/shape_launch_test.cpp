// The launch geometry of the CUDA shape kernels, read from the stand-in's
// launch log, and the report of a failed launch through the entry points.
#include <cudahost/control.hpp>

#include "api/array/shape_util.hpp"

#include <platform.hpp>

#include <ql/shape.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace shapetest;

struct GridCase {
    const char *name;
    Dims dims;
    std::function<ql_err(ql_array *, ql_array)> call;
    const char *kernel;  // part of the launched kernel's name
    dim3 grid;
};

class ShapeLaunchGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(ShapeLaunchGrid, MatchesTheBatchLayout) {
    const GridCase &c = GetParam();
    Handle in = toDevice(distinct<float>(c.dims));
    ASSERT_EQ(QL_SUCCESS, ql_eval(in));
    cudahost::clearLaunchLog();
    Handle out;
    ASSERT_EQ(QL_SUCCESS, c.call(out.out(), in));
    const cudahost::LaunchRecord *last = cudahost::lastLaunch();
    ASSERT_NE(nullptr, last);
    EXPECT_NE(std::string::npos, last->kernel.find(c.kernel)) << last->kernel;
    EXPECT_EQ(c.grid.x, last->grid.x);
    EXPECT_EQ(c.grid.y, last->grid.y);
    EXPECT_EQ(c.grid.z, last->grid.z);
    EXPECT_EQ(32u, last->block.x);
    EXPECT_EQ(8u, last->block.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeLaunchGrid,
    ::testing::Values(
        // 256 x 32 input elements a block: (4 * 3, 3 * 2).
        GridCase{"JoinOfALongInput",
                 {1000, 70, 3, 2},
                 [](ql_array *o, ql_array in) { return ql_join(o, 2, in, in); },
                 "join",
                 dim3(12, 6, 1)},
        // 512 x 32 output elements a block: (2 * 3, 3 * 2).
        GridCase{"ReorderOfABatch",
                 {70, 1000, 3, 2},
                 [](ql_array *o, ql_array in) { return ql_reorder(o, in, 1, 0, 2, 3); },
                 "reorder",
                 dim3(6, 6, 1)},
        // 128 x 32 output elements a block.
        GridCase{"ShiftOfAMatrix",
                 {300, 40, 1, 1},
                 [](ql_array *o, ql_array in) { return ql_shift(o, in, 1, 2, 0, 0); },
                 "shift",
                 dim3(3, 2, 1)},
        GridCase{"TileOfAMatrix",
                 {500, 50, 1, 1},
                 [](ql_array *o, ql_array in) { return ql_tile(o, in, 2, 2, 1, 3); },
                 "tile",
                 dim3(2, 12, 1)},
        // One 32 x 32 tile a block over the input's matrices.
        GridCase{"TransposeOfABatch",
                 {40, 70, 3, 2},
                 [](ql_array *o, ql_array in) { return ql_transpose(o, in, false); },
                 "transpose",
                 dim3(6, 6, 1)},
        GridCase{"TransposeOfAMultipleOf32",
                 {64, 32, 1, 1},
                 [](ql_array *o, ql_array in) { return ql_transpose(o, in, true); },
                 "transpose",
                 dim3(2, 1, 1)}),
    [](const ::testing::TestParamInfo<GridCase> &info) { return std::string(info.param.name); });

TEST(ShapeLaunch, InPlaceTransposeCoversEveryTileOfTheBatch) {
    Handle in = toDevice(distinct<float>({40, 40, 3, 2}));
    cudahost::clearLaunchLog();
    ASSERT_EQ(QL_SUCCESS, ql_transpose_inplace(in, false));
    ASSERT_EQ(1u, cudahost::launchLog().size());
    EXPECT_EQ(6u, cudahost::lastLaunch()->grid.x);
    EXPECT_EQ(4u, cudahost::lastLaunch()->grid.y);
}

TEST(ShapeLaunch, EmptyWorkLaunchesNothing) {
    const dim_t none[2] = {0, 3};
    Handle empty;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 2, none, f32));
    Handle cond;
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(cond.out(), 2, none, b8));
    cudahost::clearLaunchLog();
    Handle out;
    EXPECT_EQ(QL_SUCCESS, ql_transpose(out.out(), empty, false));
    EXPECT_EQ(QL_SUCCESS, ql_select(out.out(), cond, empty, empty));
    EXPECT_EQ(QL_SUCCESS, ql_replace_scalar(empty, cond, 1.0));
    EXPECT_TRUE(cudahost::launchLog().empty());
}

// A launch the device refuses is reported by every family as 998, never as
// success, with and without synchronous mode.
TEST(ShapeLaunch, AFailedLaunchGivesAnInternalError) {
    Handle in = toDevice(distinct<float>({4, 3, 1, 1}));
    Handle cond = toDevice(condition({4, 3, 1, 1}));
    ASSERT_EQ(QL_SUCCESS, ql_eval(in));
    ASSERT_EQ(QL_SUCCESS, ql_eval(cond));
    const std::function<ql_err(ql_array *)> calls[] = {
        [&](ql_array *o) { return ql_join(o, 0, in, in); },
        [&](ql_array *o) { return ql_reorder(o, in, 2, 1, 0, 3); },
        [&](ql_array *o) { return ql_shift(o, in, 1, 0, 0, 0); },
        [&](ql_array *o) { return ql_tile(o, in, 2, 2, 1, 1); },
        [&](ql_array *o) { return ql_transpose(o, in, false); },
        [&](ql_array *o) { return ql_select(o, cond, in, in); },
        [&](ql_array *o) { return ql_select_scalar_l(o, cond, 1.0, in); },
        [&](ql_array *) { return ql_replace(in, cond, in); },
        [&](ql_array *) {
            Handle square = toDevice(distinct<float>({3, 3, 1, 1}));
            return ql_transpose_inplace(square, true);
        },
    };
    int n = 0;
    for (const auto &call : calls) {
        ql_array out = nullptr;
        cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchOutOfResources);
        EXPECT_EQ(QL_ERR_INTERNAL, call(&out)) << "call " << n;
        EXPECT_EQ(nullptr, out) << "call " << n;
        EXPECT_NE(std::string::npos, lastError().find("CUDA Error (")) << "call " << n;
        cudahost::clearFaults();
        cudaGetLastError();
        n++;
    }
}

// In synchronous mode a refused launch is still reported (the launch's own
// status is peeked before the stream is waited for), and so is a failure
// that only the wait after a good launch reports.
TEST(ShapeLaunch, SynchronousModeReportsRefusedLaunchesAndFailedWaits) {
    Handle in = toDevice(distinct<float>({40, 70, 3, 1}));
    ASSERT_EQ(QL_SUCCESS, ql_eval(in));
    setenv("QL_SYNCHRONOUS_CALLS", "1", 1);
    cuda::testing::resetEnvironmentSwitches();
    ql_array out = nullptr;
    cudahost::failNext(cudahost::Fault::Launch, cudaErrorInvalidConfiguration);
    const ql_err refused = ql_transpose(&out, in, false);
    cudahost::clearFaults();
    cudaGetLastError();
    cudahost::clearLaunchLog();
    // Skip the launch itself: the wait that follows it fails.
    cudahost::failNext(cudahost::Fault::Call, cudaErrorInvalidValue, 1);
    const ql_err waited = ql_reorder(&out, in, 2, 0, 1, 3);
    cudahost::clearFaults();
    cudaGetLastError();
    unsetenv("QL_SYNCHRONOUS_CALLS");
    cuda::testing::resetEnvironmentSwitches();
    EXPECT_EQ(QL_ERR_INTERNAL, refused);
    EXPECT_EQ(QL_ERR_INTERNAL, waited);
    EXPECT_EQ(nullptr, out);
    ASSERT_FALSE(cudahost::launchLog().empty());
    EXPECT_EQ(cudaSuccess, cudahost::lastLaunch()->status);
}

}  // namespace
