// The launch geometry of the gather, assignment and lookup kernels: tiles of
// 32 x 8 threads over dimensions 0 and 1, repeated over dimensions 2 and 3
// by folding them into the grid's x and y.
#pragma once

#include <cuda_runtime.h>

#include <ql/defines.h>

namespace cuda {
namespace kernel {

constexpr unsigned kTileX = 32;
constexpr unsigned kTileY = 8;

struct TileGrid {
    dim3 blocks;
    dim3 threads;
    int nBBS0;  // blocks along dimension 0 per (2, 3) slice
    int nBBS1;  // blocks along dimension 1 per (2, 3) slice
};

inline TileGrid tileGrid(const dim_t *dims) {
    TileGrid t;
    t.nBBS0 = static_cast<int>((dims[0] + kTileX - 1) / kTileX);
    t.nBBS1 = static_cast<int>((dims[1] + kTileY - 1) / kTileY);
    t.blocks = dim3(static_cast<unsigned>(t.nBBS0 * dims[2]),
                    static_cast<unsigned>(t.nBBS1 * dims[3]), 1);
    t.threads = dim3(kTileX, kTileY, 1);
    return t;
}

inline bool noElements(const dim_t *dims) { return dims[0] * dims[1] * dims[2] * dims[3] == 0; }

// The coordinates g of this thread over dims; false for a thread beyond them.
__device__ __forceinline__ bool tileCoordinates(const dim_t *dims, int nBBS0, int nBBS1,
                                                dim_t g[4]) {
    const unsigned gz = blockIdx.x / nBBS0;
    const unsigned gw = blockIdx.y / nBBS1;
    g[0] = static_cast<dim_t>(blockDim.x) * (blockIdx.x - gz * nBBS0) + threadIdx.x;
    g[1] = static_cast<dim_t>(blockDim.y) * (blockIdx.y - gw * nBBS1) + threadIdx.y;
    g[2] = gz;
    g[3] = gw;
    return g[0] < dims[0] && g[1] < dims[1] && g[2] < dims[2] && g[3] < dims[3];
}

}  // namespace kernel
}  // namespace cuda
