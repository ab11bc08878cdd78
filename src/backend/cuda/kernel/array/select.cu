// The selection kernels: one thread per output element.
#include <array/select.hpp>
#include <tables/instances.hpp>

#include <kernel/array/batch_grid.hpp>
#include <kernel/array/copy_walk.hpp>
#include <plans/shape_rules.hpp>
#include <array/shape_types.hpp>

namespace cuda {
namespace kernel {

// Offset of the operand element that output element (i0..i3) reads: index 0
// along a dimension where the operand's extent is 1 (repeated), else the
// output's index, through the operand's own strides.
template <typename P>
__device__ __forceinline__ dim_t broadcastOffset(const P &p, dim_t i0, dim_t i1, dim_t i2,
                                                 dim_t i3) {
    return elementOffset(p, p.dims[0] == 1 ? 0 : i0, p.dims[1] == 1 ? 0 : i1,
                         p.dims[2] == 1 ? 0 : i2, p.dims[3] == 1 ? 0 : i3);
}

template <typename T>
__global__ void select_kernel(Param<T> out, CParam<char> cond, CParam<T> a, CParam<T> b,
                              int blocksPerMatX, int blocksPerMatY, BlockGrid grid) {
    const BatchBlock e = batchBlock(grid, blocksPerMatX, blocksPerMatY);
    if (!e.inside || e.x >= out.dims[0] || e.y >= out.dims[1] || e.z >= out.dims[2] ||
        e.w >= out.dims[3])
        return;
    const bool take_a = cond.pointer[broadcastOffset(cond, e.x, e.y, e.z, e.w)] != 0;
    out.pointer[elementOffset(out, e.x, e.y, e.z, e.w)] =
        take_a ? a.pointer[broadcastOffset(a, e.x, e.y, e.z, e.w)]
               : b.pointer[broadcastOffset(b, e.x, e.y, e.z, e.w)];
}

// a where (cond is non-zero) differs from flip, else the scalar b.
template <typename T, bool flip>
__global__ void select_scalar_kernel(Param<T> out, CParam<char> cond, CParam<T> a, T b,
                                     int blocksPerMatX, int blocksPerMatY, BlockGrid grid) {
    const BatchBlock e = batchBlock(grid, blocksPerMatX, blocksPerMatY);
    if (!e.inside || e.x >= out.dims[0] || e.y >= out.dims[1] || e.z >= out.dims[2] ||
        e.w >= out.dims[3])
        return;
    const bool take_a = (cond.pointer[elementOffset(cond, e.x, e.y, e.z, e.w)] != 0) != flip;
    out.pointer[elementOffset(out, e.x, e.y, e.z, e.w)] =
        take_a ? a.pointer[elementOffset(a, e.x, e.y, e.z, e.w)] : b;
}

// Blocks of 32 x 8 threads, or 256 x 1 for a single column, one element each.
inline dim3 selectThreads(const dim_t *dims) {
    return dims[1] == 1 && dims[2] == 1 && dims[3] == 1 ? dim3(256, 1, 1) : dim3(32, 8, 1);
}

template <typename T>
void select(Param<T> out, CParam<char> cond, CParam<T> a, CParam<T> b) {
    const dim3 threads = selectThreads(out.dims);
    const common::BatchLayout l = common::batchLayout(out.dims, threads.x, threads.y);
    const LaunchGeometry g = batchGeometry(l, threads);
    QL_CUDA_RUN(select_kernel<T>, g, out, cond, a, b, l.blocksPerMatX, l.blocksPerMatY, g.grid);
}

template <typename T, bool flip>
void select_scalar(Param<T> out, CParam<char> cond, CParam<T> a, T b) {
    const dim3 threads = selectThreads(out.dims);
    const common::BatchLayout l = common::batchLayout(out.dims, threads.x, threads.y);
    const LaunchGeometry g = batchGeometry(l, threads);
    QL_CUDA_RUN((select_scalar_kernel<T, flip>), g, out, cond, a, b, l.blocksPerMatX,
                l.blocksPerMatY, g.grid);
}

QL_INSTANCES(select, QL_SHAPE_TYPES)
QL_SELECT_SCALAR_INSTANCES(select_scalar)

}  // namespace kernel
}  // namespace cuda
