// The out-of-place transpose kernel: 32 x 32 tiles through shared memory.
#include <array/transpose.hpp>
#include <tables/instances.hpp>

#include <kernel/array/batch_grid.hpp>
#include <kernel/array/copy_walk.hpp>
#include <launch.hpp>
#include <plans/shape_rules.hpp>
#include <array/shape_types.hpp>

namespace cuda {
namespace kernel {

constexpr int kTileDim = 32;
constexpr int kTileRows = 8;

// One block per 32 x 32 tile of one input matrix: its threads read the tile
// along input dimension 0 and write it along output dimension 0. A row of
// the shared tile is one element wider than the tile so that reading a column
// touches 32 different banks. is32multiple: both extents are multiples of
// 32, so no bounds test is needed.
template <typename T, bool conjugate, bool is32multiple>
__global__ void transpose_kernel(Param<T> out, CParam<T> in, int blocksPerMatX, int blocksPerMatY,
                                 BlockGrid grid) {
    QL_CUDA_SHARED(T, shrdMem, [kTileDim][kTileDim + 1]);
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;  // a whole padding block of a folded grid
    const unsigned gx = block.x;
    const unsigned gy = block.y;
    const unsigned k = gx / static_cast<unsigned>(blocksPerMatX);
    const unsigned l = gy / static_cast<unsigned>(blocksPerMatY);
    const dim_t x0 = static_cast<dim_t>(gx - k * blocksPerMatX) * kTileDim;
    const dim_t y0 = static_cast<dim_t>(gy - l * blocksPerMatY) * kTileDim;
    const int tx = threadIdx.x;
    const int ty = threadIdx.y;

    const T *src = in.pointer + k * in.strides[2] + l * in.strides[3];
    T *dst = out.pointer + k * out.strides[2] + l * out.strides[3];

    for (int r = 0; r < kTileDim; r += kTileRows) {
        const dim_t i = x0 + tx;
        const dim_t j = y0 + ty + r;
        if (is32multiple || (i < in.dims[0] && j < in.dims[1]))
            shrdMem[ty + r][tx] = src[j * in.strides[1] + i * in.strides[0]];
    }
    __syncthreads();
    for (int r = 0; r < kTileDim; r += kTileRows) {
        const dim_t i = y0 + tx;
        const dim_t j = x0 + ty + r;
        if (is32multiple || (i < out.dims[0] && j < out.dims[1]))
            dst[j * out.strides[1] + i * out.strides[0]] =
                transposed<T, conjugate>(shrdMem[tx][ty + r]);
    }
}

template <typename T, bool conjugate>
void transposeWith(Param<T> out, CParam<T> in) {
    const common::BatchLayout l = common::batchLayout(in.dims, kTileDim, kTileDim);
    const LaunchGeometry g = batchGeometry(l, dim3(kTileDim, kTileRows, 1));
    if (in.dims[0] % kTileDim == 0 && in.dims[1] % kTileDim == 0) {
        QL_CUDA_RUN((transpose_kernel<T, conjugate, true>), g, out, in, l.blocksPerMatX,
                    l.blocksPerMatY, g.grid);
    } else {
        QL_CUDA_RUN((transpose_kernel<T, conjugate, false>), g, out, in, l.blocksPerMatX,
                    l.blocksPerMatY, g.grid);
    }
}

template <typename T>
void transpose(Param<T> out, CParam<T> in, const bool conjugate) {
    if (conjugate)
        transposeWith<T, true>(out, in);
    else
        transposeWith<T, false>(out, in);
}

QL_INSTANCES(transpose, QL_SHAPE_TYPES)

}  // namespace kernel
}  // namespace cuda
