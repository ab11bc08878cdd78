// The identity kernel and its launcher.
#include <kernel/elements.hpp>
#include <array/identity.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>

namespace cuda {
namespace kernel {

// One thread per element; the blocks of the matrices along dimension 2 lie
// side by side along the logical grid's x, those along dimension 3 along its y.
template <typename T>
__global__ void identity_kernel(Param<T> out, int blocks_x, int blocks_y, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned idz = block.x / blocks_x;
    const unsigned idw = block.y / blocks_y;
    const dim_t idx = threadIdx.x + dim_t(block.x - idz * blocks_x) * blockDim.x;
    const dim_t idy = threadIdx.y + dim_t(block.y - idw * blocks_y) * blockDim.y;
    if (idx >= out.dims[0] || idy >= out.dims[1] || idz >= out.dims[2] || idw >= out.dims[3])
        return;
    T *ptr = out.pointer + idz * out.strides[2] + idw * out.strides[3] + idy * out.strides[1];
    ptr[idx] = idx == idy ? Elements<T>::one() : Elements<T>::zero();
}

template <typename T>
void identity(Param<T> out) {
    const dim_t blocks_x = divUp(out.dims[0], 32), blocks_y = divUp(out.dims[1], 8);
    const LaunchGeometry geometry =
        blocksOver(dim3(32, 8), blocks_x * out.dims[2], blocks_y * out.dims[3]);
    QL_CUDA_RUN(identity_kernel<T>, geometry, out, static_cast<int>(blocks_x),
                static_cast<int>(blocks_y), geometry.grid);
}

QL_INSTANCES(identity, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace cuda
