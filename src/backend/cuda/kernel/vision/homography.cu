// The homography kernels: candidate fitting by a one-sided Jacobi
// decomposition, RANSAC inlier counts and their per-block best, LMedS
// transfer errors with their medians placed, the least median per block and
// the LMedS inlier counts, and each estimator's choice of winner in one
// block.
#include <vision/homography.hpp>
#include <tables/instances.hpp>
#include <array/random.hpp>

#include <kernel/block_tree.hpp>
#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

#include <cfloat>

#define QL_PAIR_FN static __device__ __forceinline__
#define QL_FIT_FN         \
    template <typename T> \
    static __device__ __forceinline__
#define QL_FIT_GLOBAL
#define QL_FIT_UNROLL QL_UNROLL
#if defined(__CUDACC__)
// The single-precision system lives in registers, so the loop over the
// pairs' first columns unrolls (all 8) for constant indexes; the double one
// lives in shared memory, where the unrolled 36 pairs only crowd the
// registers.
#define QL_FIT_UNROLL_PAIRS _Pragma("unroll (sizeof(T) == sizeof(float) ? 8 : 1)")
#endif
#define QL_PAIR_SQRTF(x) sqrtf(x)
#define QL_FLOAT_BITS(x) __float_as_uint(x)
#define QL_BITS_FLOAT(u) __uint_as_float(u)
#include <kernel/unroll.hpp>
#include <vision/homography_rules.h>

namespace cuda {
namespace kernel {

namespace {

// Threads per block of the kernels that give each candidate a thread of its
// own.
constexpr unsigned kCandidates = 32;
// Values between two threads' double systems in shared memory: the system's
// own, made odd.
constexpr unsigned kFitStride = QL_FIT_STORE | 1;
constexpr unsigned kBlock = kHomographyBlock;

template <typename T>
__device__ __forceinline__ T epsilonOf();
template <>
__device__ __forceinline__ float epsilonOf<float>() {
    return FLT_EPSILON;
}
template <>
__device__ __forceinline__ double epsilonOf<double>() {
    return DBL_EPSILON;
}

// A thread per candidate, its system in its own memory: the shared rules'
// fit by one thread alone (vision/homography_rules.h). On a GPU this is the
// faster form too: no barriers, no lane idle or repeating another's inner
// products (sixteen lanes sharing a candidate worked on nine rows and each
// formed every inner product itself), the single-precision system in
// registers once the loops are unrolled, the double one in shared memory;
// every candidate runs the fit's fixed sweeps, so its cost does not depend
// on the data.
// The host stand-in runs such a block's threads one after another on one
// fiber, where each barrier of the shared fit switched fibers.
template <typename T>
__global__ void __launch_bounds__(int(kCandidates))
    buildHomographiesKernel(Param<T> H, CParam<float> xs, CParam<float> ys, CParam<float> xd,
                            CParam<float> yd, CParam<float> rnd, unsigned iterations,
                            unsigned nsamples) {
    const unsigned i = blockIdx.x * kCandidates + threadIdx.x;
    if (i >= iterations) return;
    T *const out = H.pointer + size_t(H.dims[0]) * i;
    const float *const col = rnd.pointer + size_t(rnd.dims[0]) * i;
    if constexpr (sizeof(T) == sizeof(float)) {
        ql_fit_homography_alone<T>(out, xs.pointer, ys.pointer, xd.pointer, yd.pointer, col,
                                   nsamples, epsilonOf<T>());
    } else {
        // A double system does not fit in a thread's registers beside the
        // fit's temporaries (it spilled to local memory): each thread keeps
        // it in shared memory, an odd number of doubles apart so that the
        // threads' accesses fall in different banks.
        __shared__ T systems[kCandidates][kFitStride];
        ql_fit_homography_in<T>(systems[threadIdx.x], out, xs.pointer, ys.pointer, xd.pointer,
                                yd.pointer, col, nsamples, epsilonOf<T>());
    }
}

// The squared transfer error of pair j under the transform h (nine values).
template <typename T>
__device__ __forceinline__ float squaredError(const T *h, const CParam<float> &xs,
                                              const CParam<float> &ys, const CParam<float> &xd,
                                              const CParam<float> &yd, unsigned j) {
    return ql_squared_error<T>(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], xs.pointer[j],
                               ys.pointer[j], xd.pointer[j], yd.pointer[j]);
}

// A thread per candidate.
template <typename T>
__global__ void inlierCountsKernel(Param<unsigned> counts, CParam<T> H, CParam<float> xs,
                                   CParam<float> ys, CParam<float> xd, CParam<float> yd,
                                   unsigned iterations, unsigned nsamples, float thr) {
    const unsigned i = blockIdx.x * kCandidates + threadIdx.x;
    if (i >= iterations) return;
    const T *h = H.pointer + size_t(H.dims[0]) * i;
    const float limit = thr * thr;
    unsigned inliers = 0;
    for (unsigned j = 0; j < nsamples; ++j)
        if (squaredError(h, xs, ys, xd, yd, j) < limit) ++inliers;
    counts.pointer[i] = inliers;
}

// The best of a block's pairs (sCount, sIdx), left in slot 0: a tree over
// strides 128 to 1 in which a slot takes its partner's pair only for a
// strictly larger count.
__device__ __forceinline__ void mostOfBlock(unsigned *sCount, unsigned *sIdx, unsigned t) {
    __syncthreads();
    blockHalving<kBlock / 2>(t, [&](unsigned k) {
        if (sCount[t + k] > sCount[t]) {
            sCount[t] = sCount[t + k];
            sIdx[t] = sIdx[t + k];
        }
    });
}

// Per block, the pair of most inliers.
__global__ void mostInliersKernel(Param<unsigned> most, Param<unsigned> best,
                                  CParam<unsigned> counts, unsigned iterations) {
    QL_CUDA_SHARED(unsigned, sCount, [kBlock]);
    QL_CUDA_SHARED(unsigned, sIdx, [kBlock]);
    const unsigned t = threadIdx.x, i = blockIdx.x * kBlock + t;
    sCount[t] = i < iterations ? counts.pointer[i] : 0u;
    sIdx[t] = i < iterations ? i : 0;
    mostOfBlock(sCount, sIdx, t);
    if (t == 0) {
        most.pointer[blockIdx.x] = sCount[0];
        best.pointer[blockIdx.x] = sIdx[0];
    }
}

// A thread per candidate: its errors, then its median's values placed.
template <typename T>
__global__ void transferErrorsKernel(Param<float> err, CParam<T> H, CParam<float> xs,
                                     CParam<float> ys, CParam<float> xd, CParam<float> yd,
                                     unsigned iterations, unsigned nsamples) {
    const unsigned i = blockIdx.x * kCandidates + threadIdx.x;
    if (i >= iterations) return;
    const T *h = H.pointer + size_t(H.dims[0]) * i;
    float *col = err.pointer + size_t(err.strides[1]) * i;
    for (unsigned j = 0; j < nsamples; ++j) col[j] = sqrtf(squaredError(h, xs, ys, xd, yd, j));
    ql_place_median(col, nsamples);
}

// Per block, a tree in which a slot takes its partner's pair only for a
// strictly earlier median in the order of the shared rules (a NaN gives way
// to any number).

__global__ void leastMedianKernel(Param<float> median, Param<unsigned> best, CParam<float> err,
                                  unsigned iterations) {
    QL_CUDA_SHARED(float, sMedian, [kBlock]);
    QL_CUDA_SHARED(unsigned, sIdx, [kBlock]);
    const unsigned t = threadIdx.x, i = blockIdx.x * kBlock + t;
    sMedian[t] = FLT_MAX;
    sIdx[t] = 0;
    if (i < iterations) {
        const unsigned n = unsigned(err.dims[0]);
        const float *col = err.pointer + size_t(err.strides[1]) * i;
        float m = col[n / 2];
        if (n % 2 == 0) m = (m + col[n / 2 - 1]) * 0.5f;
        sMedian[t] = m;
        sIdx[t] = i;
    }
    __syncthreads();
    blockHalving<kBlock / 2>(t, [&](unsigned k) {
        if (ql_error_before(sMedian[t + k], sMedian[t])) {
            sMedian[t] = sMedian[t + k];
            sIdx[t] = sIdx[t + k];
        }
    });
    if (t == 0) {
        median.pointer[blockIdx.x] = sMedian[0];
        best.pointer[blockIdx.x] = sIdx[0];
    }
}

template <typename T>
__global__ void lmedsInliersKernel(Param<unsigned> counts, CParam<T> best, CParam<float> xs,
                                   CParam<float> ys, CParam<float> xd, CParam<float> yd,
                                   float minMedian, unsigned nsamples) {
    QL_CUDA_SHARED(unsigned, sCount, [kBlock]);
    QL_CUDA_SHARED(T, sH, [9]);
    const unsigned t = threadIdx.x, j = blockIdx.x * kBlock + t;
    if (t < 9) sH[t] = best.pointer[t];
    __syncthreads();
    const float limit = ql_lmeds_limit(minMedian, nsamples);
    const unsigned inlier = j < nsamples && squaredError(sH, xs, ys, xd, yd, j) <= limit ? 1u : 0u;
    blockTree<kBlock / 2>(sCount, t, t, 1, inlier, [](unsigned a, unsigned b) { return a + b; });
    if (t == 0) counts.pointer[blockIdx.x] = sCount[0];
}

// RANSAC's whole choice in one block: block by block of kBlock candidates
// the tree of mostInliers, then across the blocks the largest count, equal
// counts to the earliest block; the winner's column and its count written.
template <typename T>
__global__ void ransacBestKernel(Param<T> best, Param<unsigned> inliers, CParam<T> H,
                                 CParam<unsigned> counts, unsigned iterations) {
    QL_CUDA_SHARED(unsigned, sCount, [kBlock]);
    QL_CUDA_SHARED(unsigned, sIdx, [kBlock]);
    QL_CUDA_SHARED(unsigned, winner, [2]);
    const unsigned t = threadIdx.x;
    for (unsigned first = 0; first < iterations; first += kBlock) {
        const unsigned i = first + t;
        sCount[t] = i < iterations ? counts.pointer[i] : 0u;
        sIdx[t] = i < iterations ? i : 0;
        mostOfBlock(sCount, sIdx, t);
        if (t == 0 && (first == 0 || sCount[0] > winner[1])) {
            winner[0] = sIdx[0];
            winner[1] = sCount[0];
        }
        __syncthreads();
    }
    if (t < 9) best.pointer[t] = H.pointer[size_t(H.strides[1]) * winner[0] + t];
    if (t == 0) inliers.pointer[0] = winner[1];
}

// LMedS's choice and count in one block: leastMedian's slots, run by run of
// run candidates, taken in order, only a strictly earlier median replacing
// the one held; the winner's column written and the pairs it maps within
// the bound of lmedsInliers counted.
template <typename T>
__global__ void lmedsBestKernel(Param<T> best, Param<unsigned> inliers, CParam<T> H,
                                CParam<float> medians, CParam<unsigned> picks, CParam<float> xs,
                                CParam<float> ys, CParam<float> xd, CParam<float> yd,
                                unsigned iterations, unsigned run, unsigned nsamples) {
    QL_CUDA_SHARED(unsigned, sCount, [kBlock]);
    QL_CUDA_SHARED(T, sH, [9]);
    QL_CUDA_SHARED(unsigned, sWinner, [1]);
    QL_CUDA_SHARED(float, sMedian, [1]);
    const unsigned t = threadIdx.x;
    if (t == 0) {
        unsigned slot = 0, winner = 0;
        float least = 0.0f;
        for (unsigned first = 0; first < iterations; first += run) {
            const unsigned n = iterations - first < run ? iterations - first : run;
            const unsigned blocks = (n + kBlock - 1) / kBlock;
            for (unsigned b = 0; b < blocks; ++b, ++slot) {
                const float m = medians.pointer[slot];
                if (slot == 0 || ql_error_before(m, least)) {
                    least = m;
                    winner = first + picks.pointer[slot];
                }
            }
        }
        sWinner[0] = winner;
        sMedian[0] = least;
    }
    __syncthreads();
    if (t < 9) sH[t] = H.pointer[size_t(H.strides[1]) * sWinner[0] + t];
    __syncthreads();
    if (t < 9) best.pointer[t] = sH[t];
    const float limit = ql_lmeds_limit(sMedian[0], nsamples);
    unsigned count = 0;
    for (unsigned j = t; j < nsamples; j += kBlock)
        if (squaredError(sH, xs, ys, xd, yd, j) <= limit) ++count;
    blockTree<kBlock / 2>(sCount, t, t, 1, count, [](unsigned a, unsigned b) { return a + b; });
    if (t == 0) inliers.pointer[0] = sCount[0];
}

unsigned blocksFor(unsigned n) { return (n + kBlock - 1) / kBlock; }

}  // namespace

unsigned candidateBlocks(unsigned n) { return (n + kCandidates - 1) / kCandidates; }

template <typename T>
void buildHomographies(Param<T> H, CParam<float> xs, CParam<float> ys, CParam<float> xd,
                       CParam<float> yd, CParam<float> rnd, const unsigned iterations,
                       const unsigned nsamples) {
    if (iterations == 0) return;
    QL_CUDA_RUN((buildHomographiesKernel<T>),
                exactGrid(dim3(candidateBlocks(iterations)), dim3(kCandidates)), H, xs, ys, xd, yd,
                rnd, iterations, nsamples);
}

template <typename T>
void inlierCounts(Param<unsigned> counts, CParam<T> H, CParam<float> xs, CParam<float> ys,
                  CParam<float> xd, CParam<float> yd, const unsigned iterations,
                  const unsigned nsamples, const float thr) {
    QL_CUDA_RUN((inlierCountsKernel<T>),
                exactGrid(dim3(candidateBlocks(iterations)), dim3(kCandidates)), counts, H, xs, ys,
                xd, yd, iterations, nsamples, thr);
}

template <typename T>
void ransacEstimate(Param<T> best, Param<unsigned> inliers, Param<T> H, Param<unsigned> counts,
                    CParam<float> xs, CParam<float> ys, CParam<float> xd, CParam<float> yd,
                    Param<float> rnd, const bool draw, const unsigned iterations,
                    const unsigned nsamples, const float thr) {
    if (draw) {
        prepareDraw<float>();
        randu<float>(rnd);
    }
    buildHomographies<T>(H, xs, ys, xd, yd, rnd, iterations, nsamples);
    inlierCounts<T>(counts, H, xs, ys, xd, yd, iterations, nsamples, thr);
    ransacBest<T>(best, inliers, H, counts, iterations);
}

void mostInliers(Param<unsigned> most, Param<unsigned> best, CParam<unsigned> counts,
                 const unsigned iterations) {
    QL_CUDA_RUN(mostInliersKernel, exactGrid(dim3(blocksFor(iterations)), dim3(kBlock)), most, best,
                counts, iterations);
}

template <typename T>
void transferErrors(Param<float> err, CParam<T> H, CParam<float> xs, CParam<float> ys,
                    CParam<float> xd, CParam<float> yd, const unsigned iterations,
                    const unsigned nsamples) {
    QL_CUDA_RUN((transferErrorsKernel<T>),
                exactGrid(dim3(candidateBlocks(iterations)), dim3(kCandidates)), err, H, xs, ys, xd,
                yd, iterations, nsamples);
}

void leastMedian(Param<float> median, Param<unsigned> best, CParam<float> err,
                 const unsigned iterations) {
    QL_CUDA_RUN(leastMedianKernel, exactGrid(dim3(blocksFor(iterations)), dim3(kBlock)), median,
                best, err, iterations);
}

template <typename T>
void lmedsInliers(Param<unsigned> counts, CParam<T> best, CParam<float> xs, CParam<float> ys,
                  CParam<float> xd, CParam<float> yd, const float minMedian,
                  const unsigned nsamples) {
    QL_CUDA_RUN((lmedsInliersKernel<T>), exactGrid(dim3(blocksFor(nsamples)), dim3(kBlock)), counts,
                best, xs, ys, xd, yd, minMedian, nsamples);
}

template <typename T>
void ransacBest(Param<T> best, Param<unsigned> inliers, CParam<T> H, CParam<unsigned> counts,
                const unsigned iterations) {
    QL_CUDA_RUN((ransacBestKernel<T>), exactGrid(dim3(1), dim3(kBlock)), best, inliers, H, counts,
                iterations);
}

template <typename T>
void lmedsBest(Param<T> best, Param<unsigned> inliers, CParam<T> H, CParam<float> medians,
               CParam<unsigned> candidates, CParam<float> xs, CParam<float> ys, CParam<float> xd,
               CParam<float> yd, const unsigned iterations, const unsigned run,
               const unsigned nsamples) {
    QL_CUDA_RUN((lmedsBestKernel<T>), exactGrid(dim3(1), dim3(kBlock)), best, inliers, H, medians,
                candidates, xs, ys, xd, yd, iterations, run, nsamples);
}

QL_INSTANCES(buildHomographies, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(inlierCounts, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(ransacEstimate, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(transferErrors, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(lmedsInliers, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(ransacBest, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(lmedsBest, QL_HOMOGRAPHY_TYPES)

}  // namespace kernel
}  // namespace cuda
