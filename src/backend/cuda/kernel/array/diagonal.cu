// The diagonal kernels (creation from columns, extraction from matrices) and
// their launchers.
#include <kernel/elements.hpp>
#include <array/diagonal.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>

namespace cuda {
namespace kernel {

// Thread (i, j) of matrix b writes element (i, j): input element k of column
// b on the diagonal (k = i for num > 0, else j), zero elsewhere. Only the
// threads on the diagonal read the input.
template <typename T>
__global__ void diagCreateKernel(Param<T> out, CParam<T> in, int num, int blocks_x,
                                 BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned b = block.x / blocks_x;
    const unsigned bx = block.x - b * blocks_x;
    const dim_t i = dim_t(bx) * blockDim.x + threadIdx.x;
    const dim_t j = dim_t(block.y) * blockDim.y + threadIdx.y;
    if (i >= out.dims[0] || j >= out.dims[1] || b >= out.dims[2]) return;
    T value = Elements<T>::zero();
    if (i == j - num) value = in.pointer[(num > 0 ? i : j) + b * in.strides[1]];
    out.pointer[i + j * out.strides[1] + b * out.strides[2]] = value;
}

// Thread i of column (k2, k3) copies element (i - min(num, 0), i + max(num, 0))
// of matrix (k2, k3).
template <typename T>
__global__ void diagExtractKernel(Param<T> out, CParam<T> in, int num, int blocks_z,
                                  BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned k3 = block.y / blocks_z;
    const unsigned k2 = block.y - k3 * blocks_z;
    const dim_t i = dim_t(block.x) * blockDim.x + threadIdx.x;
    if (k2 >= out.dims[2] || i >= out.dims[0] || k3 >= out.dims[3]) return;
    const dim_t row = i + (num < 0 ? -dim_t(num) : 0);
    const dim_t col = i + (num > 0 ? dim_t(num) : 0);
    T *target = out.pointer + i + k2 * out.strides[2] + k3 * out.strides[3];
    if (row >= in.dims[0] || col >= in.dims[1]) {
        *target = Elements<T>::zero();
        return;
    }
    *target = in.pointer[row + col * in.strides[1] + k2 * in.strides[2] + k3 * in.strides[3]];
}

template <typename T>
void diagCreate(Param<T> out, CParam<T> in, int num) {
    const dim_t blocks_x = divUp(out.dims[0], 32);
    const LaunchGeometry geometry =
        blocksOver(dim3(32, 8), blocks_x * out.dims[2], divUp(out.dims[1], 8));
    QL_CUDA_RUN(diagCreateKernel<T>, geometry, out, in, num, static_cast<int>(blocks_x),
                geometry.grid);
}

template <typename T>
void diagExtract(Param<T> out, CParam<T> in, int num) {
    const LaunchGeometry geometry =
        blocksOver(dim3(256), divUp(out.dims[0], 256), out.dims[2] * out.dims[3]);
    QL_CUDA_RUN(diagExtractKernel<T>, geometry, out, in, num, static_cast<int>(out.dims[2]),
                geometry.grid);
}

QL_INSTANCES(diagCreate, QL_TYPE_TABLE)
QL_INSTANCES(diagExtract, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace cuda
