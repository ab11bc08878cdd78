// The circular shift kernel.
#include <array/shift.hpp>
#include <tables/instances.hpp>

#include <kernel/array/batch_grid.hpp>
#include <kernel/array/copy_walk.hpp>
#include <plans/shape_rules.hpp>
#include <array/shape_types.hpp>

namespace cuda {
namespace kernel {

// i for i < n, else i - n: the one wrap an output index plus a read offset
// of at most n needs.
__device__ __forceinline__ dim_t wrapOnce(dim_t i, dim_t n) { return i < n ? i : i - n; }

// Each block covers 128 x 32 output elements of one matrix; a thread copies
// up to 4 x 4 of them. Output index o reads input index o + dk, wrapped.
template <typename T>
__global__ void shift_kernel(Param<T> out, CParam<T> in, dim_t d0, dim_t d1, dim_t d2, dim_t d3,
                             int blocksPerMatX, int blocksPerMatY, BlockGrid grid) {
    const BatchBlock b = batchBlock(grid, blocksPerMatX, blocksPerMatY);
    if (!b.inside || b.x >= out.dims[0] || b.y >= out.dims[1] || b.z >= out.dims[2] ||
        b.w >= out.dims[3])
        return;
    const dim_t iz = wrapOnce(b.z + d2, out.dims[2]);
    const dim_t iw = wrapOnce(b.w + d3, out.dims[3]);
    for (dim_t oy = b.y; oy < out.dims[1]; oy += b.incy) {
        const dim_t iy = wrapOnce(oy + d1, out.dims[1]);
        for (dim_t ox = b.x; ox < out.dims[0]; ox += b.incx) {
            const dim_t ix = wrapOnce(ox + d0, out.dims[0]);
            out.pointer[elementOffset(out, ox, oy, b.z, b.w)] =
                in.pointer[elementOffset(in, ix, iy, iz, iw)];
        }
    }
}

template <typename T>
void shift(Param<T> out, CParam<T> in, const int *sdims) {
    if (!common::hasElements(out.dims)) return;
    dim_t d[4];
    for (int k = 0; k < 4; k++) d[k] = common::shiftReadOffset(sdims[k], out.dims[k]);
    const common::BatchLayout l = common::batchLayout(out.dims, 128, 32);
    const LaunchGeometry g = batchGeometry(l, dim3(32, 8, 1));
    QL_CUDA_RUN(shift_kernel<T>, g, out, in, d[0], d[1], d[2], d[3], l.blocksPerMatX,
                l.blocksPerMatY, g.grid);
}

QL_INSTANCES(shift, QL_SHAPE_TYPES)

}  // namespace kernel
}  // namespace cuda
