// The matching kernel and its launcher, one instance per (element type,
// distance type) pair and distance kind.
#include <vision/nearest_neighbour.hpp>
#include <tables/instances.hpp>

#include <device_manager.hpp>
#include <kernel/launch.hpp>
#include <kernel/unroll.hpp>
#include <tables/type_table.hpp>

#include <limits>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kThreads = 256;  // queries per block

typedef unsigned long long Wide;
constexpr Wide kWideMax = ~Wide(0);

// The order of sums, the staging of a tile and a candidate's insertion,
// shared with the OpenCL program.
#define QL_MATCH_SUM_FN   \
    template <typename S> \
    __device__ __forceinline__
#define QL_MATCH_ELEMENT_FN \
    template <typename T>   \
    __device__ __forceinline__
#define QL_MATCH_GLOBAL
#define QL_MATCH_LOCAL
#include <vision/match_rules.h>

__device__ __forceinline__ Wide addWide(Wide s, Wide t) {
    const Wide r = s + t;
    return r < s ? kWideMax : r;
}

template <typename T>
__device__ __forceinline__ Wide absDiff(T a, T b) {
    return a > b ? Wide(a) - Wide(b) : Wide(b) - Wide(a);
}

template <typename T>
__device__ __forceinline__ unsigned popCount(T v) {
    if (sizeof(T) == 8) return unsigned(__popcll((unsigned long long)(v)));
    return unsigned(__popc((unsigned)(v)));
}

// The running sum after adding the term of one element pair.
template <typename T, int Kind>
__device__ __forceinline__ MatchSum<T> accumulate(MatchSum<T> s, T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        const T d = a - b;
        if constexpr (Kind == QL_SSD) return fma(d, d, s);
        return s + fabs(d);
    } else {
        if constexpr (Kind == QL_SHD && !std::numeric_limits<T>::is_signed)
            return s + Wide(popCount(T(a ^ b)));
        const Wide d = absDiff(a, b);
        if constexpr (Kind == QL_SSD) return addWide(s, d > 0xFFFFFFFFull ? kWideMax : d * d);
        return addWide(s, d);
    }
}

template <typename To, typename S>
__device__ __forceinline__ To clampTo(S s) {
    if constexpr (std::is_floating_point_v<S>) {
        return To(s);
    } else {
        const Wide top = Wide(std::numeric_limits<To>::max());
        return To(s > top ? top : s);
    }
}

// One thread per query; the block walks the training set in tiles, staged
// in shared memory (element-major: element k of tile vector j at
// k * tile + j) when staged is set. Each thread keeps its query's best
// nDist candidates sorted in its column of sums/idx (ascending sum, equal
// sums in ascending index since candidates arrive in index order), then
// writes the distances clamped to To.
template <typename T, typename To, int Kind>
__global__ void nearestNeighbourKernel(Param<unsigned> idx, Param<To> dist, Param<MatchSum<T>> sums,
                                       CParam<T> query, CParam<T> train, unsigned nDist,
                                       unsigned tile, bool staged) {
    typedef MatchSum<T> S;
    T *shared = dynamicSharedMemory<T>();
    const unsigned nquery = unsigned(query.dims[0]);
    const unsigned ntrain = unsigned(train.dims[0]);
    const unsigned len = unsigned(query.dims[1]);
    const unsigned q = blockIdx.x * blockDim.x + threadIdx.x;
    const bool active = q < nquery;
    unsigned *myIdx = idx.pointer + size_t(q) * nDist;
    S *mySums = sums.pointer + size_t(q) * nDist;
    unsigned count = 0;
    S worst = S(0);
    for (unsigned base = 0; base < ntrain; base += tile) {
        const unsigned n = ntrain - base < tile ? ntrain - base : tile;
        if (staged) {
            __syncthreads();
            ql_match_stage(shared, train.pointer, ntrain, base, n, len, tile, threadIdx.x,
                           blockDim.x);
            __syncthreads();
        }
        if (!active) continue;
        for (unsigned j = 0; j < n; ++j) {
            S s = S(0);
            // Rolled: unrolling the SHD sums of u16 and u32 spilled to a local frame.
            QL_NO_UNROLL
            for (unsigned k = 0; k < len; ++k) {
                const T t =
                    staged ? shared[k * tile + j] : train.pointer[size_t(k) * ntrain + base + j];
                s = accumulate<T, Kind>(s, query.pointer[size_t(k) * nquery + q], t);
            }
            if (count == nDist && !ql_match_before(s, worst)) continue;
            count = ql_match_insert(s, base + j, mySums, myIdx, count, nDist);
            worst = mySums[count - 1];
        }
    }
    if (!active) return;
    for (unsigned r = 0; r < nDist; ++r) {
        if (r >= count) {
            // Only reached without training vectors: no match.
            myIdx[r] = 0xFFFFFFFFu;
            dist.pointer[size_t(q) * nDist + r] = std::numeric_limits<To>::max();
            continue;
        }
        dist.pointer[size_t(q) * nDist + r] = clampTo<To>(mySums[r]);
    }
}

template <typename T, typename To, int Kind>
void launchKind(Param<unsigned> idx, Param<To> dist, Param<MatchSum<T>> sums, CParam<T> query,
                CParam<T> train, unsigned nDist) {
    const unsigned nquery = unsigned(query.dims[0]);
    const unsigned len = unsigned(query.dims[1]);
    // The kernel declares no shared variables of its own, so the block's
    // whole capacity is left for the tile.
    const MatchTile t =
        matchTile(deviceProperties(activeDeviceIndex()).sharedMemPerBlock, len, sizeof(T));
    QL_CUDA_RUN((nearestNeighbourKernel<T, To, Kind>),
                exactGrid(dim3(unsigned(divUp(nquery, kThreads))), dim3(kThreads), t.bytes), idx,
                dist, sums, query, train, nDist, t.tile, t.staged);
}

}  // namespace

const char *matcherBackendName() { return "CUDA"; }

template <typename T, typename To>
void nearestNeighbour(Param<unsigned> idx, Param<To> dist, Param<MatchSum<T>> sums, CParam<T> query,
                      CParam<T> train, const unsigned nDist, const int distType) {
    switch (distType) {
        case QL_SAD:
            return launchKind<T, To, QL_SAD>(idx, dist, sums, query, train, nDist);
        case QL_SSD:
            return launchKind<T, To, QL_SSD>(idx, dist, sums, query, train, nDist);
        default:
            return launchKind<T, To, QL_SHD>(idx, dist, sums, query, train, nDist);
    }
}

QL_NEAREST_NEIGHBOUR_INSTANCES(nearestNeighbour)

}  // namespace kernel
}  // namespace cuda
