// The reorder kernel: a gather through the permuted input strides.
#include <array/reorder.hpp>
#include <tables/instances.hpp>

#include <kernel/array/batch_grid.hpp>
#include <kernel/array/copy_walk.hpp>
#include <plans/shape_rules.hpp>
#include <array/shape_types.hpp>

namespace cuda {
namespace kernel {

template <typename T>
__device__ __forceinline__ dim_t inputStride(const CParam<T> &in, int d) {
    return d == 0 ? in.strides[0] : d == 1 ? in.strides[1] : d == 2 ? in.strides[2] : in.strides[3];
}

// Each block covers 512 x 32 output elements of one matrix; a thread copies
// up to 16 x 4 of them. ids[j] is the input index along input dimension j.
template <typename T>
__global__ void reorder_kernel(Param<T> out, CParam<T> in, int d0, int d1, int d2, int d3,
                               int blocksPerMatX, int blocksPerMatY, BlockGrid grid) {
    const BatchBlock b = batchBlock(grid, blocksPerMatX, blocksPerMatY);
    if (!b.inside || b.x >= out.dims[0] || b.y >= out.dims[1] || b.z >= out.dims[2] ||
        b.w >= out.dims[3])
        return;
    // The input offset as a sum over output dimensions: stride[j] is the
    // input stride of the dimension that output dimension j reads. Indexing
    // a local array by the run-time d0..d3 would place it in local memory.
    const dim_t stride0 = inputStride(in, d0), stride1 = inputStride(in, d1);
    const dim_t base = b.z * inputStride(in, d2) + b.w * inputStride(in, d3);
    for (dim_t oy = b.y; oy < out.dims[1]; oy += b.incy) {
        for (dim_t ox = b.x; ox < out.dims[0]; ox += b.incx) {
            out.pointer[elementOffset(out, ox, oy, b.z, b.w)] =
                in.pointer[base + oy * stride1 + ox * stride0];
        }
    }
}

template <typename T>
void reorder(Param<T> out, CParam<T> in, const dim_t *rdims) {
    const common::BatchLayout l = common::batchLayout(out.dims, 512, 32);
    const LaunchGeometry g = batchGeometry(l, dim3(32, 8, 1));
    QL_CUDA_RUN(reorder_kernel<T>, g, out, in, static_cast<int>(rdims[0]),
                static_cast<int>(rdims[1]), static_cast<int>(rdims[2]), static_cast<int>(rdims[3]),
                l.blocksPerMatX, l.blocksPerMatY, g.grid);
}

QL_INSTANCES(reorder, QL_SHAPE_TYPES)

}  // namespace kernel
}  // namespace cuda
