// The sample kernel and its launcher, one instance per element type of the
// family's list.
#include <array/exampleFunction.hpp>
#include <tables/instances.hpp>

#include <array/exampleFunction_types.hpp>
#include <kernel/launch.hpp>

namespace cuda {
namespace kernel {

constexpr unsigned kBlockSide = 16;

// Thread (x, y) of the logical grid copies element (x, y) of every matrix of
// the batch (dimensions 2 and 3). method is not interpreted.
template <typename T>
__global__ void exampleFuncKernel(Param<T> out, CParam<T> in, ql_someenum_t method,
                                  BlockGrid grid) {
    (void)method;
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const dim_t i0 = static_cast<dim_t>(block.x) * blockDim.x + threadIdx.x;
    const dim_t i1 = static_cast<dim_t>(block.y) * blockDim.y + threadIdx.y;
    if (i0 >= out.dims[0] || i1 >= out.dims[1]) return;
    for (dim_t i3 = 0; i3 < out.dims[3]; i3++) {
        for (dim_t i2 = 0; i2 < out.dims[2]; i2++) {
            const dim_t o = i0 * out.strides[0] + i1 * out.strides[1] + i2 * out.strides[2] +
                            i3 * out.strides[3];
            const dim_t i =
                i0 * in.strides[0] + i1 * in.strides[1] + i2 * in.strides[2] + i3 * in.strides[3];
            out.pointer[o] = in.pointer[i];
        }
    }
}

template <typename T>
void exampleFunc(Param<T> out, CParam<T> in, ql_someenum_t method) {
    // One block deep: each thread walks the batch. A batch without matrices
    // leaves no blocks, so nothing is launched.
    const dim_t batch = out.dims[2] * out.dims[3];
    const LaunchGeometry geometry =
        blocksOver(dim3(kBlockSide, kBlockSide, 1), divUp(out.dims[0], kBlockSide),
                   divUp(out.dims[1], kBlockSide), batch > 0 ? 1 : 0);
    QL_CUDA_RUN(exampleFuncKernel<T>, geometry, out, in, method, geometry.grid);
}

QL_INSTANCES(exampleFunc, QL_EXAMPLE_TYPES)

}  // namespace kernel
}  // namespace cuda
