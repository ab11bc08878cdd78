// The transform kernel and its launcher: the matrices of a call in constant
// memory, copied in stream order before the launch; one thread per output
// pixel of one matrix and one image set, inverting its matrix itself when
// the matrices are forward ones.
#include <image/transform.hpp>
#include <tables/instances.hpp>

#include <err_cuda.hpp>
#include <image/transform_plan.hpp>
#include <kernel/image/sampling.hpp>
#include <kernel/launch.hpp>
#include <kernel/unroll.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

// The matrices of the running call, back to back (384 affine or 256
// perspective ones).
__constant__ float c_tmat[common::kTransformMatrixBytes / sizeof(float)];

namespace {

constexpr unsigned kTile = 16;

}  // namespace

// Grid x: blocksXPerImage blocks per image set; grid y: the rows of all
// matrices one after another (a block may straddle two matrices).
template <typename T, bool inverse, ql_interp_type method>
__global__ void transform_kernel(Param<T> out, CParam<T> in, int nimages, int ntransforms,
                                 unsigned blocksXPerImage, int length, bool perspective,
                                 BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned setId = block.x / blocksXPerImage;
    const dim_t xx = dim_t(block.x - setId * blocksXPerImage) * kTile + threadIdx.x;
    const dim_t yy = dim_t(block.y) * kTile + threadIdx.y;
    const dim_t rows = out.dims[1];
    if (xx >= out.dims[0] || yy >= rows * ntransforms) return;
    const dim_t t = yy / rows;
    const int y = int(yy - t * rows);
    float m[9];
    if (inverse) {
        // A fixed trip count keeps m in registers; an affine matrix leaves
        // its last row zero, which the sampler does not read.
        QL_UNROLL
        for (int i = 0; i < 9; ++i) m[i] = i < length ? c_tmat[t * length + i] : 0.0f;
    } else {
        ql_invert_transform(m, c_tmat + t * length, perspective ? 1 : 0);
    }
    const dim_t images = in.dims[2];
    const dim_t first = dim_t(setId) * nimages;
    const int limages = int(images - first < nimages ? images - first : nimages);
    T *optr = out.pointer + (t * images + first) * out.strides[2];
    const T *iptr = in.pointer + first * in.strides[2];
    samplePixel<T, method>(optr, out, iptr, in, m, int(xx), y, limages, perspective);
}

template <typename T, ql_interp_type method>
void transformWith(Param<T> out, CParam<T> in, CParam<float> tf, dim_t ntransforms, bool inverse,
                   bool perspective) {
    const dim_t length = common::transformLength(perspective);
    const size_t bytes = static_cast<size_t>(ntransforms * length) * sizeof(float);
    if (ntransforms > common::maxTransforms(perspective))
        QL_ERROR("Too many transform matrices for one call", QL_ERR_INTERNAL);
    const cudaError_t copied =
        cudaMemcpyToSymbolAsync(c_tmat, tf.pointer, bytes, 0, cudaMemcpyDeviceToDevice,
                                cuda::deviceStream(cuda::activeDeviceIndex()));
    if (copied != cudaSuccess)
        cuda::throwCudaError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, copied);
    const dim_t bx = divUp(out.dims[0], kTile);
    const int nimages = static_cast<int>(common::imagesPerSet(in.dims[2]));
    const dim_t sets = common::imageSets(in.dims[2]);
    // The rows of all matrices run one after another along grid y.
    const dim_t blocksY = divUp(out.dims[1] * ntransforms, kTile);
    const LaunchGeometry g = blocksOver(dim3(kTile, kTile), bx * sets, blocksY);
    const int nt = static_cast<int>(ntransforms), len = static_cast<int>(length);
    const unsigned bxu = static_cast<unsigned>(bx);
    if (inverse)
        QL_CUDA_RUN((transform_kernel<T, true, method>), g, out, in, nimages, nt, bxu, len,
                    perspective, g.grid);
    else
        QL_CUDA_RUN((transform_kernel<T, false, method>), g, out, in, nimages, nt, bxu, len,
                    perspective, g.grid);
}

template <typename T>
void transform(Param<T> out, CParam<T> in, CParam<float> tf, const dim_t ntransforms,
               const ql_interp_type method, const bool inverse, const bool perspective) {
    switch (method) {
        case QL_INTERP_NEAREST:
            transformWith<T, QL_INTERP_NEAREST>(out, in, tf, ntransforms, inverse, perspective);
            break;
        case QL_INTERP_BILINEAR:
            transformWith<T, QL_INTERP_BILINEAR>(out, in, tf, ntransforms, inverse, perspective);
            break;
        case QL_INTERP_LOWER:
            transformWith<T, QL_INTERP_LOWER>(out, in, tf, ntransforms, inverse, perspective);
            break;
        default:
            QL_ERROR("Unsupported interpolation type", QL_ERR_INVALID_ARGUMENT);
    }
}

QL_INSTANCES(transform, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace cuda
