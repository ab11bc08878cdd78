// The identity kernel and its launcher.
#include <kernel/elements.hpp>
#include <kernel/generators.hpp>

#include <device_manager.hpp>
#include <launch.hpp>
#include <launch_check.hpp>

namespace cuda {
namespace kernel {

// One thread per element; the blocks of dimension 2 lie side by side along
// grid x and those of dimension 3 along grid y.
template<typename T>
__global__ void identity_kernel(Param<T> out, int blocks_x, int blocks_y) {
    const unsigned idz = blockIdx.x / blocks_x;
    const unsigned idw = blockIdx.y / blocks_y;
    const dim_t idx = threadIdx.x + dim_t(blockIdx.x - idz * blocks_x) * blockDim.x;
    const dim_t idy = threadIdx.y + dim_t(blockIdx.y - idw * blocks_y) * blockDim.y;
    if (idx >= out.dims[0] || idy >= out.dims[1] || idz >= out.dims[2] || idw >= out.dims[3])
        return;
    T *ptr = out.pointer + idz * out.strides[2] + idw * out.strides[3] + idy * out.strides[1];
    ptr[idx] = idx == idy ? Elements<T>::one() : Elements<T>::zero();
}

template<typename T>
void identity(Param<T> out) {
    if (out.dims[0] * out.dims[1] * out.dims[2] * out.dims[3] == 0) return;
    const dim3 threads(32, 8);
    const int blocks_x = static_cast<int>(tilesOf(out.dims[0], 32));
    const int blocks_y = static_cast<int>(tilesOf(out.dims[1], 8));
    const dim3 blocks(blocks_x * static_cast<unsigned>(out.dims[2]),
                      blocks_y * static_cast<unsigned>(out.dims[3]));
    QL_CUDA_LAUNCH(identity_kernel<T>, blocks, threads, 0, deviceStream(activeDeviceIndex()), out,
                   blocks_x, blocks_y);
    QL_CHECK_LAUNCH();
}

#define INSTANTIATE(T) template void identity<T>(Param<T>);
QL_CUDA_TYPES(INSTANTIATE)
#undef INSTANTIATE

}  // namespace kernel
}  // namespace cuda
