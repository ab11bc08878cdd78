// The launcher: refused configurations through the error slot, the launch
// log, injected launch failures, sticky faults and deadlocked barriers.
#include <cstring>

#include "launch.hpp"
#include "standin.hpp"

namespace {

__global__ void fill(int *out, int value) {
    unsigned i = (blockIdx.z * gridDim.y + blockIdx.y) * gridDim.x + blockIdx.x;
    if (threadIdx.x == 0 && threadIdx.y == 0 && threadIdx.z == 0 && i < 4) out[i] = value;
}

struct RefusedCase {
    const char *what;
    dim3 grid, block;
    size_t shared;
    cudaError_t status;
};

class RefusedLaunch : public StandIn, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLaunch, ReportedThroughPeekAndGet) {
    const RefusedCase c = GetParam();
    DeviceBuffer<int> out(std::vector<int>(4, 0));
    QL_CUDA_LAUNCH(fill, c.grid, c.block, c.shared, nullptr, out.get(), 7);
    // Peeking leaves the status in place, also across successful calls.
    EXPECT_EQ(cudaPeekAtLastError(), c.status);
    int device = -1;
    EXPECT_EQ(cudaGetDevice(&device), cudaSuccess);
    EXPECT_EQ(cudaPeekAtLastError(), c.status);
    // Reading clears it: the refusal is not sticky.
    EXPECT_EQ(cudaGetLastError(), c.status);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
    EXPECT_EQ(out.read(), std::vector<int>(4, 0)) << "the refused kernel must not run";
    // The device stays usable.
    QL_CUDA_LAUNCH(fill, 1, 1, 0, nullptr, out.get(), 3);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(out.read()[0], 3);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, RefusedLaunch,
    ::testing::Values(
        RefusedCase{"threads1025", dim3(1), dim3(1025), 0, cudaErrorInvalidConfiguration},
        RefusedCase{"threads32x33", dim3(1), dim3(32, 33), 0, cudaErrorInvalidConfiguration},
        RefusedCase{"blockZ65", dim3(1), dim3(1, 1, 65), 0, cudaErrorInvalidConfiguration},
        RefusedCase{"gridY65536", dim3(1, 65536), dim3(32), 0, cudaErrorInvalidConfiguration},
        RefusedCase{"gridZ65536", dim3(1, 1, 65536), dim3(32), 0, cudaErrorInvalidConfiguration},
        RefusedCase{"gridX0", dim3(0), dim3(32), 0, cudaErrorInvalidConfiguration},
        RefusedCase{"blockY0", dim3(1), dim3(32, 0), 0, cudaErrorInvalidConfiguration},
        RefusedCase{"shared48KiBPlus1", dim3(1), dim3(32), 48 * 1024 + 1, cudaErrorInvalidValue}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.what); });

TEST_F(StandIn, LargestAcceptedConfigurationsRun) {
    DeviceBuffer<int> out(std::vector<int>(4, 0));
    QL_CUDA_LAUNCH(fill, dim3(2, 65535, 1), dim3(1), 48 * 1024, nullptr, out.get(), 5);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(out.read(), std::vector<int>({5, 5, 5, 5}));
    QL_CUDA_LAUNCH(fill, dim3(1), dim3(16, 16, 4), 0, nullptr, out.get(), 6);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(out.read()[0], 6);
}

template <typename T, int N>
__global__ void tagged(T *out) {
    if (threadIdx.x == 0) out[blockIdx.x] = T(N);
}

TEST_F(StandIn, LaunchLogRecordsKernelAndGeometry) {
    DeviceBuffer<int> out(8);
    cudahost::clearLaunchLog();
    QL_CUDA_LAUNCH((tagged<int, 4>), dim3(3, 2), dim3(64, 2), 0, nullptr, out.get());
    QL_CUDA_LAUNCH((tagged<int, 4>), dim3(1), dim3(2000), 0, nullptr, out.get());
    cudaGetLastError();

    std::vector<cudahost::LaunchRecord> log = cudahost::launchLog();
    ASSERT_EQ(log.size(), 2u);
    const cudahost::LaunchRecord &ran = log[0];
    EXPECT_NE(ran.kernel.find("tagged<int, 4>"), std::string::npos) << ran.kernel;
    EXPECT_EQ(ran.grid.x, 3u);
    EXPECT_EQ(ran.grid.y, 2u);
    EXPECT_EQ(ran.block.x, 64u);
    EXPECT_EQ(ran.block.y, 2u);
    EXPECT_EQ(ran.status, cudaSuccess);
    EXPECT_NE(ran.text().find("grid (3, 2, 1) block (64, 2, 1)"), std::string::npos) << ran.text();
    EXPECT_EQ(log[1].status, cudaErrorInvalidConfiguration);
    EXPECT_NE(log[1].text().find("refused"), std::string::npos);
    EXPECT_EQ(cudahost::lastLaunch()->block.x, 2000u);

    cudahost::clearLaunchLog();
    EXPECT_TRUE(cudahost::launchLog().empty());
    EXPECT_EQ(cudahost::lastLaunch(), nullptr);
}

TEST_F(StandIn, InjectedLaunchFailureSkipsTheKernel) {
    DeviceBuffer<int> out(std::vector<int>(4, 0));
    cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchOutOfResources, 1);
    QL_CUDA_LAUNCH(fill, 1, 1, 0, nullptr, out.get(), 1);  // skipped fault: runs
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
    QL_CUDA_LAUNCH(fill, 1, 1, 0, nullptr, out.get(), 2);  // fails
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchOutOfResources);
    EXPECT_EQ(out.read()[0], 1);
    QL_CUDA_LAUNCH(fill, 1, 1, 0, nullptr, out.get(), 3);  // the fault was used up
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(out.read()[0], 3);
}

TEST_F(StandIn, KernelFaultIsStickyUntilReset) {
    int *p = nullptr;
    ASSERT_EQ(cudaMalloc(&p, 16), cudaSuccess);
    cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchFailure);
    QL_CUDA_LAUNCH(fill, 1, 1, 0, nullptr, p, 1);
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure) << "reading must not clear a fault";
    EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorLaunchFailure);
    int *q = nullptr;
    EXPECT_EQ(cudaMalloc(&q, 16), cudaErrorLaunchFailure);
    EXPECT_EQ(cudaDeviceReset(), cudaSuccess);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&q, 16), cudaSuccess);
    EXPECT_EQ(cudaFree(q), cudaSuccess);
}

#if defined(CUDAHOST_STANDIN)
// Lane 0 waits at the block barrier while its warp waits for it at a warp
// barrier: undefined on a device, reported as a failed kernel here.
__global__ void mismatchedBarriers() {
    if (threadIdx.x == 0)
        __syncthreads();
    else
        __syncwarp();
}

TEST_F(StandIn, MismatchedBarriersFailTheLaunch) {
    QL_CUDA_LAUNCH(mismatchedBarriers, 1, 32, 0, nullptr);
    EXPECT_EQ(cudaGetLastError(), cudaErrorLaunchFailure);
}

__global__ void trapping(int *out) {
    if (threadIdx.x == 5) __trap();
    __syncthreads();
    out[threadIdx.x] = 1;
}

TEST_F(StandIn, TrapFailsTheLaunch) {
    DeviceBuffer<int> out(64);
    QL_CUDA_LAUNCH(trapping, 1, 64, 0, nullptr, out.get());
    EXPECT_EQ(cudaPeekAtLastError(), cudaErrorLaunchFailure);
}
#endif

}  // namespace
