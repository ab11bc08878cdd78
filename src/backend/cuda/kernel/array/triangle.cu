// The triangle kernel and its launcher.
#include <kernel/elements.hpp>
#include <array/triangle.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>

namespace cuda {
namespace kernel {

// Blocks of 32 x 8 threads serve tiles of 128 rows by 32 columns; a thread
// visits up to four rows in each of up to four columns. Each thread reads
// only the elements it writes, so out and in may be one array.
template <typename T, bool is_upper, bool is_unit_diag>
__global__ void triangle_kernel(Param<T> out, CParam<T> in, int blocksPerMatX, int blocksPerMatY,
                                BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned z = block.x / blocksPerMatX;
    const unsigned w = block.y / blocksPerMatY;
    if (z >= out.dims[2] || w >= out.dims[3]) return;
    const unsigned bx = block.x - z * blocksPerMatX;
    const unsigned by = block.y - w * blocksPerMatY;
    const dim_t i0 = dim_t(bx) * blockDim.x + threadIdx.x;
    const dim_t j0 = dim_t(by) * blockDim.y + threadIdx.y;
    const dim_t rowStep = dim_t(blockDim.x) * blocksPerMatX;
    const dim_t colStep = dim_t(blockDim.y) * blocksPerMatY;
    T *outMat = out.pointer + z * out.strides[2] + w * out.strides[3];
    const T *inMat = in.pointer + z * in.strides[2] + w * in.strides[3];
    for (dim_t j = j0; j < out.dims[1]; j += colStep) {
        for (dim_t i = i0; i < out.dims[0]; i += rowStep) {
            const bool keep = is_upper ? j >= i : j <= i;
            T value = Elements<T>::zero();
            if (keep)
                value = is_unit_diag && i == j ? Elements<T>::one() : inMat[i + j * in.strides[1]];
            outMat[i + j * out.strides[1]] = value;
        }
    }
}

template <typename T, bool is_upper, bool is_unit_diag>
void triangle(Param<T> out, CParam<T> in) {
    const dim_t bx = divUp(out.dims[0], 128), by = divUp(out.dims[1], 32);
    const LaunchGeometry geometry = blocksOver(dim3(32, 8), bx * out.dims[2], by * out.dims[3]);
    QL_CUDA_RUN((triangle_kernel<T, is_upper, is_unit_diag>), geometry, out, in,
                static_cast<int>(bx), static_cast<int>(by), geometry.grid);
}

// Upper or lower, unit diagonal or not.
QL_INSTANCES_THEN(triangle, QL_TYPE_TABLE, true, true)
QL_INSTANCES_THEN(triangle, QL_TYPE_TABLE, true, false)
QL_INSTANCES_THEN(triangle, QL_TYPE_TABLE, false, true)
QL_INSTANCES_THEN(triangle, QL_TYPE_TABLE, false, false)

}  // namespace kernel
}  // namespace cuda
