// The bilateral filter kernel and its launcher: one kernel per input type.
// Each block stages its 16 x 16 pixels of one plane and a clamped halo of r
// pixels in shared memory, with the table of the (2r + 1)^2 spatial
// weights behind the tile; each thread then forms its pixel's weighted mean
// from shared memory alone.
#include <image/bilateral.hpp>
#include <image/smoothing_plan.hpp>
#include <image/smoothing_types.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <kernel/unroll.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr int kBlock = smoothing::kBlock;

__device__ __forceinline__ dim_t clampIndex(dim_t v, dim_t extent) {
    return v < 0 ? 0 : (v >= extent ? extent - 1 : v);
}

__device__ __forceinline__ float multiplyAdd(float a, float b, float c) { return fmaf(a, b, c); }
__device__ __forceinline__ double multiplyAdd(double a, double b, double c) { return fma(a, b, c); }

// Grid x walks the blocks of dims 0 and 2, grid y those of dims 1 and 3.
template <typename inType, typename outType>
__global__ void __launch_bounds__(kBlock *kBlock)
    bilateralKernel(Param<outType> out, CParam<inType> in, float sigma_space, float sigma_color,
                    int radius, int nBBS0, int nBBS1, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const int window = 2 * radius + 1;
    const int tileLen = kBlock + 2 * radius;
    outType *tile = dynamicSharedMemory<outType>();
    outType *gauss2d = tile + tileLen * tileLen;
    const float variance_space = sigma_space * sigma_space;
    const float variance_range = sigma_color * sigma_color;
    const unsigned b2 = block.x / unsigned(nBBS0), b3 = block.y / unsigned(nBBS1);
    const dim_t x0 = dim_t(block.x - b2 * unsigned(nBBS0)) * kBlock;
    const dim_t y0 = dim_t(block.y - b3 * unsigned(nBBS1)) * kBlock;
    const inType *src = in.pointer + b2 * in.strides[2] + b3 * in.strides[3];
    const dim_t d0 = in.dims[0], d1 = in.dims[1];
    for (int j = threadIdx.y; j < window; j += blockDim.y)
        for (int i = threadIdx.x; i < window; i += blockDim.x) {
            const int x = i - radius, y = j - radius;
            gauss2d[i + j * window] =
                outType(expf(float(x * x + y * y) / (-2.0f * variance_space)));
        }
    for (int b = threadIdx.y; b < tileLen; b += blockDim.y) {
        const dim_t y = clampIndex(y0 + b - radius, d1);
        for (int a = threadIdx.x; a < tileLen; a += blockDim.x) {
            const dim_t x = clampIndex(x0 + a - radius, d0);
            tile[a + b * tileLen] = outType(src[x * in.strides[0] + y * in.strides[1]]);
        }
    }
    __syncthreads();
    const dim_t gx = x0 + threadIdx.x, gy = y0 + threadIdx.y;
    if (gx >= d0 || gy >= d1) return;
    const outType *win = tile + threadIdx.x + threadIdx.y * tileLen;
    const outType centre = win[radius + radius * tileLen];
    outType res = 0, norm = 0;
    QL_NO_UNROLL
    for (int j = 0; j < window; ++j) {
        QL_NO_UNROLL
        for (int i = 0; i < window; ++i) {
            const outType v = win[i + j * tileLen];
            const float d = float(centre - v);
            const float g = expf((d * d) / (-2.0f * variance_range));
            const outType w = gauss2d[i + j * window] * outType(g);
            norm += w;
            res = multiplyAdd(v, w, res);
        }
    }
    out.pointer[gx * out.strides[0] + gy * out.strides[1] + b2 * out.strides[2] +
                b3 * out.strides[3]] = res / norm;
}

}  // namespace

template <typename inType, typename outType>
void bilateral(Param<outType> out, CParam<inType> in, float sigma_space, float sigma_color) {
    const int radius = smoothing::bilateralRadius(sigma_space);
    const dim_t nBBS0 = divUp(in.dims[0], kBlock), nBBS1 = divUp(in.dims[1], kBlock);
    const size_t shared = smoothing::bilateralSharedElements(radius) * sizeof(outType);
    const LaunchGeometry geometry =
        blocksOver(dim3(kBlock, kBlock), nBBS0 * in.dims[2], nBBS1 * in.dims[3], 1, shared);
    QL_CUDA_RUN((bilateralKernel<inType, outType>), geometry, out, in, sigma_space, sigma_color,
                radius, int(nBBS0), int(nBBS1), geometry.grid);
}

QL_BILATERAL_INSTANCES(bilateral)

}  // namespace kernel
}  // namespace cuda
