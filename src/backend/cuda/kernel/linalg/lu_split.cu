// The kernel that splits a packed LU factor into its two factors, and its
// launcher. Blocks of 32 x 8 threads serve tiles of 128 rows by 32 columns
// of the packed factor; each thread visits up to four rows in each of up to
// four columns, and writes each of its elements into the factor (or both)
// that holds it.
#include <kernel/linalg/lu_split.hpp>
#include <tables/instances.hpp>

#include <kernel/elements.hpp>
#include <kernel/launch.hpp>
#include <linalg/linalg_types.hpp>

namespace cuda {
namespace kernel {

// same_dims: lower has the extents of in (M >= N), so every element of in
// lies inside lower; otherwise (M < N) every element lies inside upper.
template <typename T, bool same_dims>
__global__ void lu_split_kernel(Param<T> lower, Param<T> upper, CParam<T> in, int groups_x,
                                int groups_y, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned oz = block.x / groups_x;
    const unsigned ow = block.y / groups_y;
    if (oz >= in.dims[2] || ow >= in.dims[3]) return;
    const dim_t xx = dim_t(block.x - oz * groups_x) * blockDim.x + threadIdx.x;
    const dim_t yy = dim_t(block.y - ow * groups_y) * blockDim.y + threadIdx.y;
    const dim_t incx = dim_t(blockDim.x) * groups_x;
    const dim_t incy = dim_t(blockDim.y) * groups_y;
    const T *inMat = in.pointer + oz * in.strides[2] + ow * in.strides[3];
    T *lowerMat = lower.pointer + oz * lower.strides[2] + ow * lower.strides[3];
    T *upperMat = upper.pointer + oz * upper.strides[2] + ow * upper.strides[3];
    for (dim_t oy = yy; oy < in.dims[1]; oy += incy) {
        for (dim_t ox = xx; ox < in.dims[0]; ox += incx) {
            const T v = inMat[ox + oy * in.strides[1]];
            const T zero = Elements<T>::zero();
            const T lowerValue = ox > oy ? v : ox == oy ? Elements<T>::one() : zero;
            const T upperValue = ox > oy ? zero : v;
            if (same_dims || oy < lower.dims[1]) lowerMat[ox + oy * lower.strides[1]] = lowerValue;
            if (!same_dims || ox < upper.dims[0]) upperMat[ox + oy * upper.strides[1]] = upperValue;
        }
    }
}

template <typename T>
void lu_split(Param<T> lower, Param<T> upper, CParam<T> in) {
    const dim_t groupsX = divUp(in.dims[0], 128), groupsY = divUp(in.dims[1], 32);
    const LaunchGeometry geometry =
        blocksOver(dim3(32, 8), groupsX * in.dims[2], groupsY * in.dims[3]);
    const bool sameDims = lower.dims[0] == in.dims[0] && lower.dims[1] == in.dims[1];
    if (sameDims)
        QL_CUDA_RUN((lu_split_kernel<T, true>), geometry, lower, upper, in,
                    static_cast<int>(groupsX), static_cast<int>(groupsY), geometry.grid);
    else
        QL_CUDA_RUN((lu_split_kernel<T, false>), geometry, lower, upper, in,
                    static_cast<int>(groupsX), static_cast<int>(groupsY), geometry.grid);
}

QL_INSTANCES(lu_split, QL_LAPACK_TYPES)

}  // namespace kernel
}  // namespace cuda
