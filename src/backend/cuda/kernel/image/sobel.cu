// The 3 x 3 Sobel kernel and its launcher: blocks of 16 x 16 threads, each
// staging its pixels with a one-pixel border (zero outside the slice) in
// shared memory, then forming both derivatives in single precision.
#include <image/sobel.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr int kSobelBlock = 16;
constexpr int kSobelTile = kSobelBlock + 2;

// A single-precision result as To: integers truncated toward zero and
// limited to the s32 range.
template <typename To>
__device__ __forceinline__ To sobelStore(float v) {
    if (v >= 2147483647.f) return To(2147483647);
    if (v <= -2147483648.f) return To(-2147483647 - 1);
    return To(v);
}
template <>
__device__ __forceinline__ float sobelStore<float>(float v) {
    return v;
}
template <>
__device__ __forceinline__ double sobelStore<double>(float v) {
    return double(v);
}

// Grid x walks the blocks of dims 0 and 2, grid y those of dims 1 and 3.
template <typename Ti, typename To>
__global__ void __launch_bounds__(kSobelBlock *kSobelBlock)
    sobel3x3(Param<To> dx, Param<To> dy, CParam<Ti> in, int nBBS0, int nBBS1, BlockGrid grid) {
    QL_CUDA_SHARED(Ti, shrdMem, [kSobelTile * kSobelTile]);
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const int tx = threadIdx.x, ty = threadIdx.y;
    const unsigned b2 = block.x / unsigned(nBBS0), b3 = block.y / unsigned(nBBS1);
    const dim_t x0 = dim_t(block.x - b2 * unsigned(nBBS0)) * kSobelBlock;
    const dim_t y0 = dim_t(block.y - b3 * unsigned(nBBS1)) * kSobelBlock;
    const Ti *src = in.pointer + b2 * in.strides[2] + b3 * in.strides[3];
    const dim_t d0 = in.dims[0], d1 = in.dims[1];
    // Cell a + 18 b holds the slice value at (x0 + a - 1, y0 + b - 1).
    for (int b = ty; b < kSobelTile; b += kSobelBlock) {
        const dim_t y = y0 + b - 1;
        for (int a = tx; a < kSobelTile; a += kSobelBlock) {
            const dim_t x = x0 + a - 1;
            shrdMem[a + b * kSobelTile] = (x >= 0 && x < d0 && y >= 0 && y < d1)
                                              ? src[x * in.strides[0] + y * in.strides[1]]
                                              : Ti(0);
        }
    }
    __syncthreads();
    const dim_t gx = x0 + tx, gy = y0 + ty;
    if (gx >= d0 || gy >= d1) return;
    const Ti *c = shrdMem + (tx + 1) + (ty + 1) * kSobelTile;
    // v(p, q): p along dim 0, q along dim 1.
    auto v = [&](int p, int q) { return float(c[p + q * kSobelTile]); };
    const float gradX =
        ((v(-1, -1) + v(1, -1)) - (v(-1, 1) + v(1, 1))) + 2.f * (v(0, -1) - v(0, 1));
    const float gradY =
        ((v(-1, -1) + v(-1, 1)) - (v(1, -1) + v(1, 1))) + 2.f * (v(-1, 0) - v(1, 0));
    dx.pointer[gx + gy * dx.strides[1] + b2 * dx.strides[2] + b3 * dx.strides[3]] =
        sobelStore<To>(gradX);
    dy.pointer[gx + gy * dy.strides[1] + b2 * dy.strides[2] + b3 * dy.strides[3]] =
        sobelStore<To>(gradY);
}

}  // namespace

template <typename Ti, typename To>
void sobel(Param<To> dx, Param<To> dy, CParam<Ti> in) {
    const dim_t nBBS0 = divUp(in.dims[0], kSobelBlock), nBBS1 = divUp(in.dims[1], kSobelBlock);
    const LaunchGeometry geometry =
        blocksOver(dim3(kSobelBlock, kSobelBlock), nBBS0 * in.dims[2], nBBS1 * in.dims[3]);
    QL_CUDA_RUN((sobel3x3<Ti, To>), geometry, dx, dy, in, int(nBBS0), int(nBBS1), geometry.grid);
}

QL_SOBEL_INSTANCES(sobel)

}  // namespace kernel
}  // namespace cuda
