// The median filter kernels and their launcher: one kernel per element
// type, border mode and odd window side 3 to 15. Each block stages its 16 x
// 16 pixels and a halo of w / 2 in shared memory; each thread then selects
// its window's median from the tile by ranking order-preserving unsigned
// keys of the values (image/median_rank_rules.h, shared with the OpenCL
// program); the 3 x 3 and 5 x 5 windows sort their few keys by a selection
// network instead.
#include <image/medfilt.hpp>
#include <image/morph_types.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <kernel/unroll.hpp>
#include <tables/type_table.hpp>

#define QL_MEDIAN_EXCHANGE(a, b)                \
    {                                           \
        const auto lo_ = (b) < (a) ? (b) : (a); \
        (b) = (b) < (a) ? (a) : (b);            \
        (a) = lo_;                              \
    }
#include <image/median_network_rules.h>

namespace cuda {
namespace kernel {

namespace {

constexpr int kMedBlock = 16;

// Unsigned keys whose order is the order of the values: integers with their
// sign bit flipped, floating values by their bits (negative ones inverted),
// NaN above everything.
template <typename T>
struct MedianKey {
    using K = unsigned;
    static constexpr int bits = 8 * int(sizeof(T));
    static __device__ __forceinline__ K of(T v) {
        const K mask = K(0xffffffffffffffffull >> (64 - bits));
        const K u = K(v) & mask;
        return T(-1) < T(0) ? (u ^ (K(1) << (bits - 1))) : u;
    }
    static __device__ __forceinline__ T value(K k) {
        return T(-1) < T(0) ? T(k ^ (K(1) << (bits - 1))) : T(k);
    }
};

template <>
struct MedianKey<float> {
    using K = unsigned;
    static constexpr int bits = 32;
    static __device__ __forceinline__ K of(float v) {
        if (v != v) return ~K(0);
        const K u = __float_as_uint(v);
        return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
    }
    static __device__ __forceinline__ float value(K k) {
        return __uint_as_float((k & 0x80000000u) ? (k & 0x7fffffffu) : ~k);
    }
};

template <>
struct MedianKey<double> {
    using K = unsigned long long;
    static constexpr int bits = 64;
    static __device__ __forceinline__ K of(double v) {
        if (v != v) return ~K(0);
        const K u = K(__double_as_longlong(v));
        return (u >> 63) ? ~u : (u | (K(1) << 63));
    }
    static __device__ __forceinline__ double value(K k) {
        return __longlong_as_double((long long)((k >> 63) ? (k & ~(K(1) << 63)) : ~k));
    }
};

// The rank selection of the larger windows, shared with the OpenCL program.
#define QL_MEDIAN_RANK_FN             \
    template <typename T, typename K> \
    __device__ __forceinline__
#define QL_MEDIAN_LOCAL
#define QL_MEDIAN_KEY_OF(v) MedianKey<T>::of(v)
#define QL_MEDIAN_KEY_BITS MedianKey<T>::bits
#include <image/median_rank_rules.h>

// The image position x of a window cell, mirrored once about the edge
// element and clamped into the image, so that no read leaves it however
// narrow the image is; -1 for a zero cell.
template <ql_border_type pad>
__device__ __forceinline__ dim_t borderIndex(dim_t x, dim_t d) {
    if (pad == QL_PAD_ZERO) return (x < 0 || x >= d) ? -1 : x;
    if (x < 0) x = -x;
    if (x >= d) x = 2 * (d - 1) - x;
    return x < 0 ? 0 : (x >= d ? d - 1 : x);
}

// Grid x walks the blocks of dims 0 and 2, grid y those of dims 1 and 3.
template <typename T, ql_border_type pad, int w>
__global__ void __launch_bounds__(kMedBlock *kMedBlock)
    medfiltKernel(Param<T> out, CParam<T> in, int nBBS0, int nBBS1, BlockGrid grid) {
    using Key = MedianKey<T>;
    using K = typename Key::K;
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    constexpr int h = w / 2;
    const int tileLen = kMedBlock + 2 * h;
    T *tile = dynamicSharedMemory<T>();
    const unsigned b2 = block.x / unsigned(nBBS0), b3 = block.y / unsigned(nBBS1);
    const dim_t x0 = dim_t(block.x - b2 * unsigned(nBBS0)) * kMedBlock;
    const dim_t y0 = dim_t(block.y - b3 * unsigned(nBBS1)) * kMedBlock;
    const T *src = in.pointer + b2 * in.strides[2] + b3 * in.strides[3];
    const dim_t d0 = in.dims[0], d1 = in.dims[1];
    for (int b = threadIdx.y; b < tileLen; b += blockDim.y) {
        const dim_t y = borderIndex<pad>(y0 + b - h, d1);
        for (int a = threadIdx.x; a < tileLen; a += blockDim.x) {
            const dim_t x = borderIndex<pad>(x0 + a - h, d0);
            tile[a + b * tileLen] =
                (x < 0 || y < 0) ? T(0) : src[x * in.strides[0] + y * in.strides[1]];
        }
    }
    __syncthreads();
    const dim_t gx = x0 + threadIdx.x, gy = y0 + threadIdx.y;
    if (gx >= d0 || gy >= d1) return;
    const T *win = tile + threadIdx.x + threadIdx.y * tileLen;
    K result = 0;
    if constexpr (w <= 5) {
        // The small windows by a selection network of the keys.
        K p[w * w];
        QL_UNROLL
        for (int j = 0; j < w; ++j) {
            QL_UNROLL
            for (int i = 0; i < w; ++i) p[i + j * w] = Key::of(win[i + j * tileLen]);
        }
        if constexpr (w == 3)
            QL_MEDIAN9(p);
        else
            QL_MEDIAN25(p);
        result = p[(w * w - 1) / 2];
    } else {
        result = ql_window_median_key<T, K>(win, tileLen, w);
    }
    out.pointer[gx * out.strides[0] + gy * out.strides[1] + b2 * out.strides[2] +
                b3 * out.strides[3]] = Key::value(result);
}

template <typename T, ql_border_type pad, int w>
void launchMedfilt(Param<T> out, CParam<T> in) {
    const dim_t nBBS0 = divUp(in.dims[0], kMedBlock), nBBS1 = divUp(in.dims[1], kMedBlock);
    const size_t tile = size_t(kMedBlock + 2 * (w / 2));
    const LaunchGeometry geometry = blocksOver(dim3(kMedBlock, kMedBlock), nBBS0 * in.dims[2],
                                               nBBS1 * in.dims[3], 1, tile * tile * sizeof(T));
    QL_CUDA_RUN((medfiltKernel<T, pad, w>), geometry, out, in, int(nBBS0), int(nBBS1),
                geometry.grid);
}

}  // namespace

template <typename T, ql_border_type pad>
void medfilt(Param<T> out, CParam<T> in, int w) {
    switch (w) {
        case 3:
            launchMedfilt<T, pad, 3>(out, in);
            break;
        case 5:
            launchMedfilt<T, pad, 5>(out, in);
            break;
        case 7:
            launchMedfilt<T, pad, 7>(out, in);
            break;
        case 9:
            launchMedfilt<T, pad, 9>(out, in);
            break;
        case 11:
            launchMedfilt<T, pad, 11>(out, in);
            break;
        case 13:
            launchMedfilt<T, pad, 13>(out, in);
            break;
        case 15:
            launchMedfilt<T, pad, 15>(out, in);
            break;
        default:
            QL_ERROR("Median windows have an odd side of 3 to 15", QL_ERR_INVALID_ARGUMENT);
    }
}

QL_MEDFILT_INSTANCES(medfilt)

}  // namespace kernel
}  // namespace cuda
