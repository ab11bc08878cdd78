// The CUDA launch helper: grid folding for y and z beyond the device limit,
// the block recovered from a folded grid, and the empty-work guard. They run
// on the host stand-in, whose launch log they read.
#if __has_include(<cudahost/control.hpp>)
#include <cudahost/control.hpp>

#include <kernel/launch.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace {

using cuda::kernel::BlockGrid;
using cuda::kernel::BlockIndex;
using cuda::kernel::LaunchGeometry;

struct FoldCase {
    const char *name;
    dim_t x, y, z;
    dim3 blocks;  // expected device grid
};

class GridFolding : public ::testing::TestWithParam<FoldCase> {};

TEST_P(GridFolding, KeepsYAndZWithinTheDeviceLimit) {
    const FoldCase &c = GetParam();
    // The three counts are blocks, not threads: Small asks for 3 x 4 x 5 and gets that grid back,
    // undivided by the 32 x 8 local size.
    const LaunchGeometry g = cuda::kernel::blocksOver(dim3(32, 8, 1), c.x, c.y, c.z);
    EXPECT_EQ(c.blocks.x, g.blocks.x);
    EXPECT_EQ(c.blocks.y, g.blocks.y);
    EXPECT_EQ(c.blocks.z, g.blocks.z);
    EXPECT_LE(g.blocks.y, 65535u);
    EXPECT_LE(g.blocks.z, 65535u);
    EXPECT_FALSE(g.empty());
    // The logical grid is kept unfolded beside the device grid, because the kernel needs the
    // original extents to map a device block back.
    EXPECT_EQ(static_cast<unsigned>(c.x), g.grid.x);
    EXPECT_EQ(static_cast<unsigned>(c.y), g.grid.y);
    EXPECT_EQ(static_cast<unsigned>(c.z), g.grid.z);
}

// Each expected grid halves y or z, rounding up, and doubles x per halving until both fit.
// YFourFolds goes 200000, 100000, 50000 while x goes 1, 2, 4; ZOver rounds 70001 up to 35001.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridFolding,
    ::testing::Values(FoldCase{"Small", 3, 4, 5, dim3(3, 4, 5)},
                      FoldCase{"YAtTheLimit", 2, 65535, 1, dim3(2, 65535, 1)},
                      FoldCase{"YOneOver", 2, 65536, 1, dim3(4, 32768, 1)},
                      FoldCase{"YFourFolds", 1, 200000, 1, dim3(4, 50000, 1)},
                      FoldCase{"ZOver", 5, 1, 70001, dim3(10, 1, 35001)},
                      FoldCase{"BothOver", 1, 70000, 70000, dim3(4, 35000, 35000)}),
    [](const ::testing::TestParamInfo<FoldCase> &info) { return std::string(info.param.name); });

TEST(GridFolding, AnyZeroExtentGivesAnEmptyGeometry) {
    EXPECT_TRUE(cuda::kernel::blocksOver(dim3(16, 16, 1), 0, 1, 1).empty());
    EXPECT_TRUE(cuda::kernel::blocksOver(dim3(16, 16, 1), 4, 0, 1).empty());
    EXPECT_TRUE(cuda::kernel::blocksOver(dim3(16, 16, 1), 4, 4, 0).empty());
}

TEST(GridFolding, AGridBeyondEveryFoldIsRefused) {
    // x is already the largest signed 32-bit value, and y is one over its limit, so the fold would
    // have to double x to 4294967294.
    EXPECT_THROW(cuda::kernel::blocksOver(dim3(1, 1, 1), 2147483647, 65536, 1), common::QlError);
}

// Counts, per logical block, how many device blocks stood for it.
__global__ void countBlocks(int *hits, BlockGrid grid) {
    // Rounding up can leave device blocks with no logical block: 70001 folded once gives 2 x 35001
    // = 70002 places, one of them spare. Those have inside false and must not write.
    const BlockIndex b = cuda::kernel::foldedBlock(grid);
    // The launches here use two threads per block, so one of them counts for the block; otherwise
    // each hit would show as 2.
    if (!b.inside || threadIdx.x != 0) return;
    // The index is widened to size_t before the multiplications. The add is atomic so that two
    // device blocks landing on one logical block would both show.
    atomicAdd(hits + (static_cast<size_t>(b.z) * grid.y + b.y) * grid.x + b.x, 1);
}

void launchCount(int *hits, const LaunchGeometry &geometry) {
    QL_CUDA_RUN(countBlocks, geometry, hits, geometry.grid);
}

TEST(FoldedBlock, EveryLogicalBlockRunsExactlyOnce) {
    struct Case {
        dim_t x, y, z;
    };
    // The first case folds y, the second folds z, and the third fits without folding.
    for (const Case c : {Case{3, 70000, 1}, Case{1, 2, 66000}, Case{2, 5, 3}}) {
        SCOPED_TRACE(testing::Message() << c.x << " x " << c.y << " x " << c.z);
        const size_t n = static_cast<size_t>(c.x * c.y * c.z);
        int *hits = nullptr;
        ASSERT_EQ(cudaSuccess, cudaMalloc(&hits, n * sizeof(int)));
        ASSERT_EQ(cudaSuccess, cudaMemset(hits, 0, n * sizeof(int)));
        cudahost::clearLaunchLog();
        launchCount(hits, cuda::kernel::blocksOver(dim3(2, 1, 1), c.x, c.y, c.z));
        std::vector<int> host(n);
        ASSERT_EQ(cudaSuccess,
                  cudaMemcpy(host.data(), hits, n * sizeof(int), cudaMemcpyDeviceToHost));
        cudaFree(hits);
        // A 0 would be a logical block that was skipped, a 2 one that ran twice.
        EXPECT_EQ(std::vector<int>(n, 1), host);
        ASSERT_EQ(1u, cudahost::launchLog().size());
        EXPECT_EQ(cudaSuccess, cudahost::launchLog().back().status);
    }
}

TEST(FoldedBlock, NoWorkLaunchesNothing) {
    cudahost::clearLaunchLog();
    // The zero y makes the geometry empty, so the null pointer never reaches a kernel.
    launchCount(nullptr, cuda::kernel::blocksOver(dim3(2, 1, 1), 4, 0, 1));
    EXPECT_TRUE(cudahost::launchLog().empty());
}

TEST(FoldedBlock, ARefusedLaunchIsThrownByTheLauncher) {
    cudahost::failNext(cudahost::Fault::Launch, cudaErrorLaunchOutOfResources);
    EXPECT_THROW(launchCount(nullptr, cuda::kernel::blocksOver(dim3(2, 1, 1), 1)), common::QlError);
    cudahost::clearFaults();
    // Reading the runtime's last error also resets it, so the refused launch does not show up in a
    // later test.
    cudaGetLastError();
}

}  // namespace
#endif
