// The geometry of the kernels that walk a batch of matrices (dimensions 2
// and 3) block by block: blocksPerMatX x blocksPerMatY blocks per matrix, the
// matrices side by side along the logical grid's x (dimension 2) and y
// (dimension 3), launched through the launch helper (which folds a tall grid).
#pragma once

#include <kernel/launch.hpp>
#include <plans/shape_rules.hpp>

#include <ql/defines.h>

namespace cuda {
namespace kernel {

inline LaunchGeometry batchGeometry(const common::BatchLayout &l, dim3 threads) {
    return blocksOver(threads, l.groupsX, l.groupsY);
}

// The block's matrix (z, w), the first element it covers within the matrix
// (x, y) and the steps (incx, incy) of all the matrix's threads; inside is
// false for the padding blocks of a folded grid.
struct BatchBlock {
    dim_t z, w, x, y, incx, incy;
    bool inside;
};

__device__ __forceinline__ BatchBlock batchBlock(const BlockGrid &grid, int blocksPerMatX,
                                                 int blocksPerMatY) {
    const BlockIndex g = foldedBlock(grid);
    const unsigned z = g.x / static_cast<unsigned>(blocksPerMatX);
    const unsigned w = g.y / static_cast<unsigned>(blocksPerMatY);
    BatchBlock b;
    b.inside = g.inside;
    b.z = z;
    b.w = w;
    b.x = static_cast<dim_t>(g.x - z * blocksPerMatX) * blockDim.x + threadIdx.x;
    b.y = static_cast<dim_t>(g.y - w * blocksPerMatY) * blockDim.y + threadIdx.y;
    b.incx = static_cast<dim_t>(blocksPerMatX) * blockDim.x;
    b.incy = static_cast<dim_t>(blocksPerMatY) * blockDim.y;
    return b;
}

}  // namespace kernel
}  // namespace cuda
