// The homography kernels: candidate fitting with a block-cooperative
// one-sided Jacobi decomposition, RANSAC scoring, LMedS transfer errors,
// medians and inlier counts.
#include <vision/homography.hpp>
#include <tables/instances.hpp>

#include <kernel/block_tree.hpp>
#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

#include <cfloat>

#define QL_PAIR_FN static __device__ __forceinline__
#define QL_FIT_FN         \
    template <typename T> \
    static __device__ __forceinline__
#define QL_FIT_GLOBAL
#define QL_FIT_LOCAL
#define QL_FIT_BARRIER() __syncthreads()
#define QL_PAIR_SQRTF(x) sqrtf(x)
#include <vision/homography_rules.h>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kModels = 16;  // candidates per block of the fit (rows)
constexpr unsigned kLanes = 16;   // threads per candidate (columns)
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

// One candidate per row of 16 threads, the blocks of 16 candidates along
// grid y (folded into x past the device limit); the fit is the shared rule
// (vision/homography_rules.h) over the row's part of shared memory.
template <typename T>
__global__ void buildHomographiesKernel(Param<T> H, CParam<float> xs, CParam<float> ys,
                                        CParam<float> xd, CParam<float> yd, CParam<float> rnd,
                                        unsigned iterations, unsigned nsamples, BlockGrid grid) {
    QL_CUDA_SHARED(T, acc1, [kModels * kLanes]);
    QL_CUDA_SHARED(T, acc2, [kModels * kLanes]);
    QL_CUDA_SHARED(T, norms, [kModels * 9]);
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    T *sh = dynamicSharedMemory<T>();
    const unsigned tx = threadIdx.x, ty = threadIdx.y;
    const unsigned wanted = block.y * kModels + ty;
    // Rows past the last candidate fit the last one again and write nothing,
    // so that every thread passes every barrier on defined data.
    const unsigned i = wanted < iterations ? wanted : iterations - 1;
    T *V = sh + 81 * ty;
    T *A = sh + 81 * kModels + 81 * ty;
    T *d = norms + 9 * ty;
    T *q1 = acc1 + kLanes * ty;
    T *q2 = acc2 + kLanes * ty;
    ql_fit_homography<T>(H.pointer + size_t(H.dims[0]) * i, wanted < iterations, V, A, d, q1, q2,
                         tx, xs.pointer, ys.pointer, xd.pointer, yd.pointer,
                         rnd.pointer + size_t(rnd.dims[0]) * i, nsamples, epsilonOf<T>());
}

// The squared transfer error of pair j under the transform h (nine values).
template <typename T>
__device__ __forceinline__ float squaredError(const T *h, const CParam<float> &xs,
                                              const CParam<float> &ys, const CParam<float> &xd,
                                              const CParam<float> &yd, unsigned j) {
    return ql_squared_error<T>(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], xs.pointer[j],
                               ys.pointer[j], xd.pointer[j], yd.pointer[j]);
}

// One thread per candidate; per block, a tree over strides 128 to 1 in
// which a slot takes its partner's pair only for a strictly larger count.
template <typename T>
__global__ void ransacScoresKernel(Param<unsigned> counts, Param<unsigned> best, CParam<T> H,
                                   CParam<float> xs, CParam<float> ys, CParam<float> xd,
                                   CParam<float> yd, unsigned iterations, unsigned nsamples,
                                   float thr) {
    QL_CUDA_SHARED(unsigned, sCount, [kBlock]);
    QL_CUDA_SHARED(unsigned, sIdx, [kBlock]);
    const unsigned t = threadIdx.x, i = blockIdx.x * kBlock + t;
    unsigned inliers = 0;
    if (i < iterations) {
        const T *h = H.pointer + size_t(H.dims[0]) * i;
        const float limit = thr * thr;
        for (unsigned j = 0; j < nsamples; ++j)
            if (squaredError(h, xs, ys, xd, yd, j) < limit) ++inliers;
    }
    sCount[t] = inliers;
    sIdx[t] = i < iterations ? i : 0;
    __syncthreads();
    blockHalving<kBlock / 2>(t, [&](unsigned k) {
        if (sCount[t + k] > sCount[t]) {
            sCount[t] = sCount[t + k];
            sIdx[t] = sIdx[t + k];
        }
    });
    if (t == 0) {
        counts.pointer[blockIdx.x] = sCount[0];
        best.pointer[blockIdx.x] = sIdx[0];
    }
}

template <typename T>
__global__ void transferErrorsKernel(Param<float> err, CParam<T> H, CParam<float> xs,
                                     CParam<float> ys, CParam<float> xd, CParam<float> yd,
                                     unsigned iterations, unsigned nsamples) {
    const unsigned i = blockIdx.x * kBlock + threadIdx.x;
    if (i >= iterations) return;
    const T *h = H.pointer + size_t(H.dims[0]) * i;
    float *col = err.pointer + size_t(err.strides[1]) * i;
    for (unsigned j = 0; j < nsamples; ++j) col[j] = sqrtf(squaredError(h, xs, ys, xd, yd, j));
}

// Strict order of medians: ascending, a NaN (a degenerate candidate) after
// every number, so that a NaN in a slot gives way to any real median.
__device__ __forceinline__ bool before(float a, float b) { return a < b || (b != b && a == a); }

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
        if (before(sMedian[t + k], sMedian[t])) {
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
    const float sigma = fmaxf(1.4826f * (1.0f + 5.0f / float(nsamples - 4)) * minMedian, 1e-6f);
    const float limit = (2.5f * sigma) * (2.5f * sigma);
    const unsigned inlier = j < nsamples && squaredError(sH, xs, ys, xd, yd, j) <= limit ? 1u : 0u;
    blockTree<kBlock / 2>(sCount, t, t, 1, inlier, [](unsigned a, unsigned b) { return a + b; });
    if (t == 0) counts.pointer[blockIdx.x] = sCount[0];
}

unsigned blocksFor(unsigned n) { return (n + kBlock - 1) / kBlock; }

}  // namespace

template <typename T>
void buildHomographies(Param<T> H, CParam<float> xs, CParam<float> ys, CParam<float> xd,
                       CParam<float> yd, CParam<float> rnd, const unsigned iterations,
                       const unsigned nsamples) {
    if (iterations == 0) return;
    const size_t bytes = 2 * kModels * 81 * sizeof(T);
    const LaunchGeometry geometry =
        blocksOver(dim3(kLanes, kModels), 1, divUp(iterations, kModels), 1, bytes);
    QL_CUDA_RUN((buildHomographiesKernel<T>), geometry, H, xs, ys, xd, yd, rnd, iterations,
                nsamples, geometry.grid);
}

template <typename T>
void ransacScores(Param<unsigned> counts, Param<unsigned> best, CParam<T> H, CParam<float> xs,
                  CParam<float> ys, CParam<float> xd, CParam<float> yd, const unsigned iterations,
                  const unsigned nsamples, const float thr) {
    QL_CUDA_RUN((ransacScoresKernel<T>), exactGrid(dim3(blocksFor(iterations)), dim3(kBlock)),
                counts, best, H, xs, ys, xd, yd, iterations, nsamples, thr);
}

template <typename T>
void transferErrors(Param<float> err, CParam<T> H, CParam<float> xs, CParam<float> ys,
                    CParam<float> xd, CParam<float> yd, const unsigned iterations,
                    const unsigned nsamples) {
    QL_CUDA_RUN((transferErrorsKernel<T>), exactGrid(dim3(blocksFor(iterations)), dim3(kBlock)),
                err, H, xs, ys, xd, yd, iterations, nsamples);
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

QL_INSTANCES(buildHomographies, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(ransacScores, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(transferErrors, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(lmedsInliers, QL_HOMOGRAPHY_TYPES)

}  // namespace kernel
}  // namespace cuda
