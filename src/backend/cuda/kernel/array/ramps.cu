// The ramp kernels (iota and range) and their launchers. Both cover each
// matrix with one block of 32 x 8 threads per 512 x 32 elements; a thread
// steps through its matrix one grid width at a time, so it writes up to
// 16 x 4 elements and forms the parts of its values once per matrix and row.
#include <kernel/elements.hpp>
#include <array/iota.hpp>
#include <array/range.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>

#include <array/generators_types.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kRampTileX = 512;
constexpr unsigned kRampTileY = 32;

struct RampGrid {
    LaunchGeometry geometry;
    int blocksPerMatX;
    int blocksPerMatY;
};

template <typename T>
RampGrid rampGrid(const Param<T> &out) {
    const dim_t bx = divUp(out.dims[0], kRampTileX), by = divUp(out.dims[1], kRampTileY);
    return {blocksOver(dim3(32, 8), bx * out.dims[2], by * out.dims[3]), static_cast<int>(bx),
            static_cast<int>(by)};
}

}  // namespace

// Where a thread of a ramp starts: its matrix (oz, ow), its first element
// (xx, yy) and the steps to its next ones, one launch width apart.
struct RampPlace {
    bool inside;
    unsigned oz, ow;
    dim_t xx, yy, base, incx, incy;
};

template <typename T>
__device__ __forceinline__ RampPlace rampPlace(const Param<T> &out, int blocksPerMatX,
                                               int blocksPerMatY, const BlockGrid &grid) {
    RampPlace p{false, 0, 0, 0, 0, 0, 0, 0};
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return p;
    p.oz = block.x / blocksPerMatX;
    p.ow = block.y / blocksPerMatY;
    p.xx = threadIdx.x + dim_t(block.x - p.oz * blocksPerMatX) * blockDim.x;
    p.yy = threadIdx.y + dim_t(block.y - p.ow * blocksPerMatY) * blockDim.y;
    p.inside = p.xx < out.dims[0] && p.yy < out.dims[1] && p.oz < out.dims[2] && p.ow < out.dims[3];
    p.base = p.ow * out.strides[3] + p.oz * out.strides[2];
    p.incx = dim_t(blocksPerMatX) * blockDim.x;
    p.incy = dim_t(blocksPerMatY) * blockDim.y;
    return p;
}

// Terms are formed in 64 bits (exact for every index of an array) and the
// value accumulated in T from the dimension-3 term down to the dimension-0
// term, so float rounds each partial sum as it is added.
template <typename T>
__global__ void iota_kernel(Param<T> out, int s0, int s1, int s2, int s3, int blocksPerMatX,
                            int blocksPerMatY, BlockGrid grid) {
    const RampPlace p = rampPlace(out, blocksPerMatX, blocksPerMatY, grid);
    if (!p.inside) return;
    const unsigned oz = p.oz, ow = p.ow;
    const dim_t xx = p.xx, yy = p.yy, base = p.base;
    const T partial = T(dim_t(ow % s3) * s0 * s1 * s2) + T(dim_t(oz % s2) * s0 * s1);
    const dim_t incy = p.incy, incx = p.incx;
    for (dim_t oy = yy; oy < out.dims[1]; oy += incy) {
        const T rowValue = partial + T((oy % s1) * s0);
        T *row = out.pointer + base + oy * out.strides[1];
        for (dim_t ox = xx; ox < out.dims[0]; ox += incx) row[ox] = rowValue + T(ox % s0);
    }
}

template <typename T>
__global__ void range_kernel(Param<T> out, int dim, int blocksPerMatX, int blocksPerMatY,
                             BlockGrid grid) {
    const RampPlace p = rampPlace(out, blocksPerMatX, blocksPerMatY, grid);
    if (!p.inside) return;
    const unsigned oz = p.oz, ow = p.ow;
    const dim_t xx = p.xx, yy = p.yy, base = p.base;
    const T slice = dim == 2 ? T(oz) : dim == 3 ? T(ow) : T(0);
    const dim_t incy = p.incy, incx = p.incx;
    for (dim_t oy = yy; oy < out.dims[1]; oy += incy) {
        const T rowValue = slice + (dim == 1 ? T(oy) : T(0));
        T *row = out.pointer + base + oy * out.strides[1];
        for (dim_t ox = xx; ox < out.dims[0]; ox += incx)
            row[ox] = rowValue + (dim == 0 ? T(ox) : T(0));
    }
}

template <typename T>
void iota(Param<T> out, const ql::dim4 &sdims, const ql::dim4 &tdims) {
    (void)tdims;  // the tiles only set the extents of out
    const RampGrid g = rampGrid(out);
    QL_CUDA_RUN(iota_kernel<T>, g.geometry, out, static_cast<int>(sdims[0]),
                static_cast<int>(sdims[1]), static_cast<int>(sdims[2]), static_cast<int>(sdims[3]),
                g.blocksPerMatX, g.blocksPerMatY, g.geometry.grid);
}

template <typename T>
void range(Param<T> out, int dim) {
    const RampGrid g = rampGrid(out);
    QL_CUDA_RUN(range_kernel<T>, g.geometry, out, dim, g.blocksPerMatX, g.blocksPerMatY,
                g.geometry.grid);
}

QL_INSTANCES(iota, QL_RAMP_TYPES)
QL_INSTANCES(range, QL_RAMP_TYPES)

}  // namespace kernel
}  // namespace cuda
