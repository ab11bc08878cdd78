// The launch helper of the CUDA backend: what every launcher of a
// precompiled kernel repeats, written once.
//
//     const LaunchGeometry geometry = blocksOver(dim3(16, 16), blocksX, blocksY, blocksZ);
//     QL_CUDA_RUN(myKernel<T>, geometry, out, in, geometry.grid);
//
// QL_CUDA_RUN launches nothing for a geometry without blocks (an empty grid
// is an invalid configuration on a device), launches through QL_CUDA_LAUNCH
// on the active device's stream, and checks the launch: in synchronous mode
// the status of the whole stream, otherwise the launch's own status. A
// failure becomes a QlError of the launcher by the CUDA status rule.
//
// Grid y and z hold at most 65535 blocks on a device. blocksOver folds the
// blocks beyond that into grid x; a kernel launched with such a geometry
// takes its BlockGrid as an argument and asks foldedBlock() for the block it
// stands for (padding blocks of a folded grid get inside == false).
#pragma once

#include <device_manager.hpp>
#include <core/err_common.hpp>
#include <launch.hpp>
#include <launch_check.hpp>

#include <ql/defines.h>

#include <cstddef>

namespace cuda {
namespace kernel {

// The most blocks a grid holds along y and z, and along x.
constexpr unsigned kMaxGridYZ = 65535;
constexpr dim_t kMaxGridX = 2147483647;

// The block counts of the grid as the kernel sees it, and how many copies of
// grid y were folded into grid x.
struct BlockGrid {
    unsigned x;
    unsigned y;
    unsigned z;
    unsigned foldY;
};

// Where a launch runs: the device grid and block, the dynamic shared memory,
// and the logical grid for foldedBlock.
struct LaunchGeometry {
    dim3 blocks;
    dim3 threads;
    size_t sharedBytes;
    BlockGrid grid;

    bool empty() const { return blocks.x == 0 || blocks.y == 0 || blocks.z == 0; }
};

// The logical block of the running block, and whether it lies in the grid.
struct BlockIndex {
    unsigned x;
    unsigned y;
    unsigned z;
    bool inside;
};

// a / b rounded up for b > 0, without forming a + b - 1 for a positive a:
// an empty array's other extents may be as large as dim_t holds.
inline dim_t divUp(dim_t a, dim_t b) {
    if (a <= 0) return (a + b - 1) / b;
    return a / b + (a % b != 0 ? 1 : 0);
}

// A geometry of blocksX x blocksY x blocksZ blocks of threads, with y and z
// over 65535 folded into x. Throws QlError 203 (QL_ERR_INVALID_SIZE) when even the
// folded grid does not fit.
inline LaunchGeometry blocksOver(dim3 threads, dim_t blocksX, dim_t blocksY = 1, dim_t blocksZ = 1,
                                 size_t sharedBytes = 0) {
    LaunchGeometry g{dim3(0, 0, 0), threads, sharedBytes, BlockGrid{0, 0, 0, 1}};
    if (blocksX <= 0 || blocksY <= 0 || blocksZ <= 0) return g;
    const dim_t foldY = divUp(blocksY, kMaxGridYZ);
    const dim_t foldZ = divUp(blocksZ, kMaxGridYZ);
    if (blocksX > kMaxGridX / foldY / foldZ || blocksY > kMaxGridX || blocksZ > kMaxGridX) {
        QL_ERROR("Launch grid too large", QL_ERR_INVALID_SIZE);
    }
    g.blocks = dim3(static_cast<unsigned>(blocksX * foldY * foldZ),
                    static_cast<unsigned>(divUp(blocksY, foldY)),
                    static_cast<unsigned>(divUp(blocksZ, foldZ)));
    g.grid = BlockGrid{static_cast<unsigned>(blocksX), static_cast<unsigned>(blocksY),
                       static_cast<unsigned>(blocksZ), static_cast<unsigned>(foldY)};
    return g;
}

// A geometry of exactly these blocks, for kernels that cover what lies beyond
// the device limits themselves (by looping over grid y, say).
inline LaunchGeometry exactGrid(dim3 blocks, dim3 threads, size_t sharedBytes = 0) {
    return LaunchGeometry{blocks, threads, sharedBytes, BlockGrid{blocks.x, blocks.y, blocks.z, 1}};
}

// The block of grid that the running block stands for.
__device__ __forceinline__ BlockIndex foldedBlock(const BlockGrid &grid) {
    const unsigned copy = blockIdx.x / grid.x;
    BlockIndex b;
    b.x = blockIdx.x - copy * grid.x;
    b.y = (copy % grid.foldY) * gridDim.y + blockIdx.y;
    b.z = (copy / grid.foldY) * gridDim.z + blockIdx.z;
    b.inside = b.y < grid.y && b.z < grid.z;
    return b;
}

}  // namespace kernel
}  // namespace cuda

// Launches kernel over geometry on the active device's stream with the
// kernel's arguments, unless the geometry has no blocks, and checks the
// launch (see the top of this file). The error names the calling launcher.
#define QL_CUDA_RUN(KERNEL, GEOMETRY, ...)                                              \
    do {                                                                                \
        const cuda::kernel::LaunchGeometry &ql_geometry_ = (GEOMETRY);                  \
        if (!ql_geometry_.empty()) {                                                    \
            QL_CUDA_LAUNCH(KERNEL, ql_geometry_.blocks, ql_geometry_.threads,           \
                           ql_geometry_.sharedBytes,                                    \
                           cuda::deviceStream(cuda::activeDeviceIndex()), __VA_ARGS__); \
            QL_CHECK_LAUNCH();                                                          \
        }                                                                               \
    } while (0)
