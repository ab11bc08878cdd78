// Packed copies and reads of CUDA arrays: which path a layout takes, the
// launch geometry, empty arrays, launch failures and long rows.
// They run on the host stand-in, whose launch log and fault injection they use.
#if __has_include(<cudahost/control.hpp>)
#include "array_test_util.hpp"

#include <platform.hpp>

#include <cstdlib>

using namespace arraytest;
using cuda::Array;

namespace {

class CopyTest : public CudaArrayTest {};

std::vector<cudahost::LaunchRecord> launches() { return cudahost::launchLog(); }

TEST_F(CopyTest, LinearArraysAreCopiedWithoutAKernel) {
    const std::vector<int> values = sequence<int>(40);
    Array<int> parent = cuda::arrayFromHostData<int>(d4(8, 5), values.data());
    // Whole columns at an offset, and a vector whose trailing strides are odd.
    Array<int> columns = cuda::subArray(parent, {span(), seq(1, 3)}, false);
    Array<int> odd(parent, d4(5, 1, 1, 1), 3, d4(1, 7, 9, 11));
    cudahost::clearLaunchLog();

    Array<int> a = cuda::copyArray(columns);
    Array<int> b = cuda::copyArray(odd);
    EXPECT_TRUE(launches().empty());
    EXPECT_TRUE(
        sameValues(std::vector<int>(values.begin() + 8, values.begin() + 32), hostValues(a)));
    EXPECT_TRUE(
        sameValues(std::vector<int>(values.begin() + 3, values.begin() + 8), hostValues(b)));
}

TEST_F(CopyTest, ARowIsPackedBeforeItIsRead) {
    const std::vector<float> values = sequence<float>(12);
    Array<float> parent = cuda::arrayFromHostData<float>(d4(3, 4), values.data());
    Array<float> row = cuda::subArray(parent, {seq(1, 1), span()}, false);
    cudahost::clearLaunchLog();
    EXPECT_TRUE(sameValues(std::vector<float>{values[1], values[4], values[7], values[10]},
                           hostValues(row)));
    EXPECT_EQ(1u, launches().size());
}

TEST_F(CopyTest, AStridedVectorIsPackedBeforeItIsRead) {
    const std::vector<float> values = sequence<float>(12);
    Array<float> parent = cuda::arrayFromHostData<float>(d4(12), values.data());
    Array<float> every3rd = cuda::subArray(parent, {seq(0, 11, 3)}, false);
    EXPECT_TRUE(sameValues(std::vector<float>{values[0], values[3], values[6], values[9]},
                           hostValues(every3rd)));
}

// Launch geometry of the two kernels, from the stand-in's launch log.
struct GeometryCase {
    const char *name;
    ql::dim4 dims;  // of the view (memcopy) or of the output (copy)
    bool converting;
    dim3 grid;
    dim3 block;
};

class CopyGeometry : public CudaArrayTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(CopyGeometry, MatchesTheLaunchLog) {
    const GeometryCase &c = GetParam();
    if (c.converting) {
        Array<float> in = cuda::emptyArray<float>(c.dims);
        cudahost::clearLaunchLog();
        cuda::padArray<float, double>(in, c.dims, 0.0, 2.0);
    } else {
        // A view whose first stride is 2 goes through the packing kernel.
        ql::dim4 parentDims = c.dims;
        parentDims[0] *= 2;
        Array<float> parent = cuda::emptyArray<float>(parentDims);
        std::vector<ql_seq> index = {seq(0, static_cast<double>(parentDims[0] - 1), 2), span(),
                                     span(), span()};
        Array<float> view = cuda::subArray(parent, index, false);
        cudahost::clearLaunchLog();
        cuda::copyArray(view);
    }
    const std::vector<cudahost::LaunchRecord> log = launches();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(cudaSuccess, log[0].status);
    EXPECT_EQ(c.grid.x, log[0].grid.x);
    EXPECT_EQ(c.grid.y, log[0].grid.y);
    EXPECT_EQ(1u, log[0].grid.z);
    EXPECT_EQ(c.block.x, log[0].block.x);
    EXPECT_EQ(c.block.y, log[0].block.y);
    EXPECT_EQ(1u, log[0].block.z);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyGeometry,
    ::testing::Values(
        // memcopy: 32 x 8 blocks, 256 x 1 for one dimension; dims 2 and 3
        // multiply the block counts.
        GeometryCase{"MemcopyVector", d4(1000), false, dim3(4, 1), dim3(256, 1)},
        GeometryCase{"MemcopyMatrix", d4(70, 20), false, dim3(3, 3), dim3(32, 8)},
        GeometryCase{"MemcopyVolume", d4(33, 9, 3, 2), false, dim3(6, 4), dim3(32, 8)},
        // copy: 32 x 8 blocks, one block column per 256 elements of dim 0,
        // one block row per 8 rows (per row with one dimension).
        GeometryCase{"CopyVector", d4(600), true, dim3(3, 1), dim3(32, 8)},
        GeometryCase{"CopyMatrix", d4(300, 17), true, dim3(2, 3), dim3(32, 8)},
        GeometryCase{"CopyVolume", d4(10, 9, 4, 3), true, dim3(4, 6), dim3(32, 8)}),
    [](const ::testing::TestParamInfo<GeometryCase> &info) {
        return std::string(info.param.name);
    });

TEST_F(CopyTest, EmptyArraysLaunchNothing) {
    Array<float> empty = cuda::emptyArray<float>(d4(0, 4));
    Array<float> parent = cuda::emptyArray<float>(d4(6, 4));
    Array<float> emptyView(parent, d4(3, 0, 1, 1), 0, d4(2, 6, 24, 24));
    cudahost::clearLaunchLog();

    EXPECT_EQ(d4(0, 4, 1, 1), cuda::copyArray(empty).dims());
    EXPECT_EQ(0, cuda::copyArray(emptyView).elements());
    EXPECT_EQ(0, (cuda::padArray<float, int>(empty, d4(0, 2), 1, 1.0).elements()));
    cuda::scaleArrayInPlace(emptyView, 3.0);
    Array<double> target = cuda::emptyArray<double>(d4(0, 4));
    cuda::copyArray<float, double>(target, empty);
    std::vector<float> none;
    cuda::copyData(none.data(), emptyView);
    EXPECT_TRUE(launches().empty());
}

// An injected launch failure is thrown by the launcher with the code of the
// runtime's status. (Statuses that are not sticky, so the runtime stays
// usable for the tests that follow.)
struct FailureCase {
    const char *name;
    cudaError_t status;
    int code;
};

class CopyLaunchFailure : public CudaArrayTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CopyLaunchFailure, BecomesTheStatusCode) {
    const FailureCase &c = GetParam();
    Array<float> parent = cuda::emptyArray<float>(d4(8, 8));
    Array<float> view = cuda::subArray(parent, {seq(0, 7, 2), span()}, false);

    cudahost::failNext(cudahost::Fault::Launch, c.status);
    EXPECT_EQ(c.code, errorCodeOf([&] { cuda::copyArray(view); })) << "memcopy";
    cudaGetLastError();

    cudahost::failNext(cudahost::Fault::Launch, c.status);
    EXPECT_EQ(c.code, errorCodeOf([&] { cuda::scaleArrayInPlace(view, 2.0); })) << "copy";
    cudaGetLastError();

    // The runtime is usable again afterwards.
    EXPECT_EQ(0, errorCodeOf([&] { cuda::copyArray(view); }));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, CopyLaunchFailure,
    ::testing::Values(FailureCase{"OutOfResources", cudaErrorLaunchOutOfResources, QL_ERR_INTERNAL},
                      FailureCase{"OutOfMemory", cudaErrorMemoryAllocation, QL_ERR_OUT_OF_MEMORY},
                      FailureCase{"DevicesUnavailable", cudaErrorDevicesUnavailable,
                                  QL_ERR_DRIVER_UNAVAILABLE}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

// In synchronous mode the launcher waits for the stream, so a failure that
// the stream reports is thrown by the launcher itself.
TEST_F(CopyTest, SynchronousModeThrowsWhatTheStreamReports) {
    setenv("QL_SYNCHRONOUS_CALLS", "1", 1);
    cuda::testing::resetEnvironmentSwitches();
    Array<float> arr = cuda::emptyArray<float>(d4(4, 4));
    // The launch itself goes through; the wait after it fails.
    cudahost::failNext(cudahost::Fault::Call, cudaErrorInvalidValue, 1);
    const int code = errorCodeOf([&] { cuda::scaleArrayInPlace(arr, 2.0); });
    unsetenv("QL_SYNCHRONOUS_CALLS");
    cuda::testing::resetEnvironmentSwitches();
    EXPECT_EQ(QL_ERR_INTERNAL, code);
    ASSERT_FALSE(launches().empty());
    EXPECT_EQ(cudaSuccess, launches().back().status);
}

TEST_F(CopyTest, FailedTransfersAreThrown) {
    Array<int> in = cuda::emptyArray<int>(d4(16));
    Array<int> out = cuda::emptyArray<int>(d4(16));
    cudahost::failNext(cudahost::Fault::Call, cudaErrorInvalidValue);
    EXPECT_EQ(QL_ERR_INTERNAL, errorCodeOf([&] { cuda::copyArray<int, int>(out, in); }));
    std::vector<int> host(16);
    cudahost::failNext(cudahost::Fault::Call, cudaErrorDevicesUnavailable);
    EXPECT_EQ(QL_ERR_DRIVER_UNAVAILABLE, errorCodeOf([&] { cuda::copyData(host.data(), in); }));
}

// A 1 x N row has more block rows than a grid has in y: the copies still
// cover every element.
TEST_F(CopyTest, LongRowViewIsCopiedWhole) {
    const dim_t n = 600000;
    const std::vector<float> values = sequence<float>(static_cast<size_t>(2 * n));
    Array<float> parent = cuda::arrayFromHostData<float>(d4(2, n), values.data());
    Array<float> row = cuda::subArray(parent, {seq(1, 1), span()}, false);
    ASSERT_EQ(d4(1, n, 1, 1), row.dims());
    std::vector<float> expected(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; i++)
        expected[static_cast<size_t>(i)] = values[static_cast<size_t>(2 * i + 1)];

    cudahost::clearLaunchLog();
    Array<float> packed = cuda::copyArray(row);
    ASSERT_EQ(1u, launches().size());
    EXPECT_LE(launches()[0].grid.y, 65535u);
    EXPECT_TRUE(sameValues(expected, hostValues(packed)));

    // The converting kernel, into the other row of the parent.
    Array<float> other = cuda::subArray(parent, {seq(0, 0), span()}, false);
    cuda::copyArray<float, float>(other, packed);
    EXPECT_TRUE(sameValues(expected, hostValues(other)));
}

}  // namespace

#endif
