// The spatial convolution kernels and their slice walk. The taps of the
// filter slice being applied sit in constant memory (cFilter); every source
// unit that includes this header launches its own kernels and fills its own
// copy of the buffer, so everything here has internal linkage.
//
// Each block stages its tile of the signal, with a halo of f - 1 elements on
// both sides of every convolved dimension and zeros outside the signal, in
// shared memory; each thread then sums its output over the taps, tap 0
// first: out(p) = sum_t tap(t) x s(p + c - t), c = 0 when expanding and
// floor(f / 2) otherwise.
#pragma once

#include <Param.hpp>
#include <kernel/launch.hpp>
#include <kernel/signal/convolve_math.hpp>
#include <signal/convolve_plan.hpp>

#include <cuda_runtime.h>

namespace cuda {
namespace kernel {
namespace {

// One filter slice: 2048 taps of float, 1024 of double or cfloat, 512 of
// cdouble; the spatial limits keep every slice within it.
constexpr size_t kFilterBytes = 8192;
__constant__ __align__(16) unsigned char cFilter[kFilterBytes];

template <typename aT>
__device__ __forceinline__ const aT *filterTaps() {
    return reinterpret_cast<const aT *>(cFilter);
}

// Queues the copy of n taps from the device address src into cFilter on
// the active stream, behind the launches of earlier slices.
template <typename aT>
void copyTaps(const aT *src, dim_t n) {
    QL_CUDA_CHECK(cudaMemcpyToSymbolAsync(cFilter, src, size_t(n) * sizeof(aT), 0,
                                          cudaMemcpyDeviceToDevice,
                                          cuda::deviceStream(cuda::activeDeviceIndex())));
}

// The batch offsets of one filter slice: where its output and its signal
// lie along dims 1 to 3 (0 where the kind does not move them).
struct SliceSteps {
    int o[3];
    int s[3];
};

// One dimension: blocks of 256 outputs of one line; grid x walks the tiles
// and dim 1, grid y dims 2 (nBBS1 of them) and 3 (folded into x past the
// device limit).
template <typename T, typename aT, bool expand>
__global__ void convolve1(Param<T> out, CParam<T> signal, int fLen, int nBBS0, int nBBS1, int o1,
                          int o2, int o3, int s1, int s2, int s3, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    T *tile = dynamicSharedMemory<T>();
    const int padding = fLen - 1;
    const int shrdLen = int(blockDim.x) + 2 * padding;
    const unsigned b1 = block.x / unsigned(nBBS0);
    const unsigned b0 = block.x - b1 * unsigned(nBBS0);
    const unsigned b3 = block.y / unsigned(nBBS1);
    const unsigned b2 = block.y - b3 * unsigned(nBBS1);
    T *dst = out.pointer + (b1 + o1) * out.strides[1] + (b2 + o2) * out.strides[2] +
             (b3 + o3) * out.strides[3];
    const T *src = signal.pointer + (b1 + s1) * signal.strides[1] + (b2 + s2) * signal.strides[2] +
                   (b3 + s3) * signal.strides[3];
    const dim_t gx0 = dim_t(blockDim.x) * b0;
    for (int i = threadIdx.x; i < shrdLen; i += blockDim.x) {
        const dim_t idx = gx0 - padding + i;
        tile[i] =
            (idx >= 0 && idx < signal.dims[0]) ? src[idx * signal.strides[0]] : conv::zero<T>();
    }
    __syncthreads();
    const dim_t gx = gx0 + threadIdx.x;
    if (gx >= out.dims[0]) return;
    const int lx = int(threadIdx.x) + padding + (expand ? 0 : fLen >> 1);
    const aT *taps = filterTaps<aT>();
    aT acc = conv::zero<aT>();
    for (int f = 0; f < fLen; f++) acc = conv::addTap<T, aT>(acc, taps[f], tile[lx - f]);
    dst[gx] = conv::storeSum<T, aT>(acc);
}

// Two dimensions, a filter of f0 x f1 taps known when compiling: blocks of
// 16 x 16 outputs of one matrix; grid x walks dim 0 and dim 2, grid y dim 1
// and dim 3 (folded into x past the device limit).
template <typename T, typename aT, bool expand, int f0, int f1>
__global__ void convolve2(Param<T> out, CParam<T> signal, int nBBS0, int nBBS1, int o2, int o3,
                          int s2, int s3, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    constexpr int kTile = 16;
    constexpr int C0 = kTile + 2 * (f0 - 1);
    constexpr int C1 = kTile + 2 * (f1 - 1);
    // The tile is dynamic shared memory (C0 x C1 elements, given at launch):
    // on the host stand-in a static tile of each of the many instances would
    // be thread-local storage of every host thread.
    T *tile = dynamicSharedMemory<T>();
    const unsigned b2 = block.x / unsigned(nBBS0);
    const unsigned b3 = block.y / unsigned(nBBS1);
    const int lx = threadIdx.x, ly = threadIdx.y;
    const dim_t gx = dim_t(kTile) * (block.x - b2 * unsigned(nBBS0)) + lx;
    const dim_t gy = dim_t(kTile) * (block.y - b3 * unsigned(nBBS1)) + ly;
    T *dst = out.pointer + (b2 + o2) * out.strides[2] + (b3 + o3) * out.strides[3];
    const T *src = signal.pointer + (b2 + s2) * signal.strides[2] + (b3 + s3) * signal.strides[3];
    const dim_t d0 = signal.dims[0], d1 = signal.dims[1];
    for (int b = ly; b < C1; b += kTile) {
        const dim_t j = gy - ly + b - (f1 - 1);
        for (int a = lx; a < C0; a += kTile) {
            const dim_t i = gx - lx + a - (f0 - 1);
            tile[b * C0 + a] = (i >= 0 && i < d0 && j >= 0 && j < d1)
                                   ? src[i * signal.strides[0] + j * signal.strides[1]]
                                   : conv::zero<T>();
        }
    }
    __syncthreads();
    if (gx >= out.dims[0] || gy >= out.dims[1]) return;
    const int ci = lx + (f0 - 1) + (expand ? 0 : f0 / 2);
    const int cj = ly + (f1 - 1) + (expand ? 0 : f1 / 2);
    const aT *taps = filterTaps<aT>();
    aT acc = conv::zero<aT>();
    for (int fj = 0; fj < f1; fj++)
        for (int fi = 0; fi < f0; fi++)
            acc = conv::addTap<T, aT>(acc, taps[fj * f0 + fi], tile[(cj - fj) * C0 + (ci - fi)]);
    dst[gy * out.strides[1] + gx] = conv::storeSum<T, aT>(acc);
}

// Three dimensions: blocks of 8 x 8 x 4 outputs of one volume; grid x walks
// dim 0 and dim 3, grid y dim 1, grid z dim 2 (y and z folded into x past
// the device limit).
template <typename T, typename aT, bool expand>
__global__ void convolve3(Param<T> out, CParam<T> signal, int f0, int f1, int f2, int nBBS0, int o3,
                          int s3, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    T *tile = dynamicSharedMemory<T>();
    const int lx = threadIdx.x, ly = threadIdx.y, lz = threadIdx.z;
    const int sl0 = int(blockDim.x) + 2 * (f0 - 1);
    const int sl1 = int(blockDim.y) + 2 * (f1 - 1);
    const int sl2 = int(blockDim.z) + 2 * (f2 - 1);
    const int skStride = sl0 * sl1;
    const unsigned b3 = block.x / unsigned(nBBS0);
    const dim_t gx = dim_t(blockDim.x) * (block.x - b3 * unsigned(nBBS0)) + lx;
    const dim_t gy = dim_t(blockDim.y) * block.y + ly;
    const dim_t gz = dim_t(blockDim.z) * block.z + lz;
    T *dst = out.pointer + (b3 + o3) * out.strides[3];
    const T *src = signal.pointer + (b3 + s3) * signal.strides[3];
    const dim_t d0 = signal.dims[0], d1 = signal.dims[1], d2 = signal.dims[2];
    for (int c = lz; c < sl2; c += blockDim.z) {
        const dim_t k = gz - lz + c - (f2 - 1);
        for (int b = ly; b < sl1; b += blockDim.y) {
            const dim_t j = gy - ly + b - (f1 - 1);
            for (int a = lx; a < sl0; a += blockDim.x) {
                const dim_t i = gx - lx + a - (f0 - 1);
                const bool inside = i >= 0 && i < d0 && j >= 0 && j < d1 && k >= 0 && k < d2;
                tile[c * skStride + b * sl0 + a] =
                    inside
                        ? src[i * signal.strides[0] + j * signal.strides[1] + k * signal.strides[2]]
                        : conv::zero<T>();
            }
        }
    }
    __syncthreads();
    if (gx >= out.dims[0] || gy >= out.dims[1] || gz >= out.dims[2]) return;
    const int ci = lx + (f0 - 1) + (expand ? 0 : f0 / 2);
    const int cj = ly + (f1 - 1) + (expand ? 0 : f1 / 2);
    const int ck = lz + (f2 - 1) + (expand ? 0 : f2 / 2);
    const aT *taps = filterTaps<aT>();
    aT acc = conv::zero<aT>();
    for (int fk = 0; fk < f2; fk++)
        for (int fj = 0; fj < f1; fj++)
            for (int fi = 0; fi < f0; fi++)
                acc = conv::addTap<T, aT>(acc, taps[(fk * f1 + fj) * f0 + fi],
                                          tile[(ck - fk) * skStride + (cj - fj) * sl0 + (ci - fi)]);
    dst[gz * out.strides[2] + gy * out.strides[1] + gx] = conv::storeSum<T, aT>(acc);
}

// Walks the filter slices (dims baseDim to 3, the last outermost): copies
// each slice's taps to cFilter, then launches it through launchSlice(steps),
// one launch per slice on the active stream. The filter is packed.
template <typename aT, typename Launch>
void forEachSlice(CParam<aT> filter, ConvolveBatchKind kind, int baseDim, Launch launchSlice) {
    const dim_t taps = convplan::tapsPerSlice(
        baseDim, ql::dim4(filter.dims[0], filter.dims[1], filter.dims[2], filter.dims[3]));
    const bool moveOutput = kind == CONVOLVE_BATCH_KERNEL || kind == CONVOLVE_BATCH_SAME;
    const bool moveSignal = kind == CONVOLVE_BATCH_SAME;
    dim_t slice = 0;
    for (dim_t i3 = 0; i3 < filter.dims[3]; i3++)
        for (dim_t i2 = 0; i2 < (baseDim <= 2 ? filter.dims[2] : 1); i2++)
            for (dim_t i1 = 0; i1 < (baseDim == 1 ? filter.dims[1] : 1); i1++, slice++) {
                copyTaps<aT>(filter.pointer + slice * taps, taps);
                const int at[3] = {int(i1), int(i2), int(i3)};
                SliceSteps steps{};
                for (int d = 0; d < 3; d++) {
                    steps.o[d] = moveOutput ? at[d] : 0;
                    steps.s[d] = moveSignal ? at[d] : 0;
                }
                launchSlice(steps);
            }
}

// Output batches along dim k that one launch covers: all of them for an
// unbatched filter, one for a batched one (its slice steps place it).
template <typename T>
unsigned batchesOf(const Param<T> &out, int k, ConvolveBatchKind kind) {
    const bool oneBatch = kind == CONVOLVE_BATCH_KERNEL || kind == CONVOLVE_BATCH_SAME;
    return oneBatch ? 1u : unsigned(out.dims[k]);
}

template <typename T, typename aT, bool expand, int f0, int f1>
void launch2d(Param<T> out, CParam<T> signal, CParam<aT> filter, ConvolveBatchKind kind) {
    const int nBBS0 = int(divUp(out.dims[0], 16)), nBBS1 = int(divUp(out.dims[1], 16));
    constexpr size_t tileBytes = size_t(16 + 2 * (f0 - 1)) * (16 + 2 * (f1 - 1)) * sizeof(T);
    const LaunchGeometry geometry =
        blocksOver(dim3(16, 16), dim_t(nBBS0) * batchesOf(out, 2, kind),
                   dim_t(nBBS1) * batchesOf(out, 3, kind), 1, tileBytes);
    forEachSlice<aT>(filter, kind, 2, [&](const SliceSteps &st) {
        QL_CUDA_RUN((convolve2<T, aT, expand, f0, f1>), geometry, out, signal, nBBS0, nBBS1,
                    st.o[1], st.o[2], st.s[1], st.s[2], geometry.grid);
    });
}

}  // namespace

// The two-dimensional convolution over the compiled filter sizes
// (convplan::fixedSize2d; others throw SupportError): one instance per
// element type, defined beside the kernels of its type.
template <typename T, typename aT>
void convolve2dFixed(Param<T> out, CParam<T> signal, CParam<aT> filter, ConvolveBatchKind kind,
                     bool expand);

}  // namespace kernel
}  // namespace cuda
