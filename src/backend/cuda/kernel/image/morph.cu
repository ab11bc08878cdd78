// The two-dimensional morphology kernels and their launcher: one kernel per
// element type, operation and odd window length 3 to 19, with the mask in
// constant memory of this unit and a shared tile of the block's 16 x 16
// pixels and their halo.
#include <image/morph.hpp>
#include <image/morph_types.hpp>
#include <tables/instances.hpp>

#include <kernel/image/morph_ops.hpp>
#include <err_cuda.hpp>
#include <kernel/launch.hpp>
#include <kernel/unroll.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr int kMorphBlock = 16;

__constant__ __align__(8) unsigned char cMorphMask[MAX_MORPH_LEN * MAX_MORPH_LEN * sizeof(double)];

// Grid x walks the blocks of dims 0 and 2, grid y those of dims 1 and 3.
template <typename T, bool isDilation, int windLen>
__global__ void __launch_bounds__(kMorphBlock *kMorphBlock)
    morphKernel(Param<T> out, CParam<T> in, int nBBS0, int nBBS1, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    constexpr int h = windLen / 2;
    const int tileX = int(blockDim.x) + 2 * h, tileY = int(blockDim.y) + 2 * h;
    T *tile = dynamicSharedMemory<T>();
    const unsigned b2 = block.x / unsigned(nBBS0), b3 = block.y / unsigned(nBBS1);
    const dim_t x0 = dim_t(block.x - b2 * unsigned(nBBS0)) * blockDim.x;
    const dim_t y0 = dim_t(block.y - b3 * unsigned(nBBS1)) * blockDim.y;
    const T *src = in.pointer + b2 * in.strides[2] + b3 * in.strides[3];
    const dim_t d0 = in.dims[0], d1 = in.dims[1];
    for (int b = threadIdx.y; b < tileY; b += blockDim.y) {
        const dim_t y = clampIndex(y0 + b - h, d1);
        for (int a = threadIdx.x; a < tileX; a += blockDim.x) {
            const dim_t x = clampIndex(x0 + a - h, d0);
            tile[a + b * tileX] = src[x * in.strides[0] + y * in.strides[1]];
        }
    }
    __syncthreads();
    const dim_t gx = x0 + threadIdx.x, gy = y0 + threadIdx.y;
    if (gx >= d0 || gy >= d1) return;
    const T *mask = reinterpret_cast<const T *>(cMorphMask);
    T acc = tile[(threadIdx.x + h) + (threadIdx.y + h) * tileX];
    QL_UNROLL
    for (int j = 0; j < windLen; ++j) {
        QL_UNROLL
        for (int i = 0; i < windLen; ++i) {
            if (selects(mask[i + j * windLen]))
                acc = MorphOp<T, isDilation>::apply(
                    acc, tile[(threadIdx.x + i) + (threadIdx.y + j) * tileX]);
        }
    }
    out.pointer[gx * out.strides[0] + gy * out.strides[1] + b2 * out.strides[2] +
                b3 * out.strides[3]] = acc;
}

template <typename T, bool isDilation, int windLen>
void launchMorph(Param<T> out, CParam<T> in) {
    const dim_t nBBS0 = divUp(in.dims[0], kMorphBlock), nBBS1 = divUp(in.dims[1], kMorphBlock);
    const int tile = kMorphBlock + 2 * (windLen / 2);
    const LaunchGeometry geometry =
        blocksOver(dim3(kMorphBlock, kMorphBlock), nBBS0 * in.dims[2], nBBS1 * in.dims[3], 1,
                   size_t(tile) * size_t(tile) * sizeof(T));
    QL_CUDA_RUN((morphKernel<T, isDilation, windLen>), geometry, out, in, int(nBBS0), int(nBBS1),
                geometry.grid);
}

constexpr int kLineBlock = 256;

// One pass of a window of ones along dimension dim: grid x walks dim 0,
// grid y dim 1, grid z the images of dims 2 and 3; out is dense.
template <typename T, bool isDilation>
__global__ void morphLineKernel(Param<T> out, CParam<T> in, int windLen, int dim, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const dim_t x = dim_t(block.x) * blockDim.x + threadIdx.x, y = block.y;
    const dim_t d0 = in.dims[0], d1 = in.dims[1];
    if (x >= d0) return;
    const dim_t b2 = block.z % in.dims[2], b3 = block.z / in.dims[2];
    const T *src = in.pointer + b2 * in.strides[2] + b3 * in.strides[3];
    const dim_t s0 = in.strides[0], s1 = in.strides[1];
    const int h = windLen / 2;
    T acc = src[x * s0 + y * s1];
    for (int k = -h; k <= h; ++k) {
        const dim_t at =
            dim == 0 ? clampIndex(x + k, d0) * s0 + y * s1 : x * s0 + clampIndex(y + k, d1) * s1;
        acc = MorphOp<T, isDilation>::apply(acc, src[at]);
    }
    out.pointer[x + y * out.strides[1] + dim_t(block.z) * out.strides[2]] = acc;
}

}  // namespace

template <typename T, bool isDilation>
void morphLine(Param<T> out, CParam<T> in, int windLen, int dim) {
    const LaunchGeometry geometry = blocksOver(dim3(kLineBlock), divUp(in.dims[0], kLineBlock),
                                               in.dims[1], in.dims[2] * in.dims[3]);
    QL_CUDA_RUN((morphLineKernel<T, isDilation>), geometry, out, in, windLen, dim, geometry.grid);
}

template <typename T, bool isDilation>
void morph(Param<T> out, CParam<T> in, CParam<T> mask, int windLen) {
    QL_CUDA_CHECK(cudaMemcpyToSymbolAsync(
        cMorphMask, mask.pointer, size_t(windLen) * size_t(windLen) * sizeof(T), 0,
        cudaMemcpyDeviceToDevice, cuda::deviceStream(cuda::activeDeviceIndex())));
    switch (windLen) {
        case 3:
            launchMorph<T, isDilation, 3>(out, in);
            break;
        case 5:
            launchMorph<T, isDilation, 5>(out, in);
            break;
        case 7:
            launchMorph<T, isDilation, 7>(out, in);
            break;
        case 9:
            launchMorph<T, isDilation, 9>(out, in);
            break;
        case 11:
            launchMorph<T, isDilation, 11>(out, in);
            break;
        case 13:
            launchMorph<T, isDilation, 13>(out, in);
            break;
        case 15:
            launchMorph<T, isDilation, 15>(out, in);
            break;
        case 17:
            launchMorph<T, isDilation, 17>(out, in);
            break;
        case 19:
            launchMorph<T, isDilation, 19>(out, in);
            break;
        default:
            QL_ERROR("Morphology windows have an odd length of 3 to 19", QL_ERR_INVALID_SIZE);
    }
}

bool morphChecksMaskOnDevice() { return false; }

const char *morphSquareText() { return "Only square masks are supported in cuda morph currently"; }
const char *morphSizeText() {
    return "Upto 19x19 square kernels are only supported in cuda currently";
}
const char *morphCubeText() { return "Only cube masks are supported in CUDA backend"; }
const char *morph3dSizeText() { return "Upto 7x7x7 kernels are only supported in CUDA backend"; }

QL_MORPH_INSTANCES(morph)
QL_MORPH_INSTANCES(morphLine)

}  // namespace kernel
}  // namespace cuda
