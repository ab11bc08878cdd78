// The homography kernels: candidate fitting with a block-cooperative
// one-sided Jacobi decomposition, RANSAC scoring, LMedS transfer errors,
// medians and inlier counts.
#include <vision/homography.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

#include <cfloat>

#define QL_PAIR_FN static __device__ __forceinline__
#define QL_PAIR_SQRTF(x) sqrtf(x)
#include <vision/homography_rules.h>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kModels = 16;  // candidates per block of the fit (rows)
constexpr unsigned kLanes = 16;   // threads per candidate (columns)
constexpr unsigned kSweeps = 30;  // Jacobi sweeps, no early exit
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

// The four pairs of candidate i, normalised (vision/homography_rules.h).
__device__ QlNormalisation normalisation(const CParam<float> &xs, const CParam<float> &ys,
                                         const CParam<float> &xd, const CParam<float> &yd,
                                         const CParam<float> &rnd, unsigned i, unsigned nsamples) {
    const float *col = rnd.pointer + size_t(rnd.dims[0]) * i;
    const unsigned r0 = ql_pick_of(col[0], nsamples), r1 = ql_pick_of(col[1], nsamples),
                   r2 = ql_pick_of(col[2], nsamples), r3 = ql_pick_of(col[3], nsamples);
    const QlQuad ax = {xs.pointer[r0], xs.pointer[r1], xs.pointer[r2], xs.pointer[r3]};
    const QlQuad ay = {ys.pointer[r0], ys.pointer[r1], ys.pointer[r2], ys.pointer[r3]};
    const QlQuad bx = {xd.pointer[r0], xd.pointer[r1], xd.pointer[r2], xd.pointer[r3]};
    const QlQuad by = {yd.pointer[r0], yd.pointer[r1], yd.pointer[r2], yd.pointer[r3]};
    return ql_normalisation(ax, ay, bx, by);
}

// One candidate per row of 16 threads, the blocks of 16 candidates along
// grid y (folded into x past the device limit). The shared memory holds the
// row's 9 x 9 matrices V and A (by columns: entry (r, c) at 9 c + r); the
// row's lanes 0 to 8 each own one row of A and V in the rotations.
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
    const QlNormalisation n = normalisation(xs, ys, xd, yd, rnd, i, nsamples);
    if (tx < 4) {
        const unsigned r = ql_pick_of(rnd.pointer[size_t(rnd.dims[0]) * i + tx], nsamples);
        const float u = n.ss * (xs.pointer[r] - n.xs), v = n.ss * (ys.pointer[r] - n.ys);
        const float up = n.sd * (xd.pointer[r] - n.xd), vp = n.sd * (yd.pointer[r] - n.yd);
        const unsigned a = 2 * tx, b = 2 * tx + 1;
        A[a] = T(0), A[9 + a] = T(0), A[18 + a] = T(0);
        A[27 + a] = T(-u), A[36 + a] = T(-v), A[45 + a] = T(-1);
        A[54 + a] = T(vp * u), A[63 + a] = T(vp * v), A[72 + a] = T(vp);
        A[b] = T(u), A[9 + b] = T(v), A[18 + b] = T(1);
        A[27 + b] = T(0), A[36 + b] = T(0), A[45 + b] = T(0);
        A[54 + b] = T(-up * u), A[63 + b] = T(-up * v), A[72 + b] = T(-up);
    } else if (tx < 13) {
        A[9 * (tx - 4) + 8] = T(0);
    }
    __syncthreads();
    if (tx < 9) {
        T s = T(0);
        for (unsigned r = 0; r < 9; ++r) s += A[9 * tx + r] * A[9 * tx + r];
        d[tx] = s;
        for (unsigned r = 0; r < 9; ++r) V[9 * tx + r] = T(r == tx ? 1 : 0);
    }
    __syncthreads();
    const T eps = epsilonOf<T>();
    for (unsigned sweep = 0; sweep < kSweeps; ++sweep) {
        for (unsigned ci = 0; ci < 8; ++ci) {
            for (unsigned cj = ci + 1; cj < 9; ++cj) {
                T gamma = T(0);
                for (unsigned r = 0; r < 9; ++r) gamma += A[9 * ci + r] * A[9 * cj + r];
                const T di = d[ci], dj = d[cj];
                const bool rotate = fabs(gamma) > eps * sqrt(di * dj);
                T c = T(1), s = T(0);
                if (rotate) {
                    const T y = di - dj;
                    const T r = hypot(T(2) * gamma, y);
                    if (y >= T(0)) {
                        c = sqrt((r + y) / (T(2) * r));
                        s = gamma / (r * c);
                    } else {
                        s = sqrt((r - y) / (T(2) * r));
                        c = gamma / (r * s);
                    }
                }
                __syncthreads();
                if (rotate && tx < 9) {
                    const T ai = A[9 * ci + tx], aj = A[9 * cj + tx];
                    const T ni = c * ai + s * aj, nj = c * aj - s * ai;
                    A[9 * ci + tx] = ni;
                    A[9 * cj + tx] = nj;
                    q1[tx] = ni * ni;
                    q2[tx] = nj * nj;
                }
                __syncthreads();
                if (rotate && tx < 4) {
                    q1[tx] += q1[tx + 4];
                    q2[tx] += q2[tx + 4];
                }
                __syncthreads();
                if (rotate && tx < 2) {
                    q1[tx] += q1[tx + 2];
                    q2[tx] += q2[tx + 2];
                }
                __syncthreads();
                if (rotate && tx == 0) {
                    d[ci] = q1[0] + (q1[1] + q1[8]);
                    d[cj] = q2[0] + (q2[1] + q2[8]);
                }
                if (rotate && tx < 9) {
                    const T vi = V[9 * ci + tx], vj = V[9 * cj + tx];
                    V[9 * ci + tx] = c * vi + s * vj;
                    V[9 * cj + tx] = c * vj - s * vi;
                }
                __syncthreads();
            }
        }
    }
    if (tx != 0 || wanted >= iterations) return;
    // The solution is column 8 of V, read as the normalised matrix by rows;
    // undo the normalisation: H = Td^-1 * Hn * Ts.
    const T *hn = V + 72;
    const T a = T(n.ss), sd = T(n.sd);
    const T axd = T(n.ss * n.xd), ayd = T(n.ss * n.yd), axs = T(n.ss * n.xs), ays = T(n.ss * n.ys);
    T *out = H.pointer + size_t(H.dims[0]) * i;
    const T h8 = hn[8] - ays * hn[7] - axs * hn[6];
    out[0] = axd * hn[6] + a * hn[0] / sd;
    out[1] = axd * hn[7] + a * hn[1] / sd;
    out[2] = T(n.xd) * h8 + (hn[2] - ays * hn[1] - axs * hn[0]) / sd;
    out[3] = ayd * hn[6] + a * hn[3] / sd;
    out[4] = ayd * hn[7] + a * hn[4] / sd;
    out[5] = T(n.yd) * h8 + (hn[5] - ays * hn[4] - axs * hn[3]) / sd;
    out[6] = a * hn[6];
    out[7] = a * hn[7];
    out[8] = h8;
}

// The squared transfer error of pair j under the transform h (nine values).
template <typename T>
__device__ __forceinline__ float squaredError(const T *h, const CParam<float> &xs,
                                              const CParam<float> &ys, const CParam<float> &xd,
                                              const CParam<float> &yd, unsigned j) {
    const T x = T(xs.pointer[j]), y = T(ys.pointer[j]);
    const float w = float(h[6] * x + h[7] * y + h[8]);
    const float px = float(h[0] * x + h[1] * y + h[2]) / w;
    const float py = float(h[3] * x + h[4] * y + h[5]) / w;
    const float ex = xd.pointer[j] - px, ey = yd.pointer[j] - py;
    return ex * ex + ey * ey;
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
    for (unsigned stride = kBlock / 2; stride > 0; stride /= 2) {
        if (t < stride && sCount[t + stride] > sCount[t]) {
            sCount[t] = sCount[t + stride];
            sIdx[t] = sIdx[t + stride];
        }
        __syncthreads();
    }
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
    for (unsigned stride = kBlock / 2; stride > 0; stride /= 2) {
        if (t < stride && before(sMedian[t + stride], sMedian[t])) {
            sMedian[t] = sMedian[t + stride];
            sIdx[t] = sIdx[t + stride];
        }
        __syncthreads();
    }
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
    sCount[t] = j < nsamples && squaredError(sH, xs, ys, xd, yd, j) <= limit ? 1u : 0u;
    __syncthreads();
    for (unsigned stride = kBlock / 2; stride > 0; stride /= 2) {
        if (t < stride) sCount[t] += sCount[t + stride];
        __syncthreads();
    }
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
