// The tile kernel: every output element from the input element at its index
// modulo the input's extents.
#include <array/tile.hpp>
#include <tables/instances.hpp>

#include <kernel/array/batch_grid.hpp>
#include <kernel/array/copy_walk.hpp>
#include <plans/shape_rules.hpp>
#include <array/shape_types.hpp>

namespace cuda {
namespace kernel {

// Each block covers 512 x 32 output elements of one matrix; a thread copies
// up to 16 x 4 of them.
template <typename T>
__global__ void tile_kernel(Param<T> out, CParam<T> in, int blocksPerMatX, int blocksPerMatY,
                            BlockGrid grid) {
    const BatchBlock b = batchBlock(grid, blocksPerMatX, blocksPerMatY);
    if (!b.inside || b.x >= out.dims[0] || b.y >= out.dims[1] || b.z >= out.dims[2] ||
        b.w >= out.dims[3])
        return;
    const dim_t iz = b.z % in.dims[2];
    const dim_t iw = b.w % in.dims[3];
    for (dim_t oy = b.y; oy < out.dims[1]; oy += b.incy) {
        const dim_t iy = oy % in.dims[1];
        for (dim_t ox = b.x; ox < out.dims[0]; ox += b.incx) {
            out.pointer[elementOffset(out, ox, oy, b.z, b.w)] =
                in.pointer[elementOffset(in, ox % in.dims[0], iy, iz, iw)];
        }
    }
}

template <typename T>
void tile(Param<T> out, CParam<T> in) {
    if (!common::hasElements(in.dims)) return;
    const common::BatchLayout l = common::batchLayout(out.dims, 512, 32);
    const LaunchGeometry g = batchGeometry(l, dim3(32, 8, 1));
    QL_CUDA_RUN(tile_kernel<T>, g, out, in, l.blocksPerMatX, l.blocksPerMatY, g.grid);
}

QL_INSTANCES(tile, QL_SHAPE_TYPES)

}  // namespace kernel
}  // namespace cuda
