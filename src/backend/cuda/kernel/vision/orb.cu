// The per-feature kernels of the oriented binary feature detector on the
// CUDA backend and their launchers: the corner response, the rank keys, the
// ranking by counting and the gather of the ranked features, the orientation by the intensity
// centroid and the descriptor with the sampling pattern of vision/orb_pattern.h in constant memory,
// through the per-feature steps of vision/orb_rules.h. The three image kernels give each feature
// one row of a 16 x 16 block: feature blockIdx.x * 16 + threadIdx.x, lane threadIdx.y, and sum the
// lanes' parts by a fixed tree in a 1 KB table in shared memory.
#include <vision/orb.hpp>
#include <vision/orb_pattern.h>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kLanes = 16;
constexpr unsigned kGatherThreads = 256;

__constant__ int d_ref_pat[QL_ORB_PATTERN_LENGTH] = {QL_ORB_PATTERN_VALUES};

// The per-feature steps shared with the OpenCL program; the response's sums
// and products rounded one by one, never fused.
#define QL_ORB_FN __device__ __forceinline__
#define QL_ORB_T_FN       \
    template <typename T> \
    __device__ __forceinline__
#define QL_ORB_PTR
#define QL_ORB_PATTERN
#define QL_ORB_LONG dim_t
#define QL_ORB_ROUND(v) roundf(v)
#define QL_ORB_CEIL(v) ceilf(v)
#define QL_ORB_SQRT(v) sqrtf(v)
#define QL_ORB_FMA(a, b, c) fmaf(a, b, c)
#define QL_ORB_ADD(a, b) __fadd_rn(a, b)
#define QL_ORB_SUB(a, b) __fadd_rn(a, -(b))
#define QL_ORB_MUL(a, b) __fmul_rn(a, b)
#define QL_ORB_ISNAN(v) ((v) != (v))
#define QL_ORB_BITS(v) __float_as_uint(v)
#define QL_ORB_ULONG unsigned long long
#include <vision/orb_rules.h>

// Whether (x, y) lies at least r from every side of the image.
__device__ __forceinline__ bool inside(unsigned x, unsigned y, dim_t r, const dim_t *dims) {
    return ql_orb_inside(x, y, r, dims[0], dims[1]);
}

// The sum of the 16 lanes' values of each feature of the block, returned to
// every lane; every thread of the block must take part.
__device__ __forceinline__ float laneSum(float *table, float v) {
    const unsigned row = threadIdx.x * kLanes;
    table[row + threadIdx.y] = v;
    __syncthreads();
    for (unsigned s = kLanes / 2; s > 0; s >>= 1) {
        if (threadIdx.y < s) table[row + threadIdx.y] += table[row + threadIdx.y + s];
        __syncthreads();
    }
    const float sum = table[row];
    __syncthreads();
    return sum;
}

template <typename T>
__global__ void harrisResponse(float *score, const float *xs, const float *ys, unsigned n,
                               CParam<T> image, unsigned block, float k, unsigned patch) {
    QL_CUDA_SHARED(float, table, [kLanes * kLanes]);
    const unsigned f = blockIdx.x * kLanes + threadIdx.x;
    float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    bool scored = false;
    if (f < n) {
        const unsigned x = ql_orb_pixel(xs[f]), y = ql_orb_pixel(ys[f]);
        const unsigned r = ql_orb_half_diagonal(2.0f * floorf(float(patch) * 0.5f) + 1.0f);
        scored = inside(x, y, r, image.dims);
        if (scored) {
            const int h = int(block / 2);
            for (unsigned p = threadIdx.y; p < block * block; p += kLanes) {
                const dim_t c = dim_t(x) + int(p / block) - h;
                const dim_t rr = dim_t(y) + int(p % block) - h;
                ql_orb_gradient(image.pointer, image.dims[0], c, rr, &sxx, &syy, &sxy);
            }
        }
    }
    sxx = laneSum(table, sxx);
    syy = laneSum(table, syy);
    sxy = laneSum(table, sxy);
    if (f < n && threadIdx.y == 0) score[f] = ql_orb_response(sxx, syy, sxy, k, scored);
}

__global__ void gatherFeatures(float *xOut, float *yOut, const float *xIn, const float *yIn,
                               const unsigned *order, unsigned n) {
    const unsigned f = blockIdx.x * kGatherThreads + threadIdx.x;
    if (f >= n) return;
    const unsigned i = order[f];
    xOut[f] = xIn[i];
    yOut[f] = yIn[i];
}

// The rank key of each of the n corners of a level of d0 rows, a thread per
// corner.
__global__ void rankKeys(unsigned long long *key, const float *response, const float *xs,
                         const float *ys, unsigned n, unsigned d0) {
    const unsigned f = blockIdx.x * kGatherThreads + threadIdx.x;
    if (f >= n) return;
    key[f] = ql_orb_rank_key(response[f], ql_orb_position(xs[f], ys[f], d0));
}

// The features of rank below n among the found ones, a thread per feature:
// its rank is how many keys are below its own, counted until n.
__global__ void rankFeatures(float *score, float *xOut, float *yOut, const float *response,
                             const unsigned long long *key, const float *xIn, const float *yIn,
                             unsigned found, unsigned n) {
    const unsigned i = blockIdx.x * kGatherThreads + threadIdx.x;
    if (i >= found) return;
    const unsigned long long own = key[i];
    unsigned rank = 0;
    // A feature with n before it is not kept: no need to count on.
    for (unsigned j = 0; j < found && rank < n; ++j) rank += key[j] < own ? 1u : 0u;
    if (rank >= n) return;
    score[rank] = response[i];
    xOut[rank] = xIn[i];
    yOut[rank] = yIn[i];
}

template <typename T>
__global__ void centroidAngle(float *orientation, const float *xs, const float *ys, unsigned n,
                              CParam<T> image, unsigned patch) {
    QL_CUDA_SHARED(float, table, [kLanes * kLanes]);
    const unsigned f = blockIdx.x * kLanes + threadIdx.x;
    T m01 = T(0), m10 = T(0);
    bool fits = false;
    if (f < n) {
        const unsigned x = ql_orb_pixel(xs[f]), y = ql_orb_pixel(ys[f]);
        const unsigned r = patch / 2;
        const dim_t far = dim_t(patch) - 1 - r;
        fits = x >= r && y >= r && dim_t(x) + far < image.dims[1] && dim_t(y) + far < image.dims[0];
        if (fits) {
            const dim_t d0 = image.dims[0];
            const T *data = image.pointer;
            for (unsigned p = threadIdx.y; p < patch * patch; p += kLanes) {
                const int a = int(p / patch) - int(r), b = int(p % patch) - int(r);
                ql_orb_moments(data, d0, x, y, a, b, &m01, &m10);
            }
        }
    }
    const float s01 = laneSum(table, float(m01));
    const float s10 = laneSum(table, float(m10));
    if (f < n && threadIdx.y == 0) orientation[f] = fits ? atan2f(s01, s10) : 0.0f;
}

// Lane w < 8 of each feature makes descriptor word w from pairs 32 w ... 32 w
// + 31 (bit j from pair 32 w + j), so that no word is shared between lanes.
template <typename T>
__global__ void describe(unsigned *desc, float *xs, float *ys, const float *orientation,
                         float *size, unsigned n, CParam<T> image, float scale, unsigned patch) {
    const unsigned f = blockIdx.x * kLanes + threadIdx.x;
    unsigned x = 0, y = 0;
    if (f < n) {
        x = ql_orb_pixel(xs[f]);
        y = ql_orb_pixel(ys[f]);
    }
    __syncthreads();
    const unsigned w = threadIdx.y;
    if (f < n && w < 8) {
        unsigned word = 0;
        if (inside(x, y, ql_orb_half_diagonal(float(patch)), image.dims)) {
            float sn, cs;
            sincosf(orientation[f], &sn, &cs);
            word = ql_orb_word(image.pointer, image.dims[0], x, y, d_ref_pat, w, sn, cs);
        }
        desc[8 * dim_t(f) + w] = word;
    }
    // Every lane has read the position before lane 0 rewrites it.
    __syncthreads();
    if (f < n && w == 0) {
        xs[f] = roundf(float(x) * scale);
        ys[f] = roundf(float(y) * scale);
        size[f] = float(patch) * scale;
    }
}

dim_t blocksFor(unsigned n, unsigned per) { return (dim_t(n) + per - 1) / per; }

}  // namespace

template <typename T>
void orbHarris(Param<float> score, CParam<float> x, CParam<float> y, unsigned n, CParam<T> image,
               unsigned block, float k, unsigned patch) {
    const LaunchGeometry g = exactGrid(dim3(unsigned(blocksFor(n, kLanes))), dim3(kLanes, kLanes));
    QL_CUDA_RUN(harrisResponse<T>, g, score.pointer, x.pointer, y.pointer, n, image, block, k,
                patch);
}

void orbGather(Param<float> xOut, Param<float> yOut, CParam<float> xIn, CParam<float> yIn,
               CParam<unsigned> order, unsigned n) {
    const LaunchGeometry g =
        exactGrid(dim3(unsigned(blocksFor(n, kGatherThreads))), dim3(kGatherThreads));
    QL_CUDA_RUN(gatherFeatures, g, xOut.pointer, yOut.pointer, xIn.pointer, yIn.pointer,
                order.pointer, n);
}

void orbKeys(Param<uintl> key, CParam<float> response, CParam<float> x, CParam<float> y, unsigned n,
             unsigned d0) {
    const LaunchGeometry g =
        exactGrid(dim3(unsigned(blocksFor(n, kGatherThreads))), dim3(kGatherThreads));
    QL_CUDA_RUN(rankKeys, g, key.pointer, response.pointer, x.pointer, y.pointer, n, d0);
}

void orbRank(Param<float> score, Param<float> xOut, Param<float> yOut, CParam<float> response,
             CParam<uintl> key, CParam<float> xIn, CParam<float> yIn, unsigned found, unsigned n) {
    const LaunchGeometry g =
        exactGrid(dim3(unsigned(blocksFor(found, kGatherThreads))), dim3(kGatherThreads));
    QL_CUDA_RUN(rankFeatures, g, score.pointer, xOut.pointer, yOut.pointer, response.pointer,
                key.pointer, xIn.pointer, yIn.pointer, found, n);
}

// The keys are counted or sorted in launches of their own here.
bool orbRankSorted(Param<float>, Param<float>, Param<float>, CParam<float>, CParam<float>,
                   CParam<float>, unsigned, unsigned, unsigned) {
    return false;
}

template <typename T>
void orbAngle(Param<float> orientation, CParam<float> x, CParam<float> y, unsigned n,
              CParam<T> image, unsigned patch) {
    const LaunchGeometry g = exactGrid(dim3(unsigned(blocksFor(n, kLanes))), dim3(kLanes, kLanes));
    QL_CUDA_RUN(centroidAngle<T>, g, orientation.pointer, x.pointer, y.pointer, n, image, patch);
}

template <typename T>
void orbDescribe(Param<unsigned> desc, Param<float> x, Param<float> y, CParam<float> orientation,
                 Param<float> size, unsigned n, CParam<T> image, float scale, unsigned patch) {
    const LaunchGeometry g = exactGrid(dim3(unsigned(blocksFor(n, kLanes))), dim3(kLanes, kLanes));
    QL_CUDA_RUN(describe<T>, g, desc.pointer, x.pointer, y.pointer, orientation.pointer,
                size.pointer, n, image, scale, patch);
}

// The orientation and the descriptor are launches of their own here.
template <typename T>
bool orbAngleDescribe(Param<float>, Param<unsigned>, Param<float>, Param<float>, Param<float>,
                      unsigned, CParam<T>, CParam<T>, float, unsigned) {
    return false;
}

QL_INSTANCES(orbHarris, QL_ORB_TYPES)
QL_INSTANCES(orbAngle, QL_ORB_TYPES)
QL_INSTANCES(orbDescribe, QL_ORB_TYPES)
QL_INSTANCES(orbAngleDescribe, QL_ORB_TYPES)

}  // namespace kernel
}  // namespace cuda
