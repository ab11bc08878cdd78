// The mean-shift kernel and its launcher: one kernel per element type and
// channel count (one for grey planes, three for colour images). Each block
// stages its 16 x 16 pixels and a clamped halo of r pixels, every channel
// as single-precision values (the filter's arithmetic), in shared memory;
// each thread then moves its pixel's colour from the tile alone, by the walk
// it shares with the OpenCL program (image/meanshift_rules.h).
#include <image/meanshift.hpp>
#include <image/smoothing_plan.hpp>
#include <image/smoothing_types.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <kernel/unroll.hpp>
#include <tables/type_table.hpp>

#include <type_traits>

#define QL_MEANSHIFT_FN \
    template <int CH>   \
    static __device__ __forceinline__
#define QL_MEANSHIFT_LOCAL
#define QL_MEANSHIFT_FMA(a, b, c) fmaf(a, b, c)
#define QL_MEANSHIFT_DIV(a, b) __fdiv_rn(a, b)
#define QL_MEANSHIFT_TO_INT(x) __float2int_rz(x)
#include <image/meanshift_rules.h>

namespace cuda {
namespace kernel {

namespace {

constexpr int kBlock = smoothing::kBlock;

__device__ __forceinline__ dim_t clampIndex(dim_t v, dim_t extent) {
    return v < 0 ? 0 : (v >= extent ? extent - 1 : v);
}

// A colour back in T: integers truncated toward zero, saturating (the means
// of the narrow types always lie in their range).
template <typename T>
__device__ __forceinline__ T fromFloat(float v) {
    if constexpr (std::is_same<T, float>::value) {
        return v;
    } else if constexpr (std::is_same<T, double>::value) {
        return double(v);
    } else if constexpr (sizeof(T) == 8) {
        if constexpr (std::is_signed<T>::value)
            return T(__float2ll_rz(v));
        else
            return T(__float2ull_rz(v));
    } else if constexpr (std::is_signed<T>::value) {
        return T(__float2int_rz(v));
    } else {
        return T(__float2uint_rz(v));
    }
}

// Grid x walks the blocks of dim 0 (and of dim 2 for grey planes), grid y
// those of dims 1 and 3.
template <typename T, int CH>
__global__ void __launch_bounds__(kBlock *kBlock)
    meanshiftKernel(Param<T> out, CParam<T> in, int radius, float cvar, unsigned iter, int nBBS0,
                    int nBBS1, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const int side = kBlock + 2 * radius;
    const int plane = side * side;
    float *tile = dynamicSharedMemory<float>();
    const unsigned b2 = block.x / unsigned(nBBS0), b3 = block.y / unsigned(nBBS1);
    const dim_t x0 = dim_t(block.x - b2 * unsigned(nBBS0)) * kBlock;
    const dim_t y0 = dim_t(block.y - b3 * unsigned(nBBS1)) * kBlock;
    const T *src = in.pointer + b2 * in.strides[2] + b3 * in.strides[3];
    const dim_t d0 = in.dims[0], d1 = in.dims[1];
    for (int b = threadIdx.y; b < side; b += blockDim.y) {
        const dim_t y = clampIndex(y0 + b - radius, d1);
        for (int a = threadIdx.x; a < side; a += blockDim.x) {
            const T *px = src + clampIndex(x0 + a - radius, d0) * in.strides[0] + y * in.strides[1];
            QL_UNROLL
            for (int k = 0; k < CH; ++k)
                tile[k * plane + a + b * side] = float(px[k * in.strides[2]]);
        }
    }
    __syncthreads();
    const dim_t gx = x0 + threadIdx.x, gy = y0 + threadIdx.y;
    if (gx >= d0 || gy >= d1) return;
    const float *centre = tile + (threadIdx.x + radius) + (threadIdx.y + radius) * side;
    float c[CH];
    ql_mean_shift<CH>(centre, c, side, plane, radius, cvar, iter);
    T *dst = out.pointer + b2 * out.strides[2] + b3 * out.strides[3] + gx * out.strides[0] +
             gy * out.strides[1];
    QL_UNROLL
    for (int k = 0; k < CH; ++k) dst[k * out.strides[2]] = fromFloat<T>(c[k]);
}

}  // namespace

template <typename T, bool isColor>
void meanshift(Param<T> out, CParam<T> in, float s_sigma, float c_sigma, unsigned iter) {
    constexpr int channels = isColor ? 3 : 1;
    const int radius = smoothing::meanShiftRadius(s_sigma);
    const float cvar = c_sigma * c_sigma;
    const dim_t nBBS0 = divUp(in.dims[0], kBlock), nBBS1 = divUp(in.dims[1], kBlock);
    const LaunchGeometry geometry =
        blocksOver(dim3(kBlock, kBlock), isColor ? nBBS0 : nBBS0 * in.dims[2], nBBS1 * in.dims[3],
                   1, smoothing::meanShiftSharedBytes(radius, channels));
    QL_CUDA_RUN((meanshiftKernel<T, channels>), geometry, out, in, radius, cvar, iter, int(nBBS0),
                int(nBBS1), geometry.grid);
}

QL_MEANSHIFT_INSTANCES(meanshift)

}  // namespace kernel
}  // namespace cuda
