// FAST corners on the CUDA backend: the segment test of each pixel against
// the 16-pixel circle of radius 3 (the arc found by one lookup in a table of
// the longest circular runs of a 16-bit mask), the optional 3 x 3
// suppression with a count per 64 x 64 tile, and the compaction of the
// corners into slots reserved per tile by one atomic addition.
#include <vision/corner_rules.hpp>
#include <vision/corners.hpp>
#include <tables/instances.hpp>

#include <core/DeviceCache.hpp>
#include <err_cuda.hpp>
#include <kernel/launch.hpp>
#include <kernel/unroll.hpp>
#include <kernel/vision/corner_kernels.hpp>
#include <memory.hpp>
#include <tables/type_table.hpp>

#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

namespace cuda {
namespace kernel {

namespace {

constexpr int kFastBlock = 16;
constexpr int kFastTile = kFastBlock + 6;
constexpr unsigned kTileSide = 64;

// Entry m: the longest circular run of set bits of m when at least 9, else
// 0. Uploaded once per device (see fastTable below).
__constant__ unsigned char FAST_LUT[65536];

// The circle offset of position k along the second dimension, and along the
// first.
__device__ __forceinline__ int circleJ(int k) { return max(-3, min(3, min(k - 4, 12 - k))); }
__device__ __forceinline__ int circleI(int k) { return circleJ((k + 4) & 15); }

// The type the segment test compares in: one that holds every value of T
// exactly.
template <typename T>
using FastReal =
    typename std::conditional<sizeof(T) < 4 || std::is_same<T, float>::value, float, double>::type;

template <typename R>
__device__ __forceinline__ R nextValue(R v, R towards) {
    if constexpr (std::is_same<R, float>::value)
        return nextafterf(v, towards);
    else
        return nextafter(v, towards);
}

// The bounds of the segment test and what a score map holds, shared with the
// OpenCL program.
#define QL_FAST_FN static __device__ __forceinline__
#define QL_FAST_REAL_FN       \
    template <typename FastR> \
    static __device__ __forceinline__
#define QL_FAST_REAL FastR
#define QL_FAST_NEXT_UP(v) nextValue<FastR>(v, FastR(INFINITY))
#define QL_FAST_NEXT_DOWN(v) nextValue<FastR>(v, FastR(-INFINITY))
#include <vision/fast_rules.h>

// 1 when v is brighter than the bounds, -1 when darker, 0 when similar.
template <typename R>
__device__ __forceinline__ int fastClass(R v, R lo, R hi) {
    return v <= lo ? -1 : (v >= hi ? 1 : 0);
}

template <typename R, typename T>
__device__ __forceinline__ R tileAt(const T *tile, int a, int b) {
    return static_cast<R>(tile[b * kFastTile + a]);
}

// Whether the opposite circle positions k and k + 8 are both similar.
template <typename R, typename T>
__device__ __forceinline__ bool pairSimilar(const T *tile, int tx, int ty, int k, R lo, R hi) {
    const R a = tileAt<R>(tile, tx + 3 + circleI(k), ty + 3 + circleJ(k));
    const R b = tileAt<R>(tile, tx + 3 + circleI(k + 8), ty + 3 + circleJ(k + 8));
    return fastClass(a, lo, hi) == 0 && fastClass(b, lo, hi) == 0;
}

// Fills the 22 x 22 tile of the block's pixels and their 3-pixel apron with
// the pixels that lie inside the image.
template <typename T>
__device__ void load_shared_image(T *tile, CParam<T> in, unsigned x0, unsigned y0) {
    const unsigned d0 = unsigned(in.dims[0]), d1 = unsigned(in.dims[1]);
    for (int b = threadIdx.y; b < kFastTile; b += kFastBlock) {
        const unsigned j = y0 + unsigned(b);
        for (int a = threadIdx.x; a < kFastTile; a += kFastBlock) {
            const unsigned i = x0 + unsigned(a);
            if (i < d0 && j < d1) tile[b * kFastTile + a] = in.pointer[j * d0 + i];
        }
    }
}

// The segment test and score of the thread's pixel, read from the tile:
// QL_FAST_NONE when it is no corner. Each excess is taken in the comparison
// type, at least 0 for a pixel that passes, and summed in float.
template <typename T, unsigned arcLength>
__device__ float locate_features_core(const T *tile, float thr) {
    using R = FastReal<T>;
    const int tx = threadIdx.x, ty = threadIdx.y;
    const R p = tileAt<R>(tile, tx + 3, ty + 3);
    const R t = R(thr);
    R lo, hi;
    ql_fast_bounds<R>(p, t, &lo, &hi);
    if (pairSimilar(tile, tx, ty, 4, lo, hi)) return QL_FAST_NONE;
    if (pairSimilar(tile, tx, ty, 2, lo, hi) || pairSimilar(tile, tx, ty, 0, lo, hi) ||
        pairSimilar(tile, tx, ty, 6, lo, hi))
        return QL_FAST_NONE;
    if (pairSimilar(tile, tx, ty, 3, lo, hi) || pairSimilar(tile, tx, ty, 1, lo, hi) ||
        pairSimilar(tile, tx, ty, 7, lo, hi) || pairSimilar(tile, tx, ty, 5, lo, hi))
        return QL_FAST_NONE;
    unsigned bright = 0, dark = 0;
    float sBright = 0.0f, sDark = 0.0f;
    QL_UNROLL
    for (int k = 0; k < 16; ++k) {
        const R v = tileAt<R>(tile, tx + 3 + circleI(k), ty + 3 + circleJ(k));
        const R d = v - p;
        const float w = static_cast<float>((d < R(0) ? -d : d) - t);
        if (v >= hi) {
            bright |= 1u << k;
            sBright += w;
        }
        if (v <= lo) {
            dark |= 1u << k;
            sDark += w;
        }
    }
    if (FAST_LUT[bright] >= arcLength || FAST_LUT[dark] >= arcLength) return fmaxf(sBright, sDark);
    return QL_FAST_NONE;
}

template <typename T, unsigned arcLength>
__global__ void __launch_bounds__(kFastBlock *kFastBlock)
    locate_features(CParam<T> in, float *score, float thr, unsigned edge, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    T *tile = dynamicSharedMemory<T>();
    const unsigned x0 = block.x * kFastBlock + edge - 3, y0 = block.y * kFastBlock + edge - 3;
    load_shared_image(tile, in, x0, y0);
    __syncthreads();
    const unsigned d0 = unsigned(in.dims[0]), d1 = unsigned(in.dims[1]);
    const unsigned i = block.x * kFastBlock + threadIdx.x + edge;
    const unsigned j = block.y * kFastBlock + threadIdx.y + edge;
    if (i >= d0 - edge || j >= d1 - edge) return;
    score[j * d0 + i] = locate_features_core<T, arcLength>(tile, thr);
}

// The larger of two scores; a NaN score takes no part.
struct ScoreMax {
    __device__ __forceinline__ float operator()(float a, float b) const { return fmaxf(a, b); }
};

// One block per 64 x 64 tile; the tiles of the logical grid, row by row.
template <bool nonMax>
__global__ void __launch_bounds__(256)
    non_max_counts(unsigned *counts, unsigned *offsets, unsigned *total, float *flags,
                   const float *score, unsigned d0, unsigned d1, unsigned edge, BlockGrid grid) {
    QL_CUDA_SHARED(unsigned, s_counts, [256]);
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    unsigned count = 0;
    for (unsigned m = 0; m < 8; ++m) {
        const unsigned j = block.y * kTileSide + threadIdx.y + 8 * m;
        for (unsigned n = 0; n < 2; ++n) {
            const unsigned i = block.x * kTileSide + threadIdx.x + 32 * n;
            if (!ql_fast_reported(i, j, d0, d1, edge)) continue;
            const float v = score[j * d0 + i];
            if (!ql_fast_corner(v)) {
                if (nonMax) flags[j * d0 + i] = QL_FAST_NONE;
                continue;
            }
            if (nonMax) {
                const float top = ql_neighbour_max<ScoreMax>(score, d0, i, j);
                const float kept = v > top ? v : QL_FAST_NONE;
                flags[j * d0 + i] = kept;
                if (ql_fast_corner(kept)) ++count;
            } else {
                ++count;
            }
        }
    }
    const unsigned tid = threadIdx.y * 32 + threadIdx.x;
    s_counts[tid] = count;
    __syncthreads();
    for (unsigned s = 128; s > 0; s >>= 1) {
        if (tid < s) s_counts[tid] += s_counts[tid + s];
        __syncthreads();
    }
    if (tid == 0) {
        const unsigned tileTotal = s_counts[0];
        const unsigned first = tileTotal > 0 ? atomicAdd(total, tileTotal) : 0u;
        const unsigned tile = block.y * grid.x + block.x;
        counts[tile] = tileTotal;
        offsets[tile] = first;
    }
}

__global__ void __launch_bounds__(256)
    get_features(float *x, float *y, float *score, const float *flags, const unsigned *counts,
                 const unsigned *offsets, unsigned total, unsigned d0, unsigned d1, unsigned edge,
                 BlockGrid grid) {
    QL_CUDA_SHARED(unsigned, s_count, );
    QL_CUDA_SHARED(unsigned, s_slot, );
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const unsigned tile = block.y * grid.x + block.x;
    if (threadIdx.x == 0 && threadIdx.y == 0) {
        s_count = counts[tile];
        s_slot = offsets[tile];
    }
    __syncthreads();
    if (s_count == 0) return;
    for (unsigned m = 0; m < 8; ++m) {
        const unsigned j = block.y * kTileSide + threadIdx.y + 8 * m;
        for (unsigned n = 0; n < 2; ++n) {
            const unsigned i = block.x * kTileSide + threadIdx.x + 32 * n;
            if (!ql_fast_reported(i, j, d0, d1, edge)) continue;
            const float v = flags[j * d0 + i];
            if (!ql_fast_corner(v)) continue;
            const unsigned slot = atomicAdd(&s_slot, 1u);
            if (slot >= total) return;
            x[slot] = float(j);
            y[slot] = float(i);
            score[slot] = v;
        }
    }
}

// Uploads the arc table to the active device once.
void fastTable() {
    struct Uploaded {};
    static auto *cache = new common::DeviceCache<int, Uploaded, int>(
        "fast_arc_table", common::CachePolicy::unbounded());
    const int device = activeDeviceIndex();
    cache->get(device, 0, [&] {
        std::vector<unsigned char> table(65536);
        for (unsigned m = 0; m < 65536; ++m) table[m] = vision::fastArcRun(m);
        const cudaStream_t stream = deviceStream(device);
        QL_CUDA_CHECK(cudaMemcpyToSymbolAsync(FAST_LUT, table.data(), table.size(), 0,
                                              cudaMemcpyHostToDevice, stream));
        QL_CUDA_CHECK(cudaStreamSynchronize(stream));
        return Uploaded{};
    });
}

template <typename T, unsigned arcLength>
void locate(const LaunchGeometry &geometry, CParam<T> in, float *score, float thr, unsigned edge) {
    QL_CUDA_RUN((locate_features<T, arcLength>), geometry, in, score, thr, edge, geometry.grid);
}

}  // namespace

template <typename T>
unsigned fastCorners(Array<float> &x, Array<float> &y, Array<float> &score, CParam<T> in, float thr,
                     unsigned arcLength, bool nonMax, unsigned /*capacity*/, unsigned edge,
                     bool *ranked) {
    // The lists are ranked by the shared ranking.
    if (ranked) *ranked = false;
    fastTable();
    const dim_t d0 = in.dims[0], d1 = in.dims[1];
    Scratch<float> scores(d0 * d1);
    std::unique_ptr<Scratch<float>> flagMap;
    if (nonMax) flagMap.reset(new Scratch<float>(d0 * d1));
    float *flags = nonMax ? flagMap->pointer : scores.pointer;
    const cudaStream_t stream = deviceStream(activeDeviceIndex());
    // Only pixels at least edge from a side are scored, and only those are
    // read; the rest of the map holds NaN, which is no corner either.
    QL_CUDA_CHECK(cudaMemsetAsync(scores.pointer, 0xFF, size_t(d0 * d1) * sizeof(float), stream));

    const LaunchGeometry detect = blocksOver(
        dim3(kFastBlock, kFastBlock), divUp(d0 - 2 * dim_t(edge), kFastBlock),
        divUp(d1 - 2 * dim_t(edge), kFastBlock), 1, size_t(kFastTile) * kFastTile * sizeof(T));
    switch (arcLength) {
        case 9:
            locate<T, 9>(detect, in, scores.pointer, thr, edge);
            break;
        case 10:
            locate<T, 10>(detect, in, scores.pointer, thr, edge);
            break;
        case 11:
            locate<T, 11>(detect, in, scores.pointer, thr, edge);
            break;
        case 12:
            locate<T, 12>(detect, in, scores.pointer, thr, edge);
            break;
        case 13:
            locate<T, 13>(detect, in, scores.pointer, thr, edge);
            break;
        case 14:
            locate<T, 14>(detect, in, scores.pointer, thr, edge);
            break;
        case 15:
            locate<T, 15>(detect, in, scores.pointer, thr, edge);
            break;
        case 16:
            locate<T, 16>(detect, in, scores.pointer, thr, edge);
            break;
        default:
            QL_ERROR("FAST arcs have 9 to 16 pixels", QL_ERR_INVALID_ARGUMENT);
    }

    const dim_t tilesX = divUp(d0, kTileSide), tilesY = divUp(d1, kTileSide);
    const LaunchGeometry tiles = blocksOver(dim3(32, 8), tilesX, tilesY, 1);
    Scratch<unsigned> total(1), counts(tilesX * tilesY), offsets(tilesX * tilesY);
    QL_CUDA_CHECK(cudaMemsetAsync(total.pointer, 0, sizeof(unsigned), stream));
    const unsigned u0 = unsigned(d0), u1 = unsigned(d1);
    if (nonMax)
        QL_CUDA_RUN(non_max_counts<true>, tiles, counts.pointer, offsets.pointer, total.pointer,
                    flags, scores.pointer, u0, u1, edge, tiles.grid);
    else
        QL_CUDA_RUN(non_max_counts<false>, tiles, counts.pointer, offsets.pointer, total.pointer,
                    flags, scores.pointer, u0, u1, edge, tiles.grid);
    unsigned found = 0;
    QL_CUDA_CHECK(
        cudaMemcpyAsync(&found, total.pointer, sizeof(unsigned), cudaMemcpyDeviceToHost, stream));
    QL_CUDA_CHECK(cudaStreamSynchronize(stream));
    // The lists are made after the count: every corner found is stored.
    const unsigned count = found;
    if (count == 0) return 0;

    Array<float> xs = emptyArray<float>(ql::dim4(dim_t(count), 1, 1, 1)),
                 ys = emptyArray<float>(ql::dim4(dim_t(count), 1, 1, 1)),
                 ss = emptyArray<float>(ql::dim4(dim_t(count), 1, 1, 1));
    Param<float> px = xs, py = ys, ps = ss;
    QL_CUDA_RUN(get_features, tiles, px.pointer, py.pointer, ps.pointer, flags, counts.pointer,
                offsets.pointer, count, u0, u1, edge, tiles.grid);
    x = xs;
    y = ys;
    score = ss;
    return count;
}

QL_INSTANCES(fastCorners, QL_FAST_TYPES)

}  // namespace kernel
}  // namespace cuda
