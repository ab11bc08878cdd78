// The in-place transpose kernel: square matrices, a tile swapped with its
// mirror through shared memory.
#include <array/transpose.hpp>
#include <tables/instances.hpp>

#include <kernel/array/batch_grid.hpp>
#include <kernel/array/copy_walk.hpp>
#include <launch.hpp>
#include <plans/shape_rules.hpp>
#include <array/shape_types.hpp>

namespace cuda {
namespace kernel {

constexpr int kIpTileDim = 32;
constexpr int kIpTileRows = 8;

// One block per tile pair above the diagonal (or per diagonal tile): both
// tiles are read into shared memory before either is written, so the swap
// needs no order between blocks. Blocks below the diagonal leave at once.
template <typename T, bool conjugate, bool is32multiple>
__global__ void transpose_inplace_kernel(Param<T> in, int blocksPerMatX, int blocksPerMatY,
                                         BlockGrid grid) {
    QL_CUDA_SHARED(T, shrdMem_s, [kIpTileDim][kIpTileDim + 1]);
    QL_CUDA_SHARED(T, shrdMem_d, [kIpTileDim][kIpTileDim + 1]);
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;  // a whole padding block of a folded grid
    const unsigned gx = block.x;
    const unsigned gy = block.y;
    const unsigned k = gx / static_cast<unsigned>(blocksPerMatX);
    const unsigned l = gy / static_cast<unsigned>(blocksPerMatY);
    const dim_t bx = gx - k * blocksPerMatX;
    const dim_t by = gy - l * blocksPerMatY;
    if (by < bx) return;
    const dim_t x0 = bx * kIpTileDim;
    const dim_t y0 = by * kIpTileDim;
    const int tx = threadIdx.x;
    const int ty = threadIdx.y;

    T *base = in.pointer + k * in.strides[2] + l * in.strides[3];
    const auto inside = [&](dim_t i, dim_t j) {
        return is32multiple || (i < in.dims[0] && j < in.dims[1]);
    };
    const auto at = [&](dim_t i, dim_t j) -> T & {
        return base[j * in.strides[1] + i * in.strides[0]];
    };

    if (by > bx) {
        for (int r = 0; r < kIpTileDim; r += kIpTileRows) {
            if (inside(x0 + tx, y0 + ty + r)) shrdMem_s[ty + r][tx] = at(x0 + tx, y0 + ty + r);
            if (inside(y0 + tx, x0 + ty + r)) shrdMem_d[ty + r][tx] = at(y0 + tx, x0 + ty + r);
        }
        __syncthreads();
        for (int r = 0; r < kIpTileDim; r += kIpTileRows) {
            if (inside(y0 + tx, x0 + ty + r))
                at(y0 + tx, x0 + ty + r) = transposed<T, conjugate>(shrdMem_s[tx][ty + r]);
            if (inside(x0 + tx, y0 + ty + r))
                at(x0 + tx, y0 + ty + r) = transposed<T, conjugate>(shrdMem_d[tx][ty + r]);
        }
    } else {
        for (int r = 0; r < kIpTileDim; r += kIpTileRows) {
            if (inside(x0 + tx, x0 + ty + r)) shrdMem_s[ty + r][tx] = at(x0 + tx, x0 + ty + r);
        }
        __syncthreads();
        for (int r = 0; r < kIpTileDim; r += kIpTileRows) {
            if (inside(x0 + tx, x0 + ty + r))
                at(x0 + tx, x0 + ty + r) = transposed<T, conjugate>(shrdMem_s[tx][ty + r]);
        }
    }
}

template <typename T, bool conjugate>
void transposeInPlaceWith(Param<T> in) {
    const common::BatchLayout l = common::batchLayout(in.dims, kIpTileDim, kIpTileDim);
    const LaunchGeometry g = batchGeometry(l, dim3(kIpTileDim, kIpTileRows, 1));
    if (in.dims[0] % kIpTileDim == 0 && in.dims[1] % kIpTileDim == 0) {
        QL_CUDA_RUN((transpose_inplace_kernel<T, conjugate, true>), g, in, l.blocksPerMatX,
                    l.blocksPerMatY, g.grid);
    } else {
        QL_CUDA_RUN((transpose_inplace_kernel<T, conjugate, false>), g, in, l.blocksPerMatX,
                    l.blocksPerMatY, g.grid);
    }
}

template <typename T>
void transpose_inplace(Param<T> in, const bool conjugate) {
    if (conjugate)
        transposeInPlaceWith<T, true>(in);
    else
        transposeInPlaceWith<T, false>(in);
}

QL_INSTANCES(transpose_inplace, QL_SHAPE_TYPES)

}  // namespace kernel
}  // namespace cuda
