// The rotate kernel and its launcher: one thread per output pixel of an image
// set (up to four images of dimension 2), the matrix passed by value.
#include <image/transform.hpp>
#include <tables/instances.hpp>

#include <image/transform_plan.hpp>
#include <kernel/image/sampling.hpp>
#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kTile = 16;

struct tmat_t {
    float tmat[6];
};

}  // namespace

// Grid x: blocksXPerImage blocks per image set; grid y: blocksYPerImage
// blocks per image of dimension 3 (folded beyond the device limits).
template <typename T, ql_interp_type method>
__global__ void rotate_kernel(Param<T> out, CParam<T> in, tmat_t t, int nimages,
                              unsigned blocksXPerImage, unsigned blocksYPerImage, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned setId = block.x / blocksXPerImage;
    const unsigned batch = block.y / blocksYPerImage;
    const int xx = int((block.x - setId * blocksXPerImage) * kTile + threadIdx.x);
    const int yy = int((block.y - batch * blocksYPerImage) * kTile + threadIdx.y);
    if (xx >= out.dims[0] || yy >= out.dims[1]) return;
    const dim_t first = dim_t(setId) * nimages;
    const int limages = int(out.dims[2] - first < nimages ? out.dims[2] - first : nimages);
    T *optr = out.pointer + first * out.strides[2] + dim_t(batch) * out.strides[3];
    const T *iptr = in.pointer + first * in.strides[2] + dim_t(batch) * in.strides[3];
    samplePixel<T, method>(optr, out, iptr, in, t.tmat, xx, yy, limages, false);
}

template <typename T, ql_interp_type method>
void rotateWith(Param<T> out, CParam<T> in, const float *matrix) {
    tmat_t t;
    for (int i = 0; i < 6; ++i) t.tmat[i] = matrix[i];
    const dim_t bx = divUp(out.dims[0], kTile), by = divUp(out.dims[1], kTile);
    const int nimages = static_cast<int>(common::imagesPerSet(in.dims[2]));
    const dim_t sets = common::imageSets(in.dims[2]);
    const LaunchGeometry g = blocksOver(dim3(kTile, kTile), bx * sets, by * in.dims[3]);
    QL_CUDA_RUN((rotate_kernel<T, method>), g, out, in, t, nimages, static_cast<unsigned>(bx),
                static_cast<unsigned>(by), g.grid);
}

template <typename T>
void rotate(Param<T> out, CParam<T> in, const float *matrix, const ql_interp_type method) {
    switch (method) {
        case QL_INTERP_NEAREST:
            rotateWith<T, QL_INTERP_NEAREST>(out, in, matrix);
            break;
        case QL_INTERP_BILINEAR:
            rotateWith<T, QL_INTERP_BILINEAR>(out, in, matrix);
            break;
        case QL_INTERP_LOWER:
            rotateWith<T, QL_INTERP_LOWER>(out, in, matrix);
            break;
        default:
            QL_ERROR("Unsupported interpolation type", QL_ERR_INVALID_ARGUMENT);
    }
}

QL_INSTANCES(rotate, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace cuda
