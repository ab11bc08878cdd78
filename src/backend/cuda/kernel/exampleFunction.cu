// The sample kernel and its launcher, one instance per element type.
#include <kernel/exampleFunction.hpp>

#include <device_manager.hpp>
#include <launch.hpp>
#include <launch_check.hpp>

namespace cuda {
namespace kernel {

constexpr unsigned kBlockSide = 16;

// Thread (x, y) copies element (x, y) of every matrix of the batch
// (dimensions 2 and 3). method is not interpreted.
template<typename T>
__global__ void exampleFuncKernel(Param<T> out, CParam<T> in, ql_someenum_t method) {
    (void)method;
    const dim_t i0 = static_cast<dim_t>(blockIdx.x) * blockDim.x + threadIdx.x;
    const dim_t i1 = static_cast<dim_t>(blockIdx.y) * blockDim.y + threadIdx.y;
    if (i0 >= out.dims[0] || i1 >= out.dims[1]) return;
    for (dim_t i3 = 0; i3 < out.dims[3]; i3++) {
        for (dim_t i2 = 0; i2 < out.dims[2]; i2++) {
            const dim_t o = i0 * out.strides[0] + i1 * out.strides[1] + i2 * out.strides[2] +
                            i3 * out.strides[3];
            const dim_t i = i0 * in.strides[0] + i1 * in.strides[1] + i2 * in.strides[2] +
                            i3 * in.strides[3];
            out.pointer[o] = in.pointer[i];
        }
    }
}

template<typename T>
void exampleFunc(Param<T> out, CParam<T> in, ql_someenum_t method) {
    // A grid without blocks is an invalid configuration.
    if (out.dims[0] * out.dims[1] * out.dims[2] * out.dims[3] == 0) return;
    const dim3 threads(kBlockSide, kBlockSide, 1);
    const dim3 blocks(static_cast<unsigned>((out.dims[0] + kBlockSide - 1) / kBlockSide),
                      static_cast<unsigned>((out.dims[1] + kBlockSide - 1) / kBlockSide), 1);
    QL_CUDA_LAUNCH(exampleFuncKernel<T>, blocks, threads, 0, deviceStream(activeDeviceIndex()),
                   out, in, method);
    QL_CHECK_LAUNCH();
}

#define INSTANTIATE(T) template void exampleFunc<T>(Param<T>, CParam<T>, ql_someenum_t);
QL_CUDA_EXAMPLE_TYPES(INSTANTIATE)
#undef INSTANTIATE

}  // namespace kernel
}  // namespace cuda
