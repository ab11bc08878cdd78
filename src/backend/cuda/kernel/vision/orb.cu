// The per-feature kernels of the oriented binary feature detector on the
// CUDA backend and their launchers: the corner response, the gather of the
// ranked features, the orientation by the intensity centroid and the
// descriptor with the sampling pattern of vision/orb_pattern.h in constant
// memory. The three image kernels give each feature one row of a 16 x 16
// block: feature blockIdx.x * 16 + threadIdx.x, lane threadIdx.y, and sum
// the lanes' parts by a fixed tree in a 1 KB table in shared memory.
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

// A feature coordinate as a pixel index: rounded, halves away from zero; a
// negative value or NaN gives 0.
__device__ __forceinline__ unsigned pixelIndex(float v) {
    const float r = roundf(v);
    return r >= 0.0f ? static_cast<unsigned>(r) : 0u;
}

// Half the diagonal of a side x side square, rounded up.
__device__ __forceinline__ unsigned halfDiagonal(float side) {
    return static_cast<unsigned>(ceilf(side * sqrtf(2.0f) * 0.5f));
}

// Whether (x, y) lies at least r from every side of a d0 x d1 image.
__device__ __forceinline__ bool inside(unsigned x, unsigned y, dim_t r, const dim_t *dims) {
    return x >= r && y >= r && dim_t(x) < dims[1] - r && dim_t(y) < dims[0] - r;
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
        const unsigned x = pixelIndex(xs[f]), y = pixelIndex(ys[f]);
        const unsigned r = halfDiagonal(2.0f * floorf(float(patch) * 0.5f) + 1.0f);
        scored = inside(x, y, r, image.dims);
        if (scored) {
            const dim_t d0 = image.dims[0];
            const T *data = image.pointer;
            const int h = int(block / 2);
            for (unsigned p = threadIdx.y; p < block * block; p += kLanes) {
                const dim_t c = dim_t(x) + int(p / block) - h;
                const dim_t rr = dim_t(y) + int(p % block) - h;
                const float ix = float(data[(c + 1) * d0 + rr] - data[(c - 1) * d0 + rr]);
                const float iy = float(data[c * d0 + rr + 1] - data[c * d0 + rr - 1]);
                sxx = fmaf(ix, ix, sxx);
                syy = fmaf(iy, iy, syy);
                sxy = fmaf(ix, iy, sxy);
            }
        }
    }
    sxx = laneSum(table, sxx);
    syy = laneSum(table, syy);
    sxy = laneSum(table, sxy);
    if (f < n && threadIdx.y == 0) {
        float resp = 0.0f;
        if (scored) {
            const float tr = __fadd_rn(sxx, syy);
            const float det = __fadd_rn(__fmul_rn(sxx, syy), -__fmul_rn(sxy, sxy));
            resp = __fadd_rn(det, -__fmul_rn(__fmul_rn(tr, tr), k));
        }
        const float c = 0.001f;
        score[f] = __fmul_rn(resp, __fmul_rn(__fmul_rn(__fmul_rn(c, c), c), c));
    }
}

__global__ void gatherFeatures(float *xOut, float *yOut, const float *xIn, const float *yIn,
                               const unsigned *order, unsigned n) {
    const unsigned f = blockIdx.x * kGatherThreads + threadIdx.x;
    if (f >= n) return;
    const unsigned i = order[f];
    xOut[f] = xIn[i];
    yOut[f] = yIn[i];
}

template <typename T>
__global__ void centroidAngle(float *orientation, const float *xs, const float *ys, unsigned n,
                              CParam<T> image, unsigned patch) {
    QL_CUDA_SHARED(float, table, [kLanes * kLanes]);
    const unsigned f = blockIdx.x * kLanes + threadIdx.x;
    T m01 = T(0), m10 = T(0);
    bool fits = false;
    if (f < n) {
        const unsigned x = pixelIndex(xs[f]), y = pixelIndex(ys[f]);
        const unsigned r = patch / 2;
        const dim_t far = dim_t(patch) - 1 - r;
        fits = x >= r && y >= r && dim_t(x) + far < image.dims[1] && dim_t(y) + far < image.dims[0];
        if (fits) {
            const dim_t d0 = image.dims[0];
            const T *data = image.pointer;
            for (unsigned p = threadIdx.y; p < patch * patch; p += kLanes) {
                const int a = int(p / patch) - int(r), b = int(p % patch) - int(r);
                const T v = data[(dim_t(x) + a) * d0 + dim_t(y) + b];
                m01 += T(b) * v;
                m10 += T(a) * v;
            }
        }
    }
    const float s01 = laneSum(table, float(m01));
    const float s10 = laneSum(table, float(m10));
    if (f < n && threadIdx.y == 0) orientation[f] = fits ? atan2f(s01, s10) : 0.0f;
}

// One pattern point turned by the angle whose sine and cosine are given, and
// the pixel there.
template <typename T>
__device__ __forceinline__ T turnedPixel(const T *data, dim_t d0, unsigned x, unsigned y, int dx,
                                         int dy, float sn, float cs) {
    const float ox = roundf(float(dx) * cs - float(dy) * sn);
    const float oy = roundf(float(dx) * sn + float(dy) * cs);
    // A non-finite angle makes every point the first pixel of the image.
    if (!(ox == ox) || !(oy == oy)) return data[0];
    return data[(dim_t(x) + int(ox)) * d0 + dim_t(y) + int(oy)];
}

// Lane w < 8 of each feature makes descriptor word w from pairs 32 w ... 32 w
// + 31 (bit j from pair 32 w + j), so that no word is shared between lanes.
template <typename T>
__global__ void describe(unsigned *desc, float *xs, float *ys, const float *orientation,
                         float *size, unsigned n, CParam<T> image, float scale, unsigned patch) {
    const unsigned f = blockIdx.x * kLanes + threadIdx.x;
    unsigned x = 0, y = 0;
    if (f < n) {
        x = pixelIndex(xs[f]);
        y = pixelIndex(ys[f]);
    }
    __syncthreads();
    const unsigned w = threadIdx.y;
    if (f < n && w < 8) {
        unsigned word = 0;
        if (inside(x, y, halfDiagonal(float(patch)), image.dims)) {
            float sn, cs;
            sincosf(orientation[f], &sn, &cs);
            const T *data = image.pointer;
            const dim_t d0 = image.dims[0];
            for (unsigned j = 0; j < 32; ++j) {
                const int *pair = d_ref_pat + 4 * (32 * w + j);
                const T p1 = turnedPixel(data, d0, x, y, pair[0], pair[1], sn, cs);
                const T p2 = turnedPixel(data, d0, x, y, pair[2], pair[3], sn, cs);
                word |= (p1 < p2 ? 1u : 0u) << j;
            }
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

QL_INSTANCES(orbHarris, QL_ORB_TYPES)
QL_INSTANCES(orbAngle, QL_ORB_TYPES)
QL_INSTANCES(orbDescribe, QL_ORB_TYPES)

}  // namespace kernel
}  // namespace cuda
