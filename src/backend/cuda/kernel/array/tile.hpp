// The launch geometry of the gather, assignment and lookup kernels: tiles of
// 32 x 8 threads over dimensions 0 and 1, repeated over dimensions 2 and 3
// by multiplying them into the block counts of grid x and y (grid y beyond
// the device limit is folded by the launch helper).
#pragma once

#include <kernel/launch.hpp>

#include <ql/defines.h>

namespace cuda {
namespace kernel {

constexpr unsigned kTileX = 32;
constexpr unsigned kTileY = 8;

struct TileGeometry {
    LaunchGeometry launch;
    int nBBS0;  // blocks along dimension 0 per (2, 3) slice
    int nBBS1;  // blocks along dimension 1 per (2, 3) slice
};

// One thread per element of dims; no blocks when dims has no elements.
inline TileGeometry tileGeometry(const dim_t *dims) {
    TileGeometry t;
    t.nBBS0 = static_cast<int>(divUp(dims[0], kTileX));
    t.nBBS1 = static_cast<int>(divUp(dims[1], kTileY));
    t.launch = blocksOver(dim3(kTileX, kTileY, 1), t.nBBS0 * dims[2], t.nBBS1 * dims[3]);
    return t;
}

// The coordinates g of this thread over dims; false for a thread beyond them.
__device__ __forceinline__ bool tileCoordinates(const dim_t *dims, const BlockGrid &grid, int nBBS0,
                                                int nBBS1, dim_t g[4]) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return false;
    const unsigned gz = block.x / nBBS0;
    const unsigned gw = block.y / nBBS1;
    g[0] = static_cast<dim_t>(blockDim.x) * (block.x - gz * nBBS0) + threadIdx.x;
    g[1] = static_cast<dim_t>(blockDim.y) * (block.y - gw * nBBS1) + threadIdx.y;
    g[2] = gz;
    g[3] = gw;
    return g[0] < dims[0] && g[1] < dims[1] && g[2] < dims[2] && g[3] < dims[3];
}

}  // namespace kernel
}  // namespace cuda
