// The join kernel: one input copied into its place in the output.
#include <array/join.hpp>
#include <tables/instances.hpp>

#include <kernel/array/batch_grid.hpp>
#include <kernel/array/copy_walk.hpp>
#include <plans/shape_rules.hpp>
#include <array/shape_types.hpp>

namespace cuda {
namespace kernel {

// Each block covers 256 x 32 input elements of one matrix; a thread copies
// up to 8 x 4 of them, neighbouring threads neighbouring elements.
template <typename T>
__global__ void join_kernel(Param<T> out, CParam<T> in, dim_t o0, dim_t o1, dim_t o2, dim_t o3,
                            int blocksPerMatX, int blocksPerMatY, BlockGrid grid) {
    const BatchBlock b = batchBlock(grid, blocksPerMatX, blocksPerMatY);
    if (!b.inside || b.z >= in.dims[2] || b.w >= in.dims[3]) return;
    for (dim_t iy = b.y; iy < in.dims[1]; iy += b.incy) {
        for (dim_t ix = b.x; ix < in.dims[0]; ix += b.incx) {
            out.pointer[elementOffset(out, ix + o0, iy + o1, b.z + o2, b.w + o3)] =
                in.pointer[elementOffset(in, ix, iy, b.z, b.w)];
        }
    }
}

template <typename T>
void join(Param<T> out, CParam<T> in, const dim_t *offset) {
    const common::BatchLayout l = common::batchLayout(in.dims, 256, 32);
    const LaunchGeometry g = batchGeometry(l, dim3(32, 8, 1));
    QL_CUDA_RUN(join_kernel<T>, g, out, in, offset[0], offset[1], offset[2], offset[3],
                l.blocksPerMatX, l.blocksPerMatY, g.grid);
}

QL_INSTANCES(join, QL_SHAPE_TYPES)

}  // namespace kernel
}  // namespace cuda
