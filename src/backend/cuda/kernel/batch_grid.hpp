// The grid of the kernels that walk a batch of matrices (dimensions 2 and 3)
// block by block: blocksPerMatX x blocksPerMatY blocks per matrix, the
// matrices side by side along x (dimension 2) and y (dimension 3). Rows of
// blocks beyond the device's grid height fold into z, so every batch fits.
#pragma once

#include <shape_rules.hpp>

#include <ql/defines.h>

#include <cuda_runtime.h>

#include <algorithm>

namespace cuda {
namespace kernel {

constexpr dim_t kMaxGridY = 65535;

inline dim3 batchGrid(const common::BatchLayout &l) {
    const dim_t y = std::min<dim_t>(l.groupsY, kMaxGridY);
    const dim_t z = (l.groupsY + y - 1) / std::max<dim_t>(y, 1);
    return dim3(static_cast<unsigned>(l.groupsX), static_cast<unsigned>(y),
                static_cast<unsigned>(z));
}

// The block's matrix (z, w), the first element it covers within the matrix
// (x, y) and the steps (incx, incy) over the matrix of all its blocks.
struct BatchBlock {
    dim_t z, w, x, y, incx, incy;
};

__device__ __forceinline__ BatchBlock batchBlock(int blocksPerMatX, int blocksPerMatY) {
    const unsigned gx = blockIdx.x;
    const unsigned gy = blockIdx.y + blockIdx.z * gridDim.y;
    const unsigned z  = gx / static_cast<unsigned>(blocksPerMatX);
    const unsigned w  = gy / static_cast<unsigned>(blocksPerMatY);
    BatchBlock b;
    b.z    = z;
    b.w    = w;
    b.x    = static_cast<dim_t>(gx - z * blocksPerMatX) * blockDim.x + threadIdx.x;
    b.y    = static_cast<dim_t>(gy - w * blocksPerMatY) * blockDim.y + threadIdx.y;
    b.incx = static_cast<dim_t>(blocksPerMatX) * blockDim.x;
    b.incy = static_cast<dim_t>(blocksPerMatY) * blockDim.y;
    return b;
}

}  // namespace kernel
}  // namespace cuda
