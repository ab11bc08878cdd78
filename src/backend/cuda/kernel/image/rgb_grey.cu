// The grey of an RGB image and its launcher, one instance per element type.
#include <image/color.hpp>

#include <kernel/launch.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kTile = 16;

// Products and sums rounded on their own, never fused into one step.
__device__ __forceinline__ float product(float a, float b) { return __fmul_rn(a, b); }
__device__ __forceinline__ double product(double a, double b) { return __dmul_rn(a, b); }
__device__ __forceinline__ float sum(float a, float b) { return __fadd_rn(a, b); }
__device__ __forceinline__ double sum(double a, double b) { return __dadd_rn(a, b); }

// One thread per pixel: the image of the batch is blockIdx.x / nBBS, the
// pixel (x, y) within it; b B + (r R + g G) of its three planes.
template <typename T>
__global__ void grey(Param<T> out, CParam<T> in, T r, T g, T b, unsigned nBBS, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned batch = block.x / nBBS;
    const dim_t x = dim_t(block.x - batch * nBBS) * blockDim.x + threadIdx.x;
    const dim_t y = dim_t(block.y) * blockDim.y + threadIdx.y;
    if (x >= out.dims[0] || y >= out.dims[1]) return;
    const dim_t i0 = x * in.strides[0] + y * in.strides[1] + batch * in.strides[3];
    const dim_t s2 = in.strides[2];
    const T rg = sum(product(in.pointer[i0], r), product(in.pointer[i0 + s2], g));
    out.pointer[x + y * out.strides[1] + batch * out.strides[3]] =
        sum(product(in.pointer[i0 + 2 * s2], b), rg);
}

}  // namespace

template <typename T>
void rgb2grey_convert(Param<T> out, CParam<T> in, const T r, const T g, const T b) {
    const dim3 threads(kTile, kTile);
    const dim_t nBBS = divUp(out.dims[0], kTile);
    const LaunchGeometry geometry =
        blocksOver(threads, nBBS * out.dims[3], divUp(out.dims[1], kTile));
    QL_CUDA_RUN((grey<T>), geometry, out, in, r, g, b, static_cast<unsigned>(nBBS), geometry.grid);
}

template void rgb2grey_convert<float>(Param<float>, CParam<float>, float, float, float);
template void rgb2grey_convert<double>(Param<double>, CParam<double>, double, double, double);

}  // namespace kernel
}  // namespace cuda
