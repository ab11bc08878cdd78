// Connected-component labelling on the CUDA backend: the three labelling
// kernels and the step that runs them slice by slice, with the renumbering
// table built by thrust. Host code that runs thrust, so it is compiled as
// device code (.cu) in the toolkit build.
#include <image/regions.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <kernel/unroll.hpp>
#include <kernel/thrust_run.hpp>
#include <memory.hpp>
#include <thrust_memory.hpp>
#include <tables/type_table.hpp>

#include <thrust/adjacent_difference.h>
#include <thrust/binary_search.h>
#include <thrust/fill.h>
#include <thrust/functional.h>
#include <thrust/iterator/counting_iterator.h>
#include <thrust/scan.h>
#include <thrust/sort.h>
#include <thrust/transform_scan.h>

#include <cmath>

namespace cuda {
namespace kernel {

namespace {

// A 16 x 16 block covers a 32 x 32 tile: every thread owns the four pixels
// (tx + 16 i, ty + 16 j) of it, slot s = 2 i + j.
constexpr int kBlock = 16;
constexpr int kTile = 32;

// The value a label of 0 (background) takes in a minimum, so that it never
// wins.
__device__ __forceinline__ float noLabel(float) { return INFINITY; }
__device__ __forceinline__ double noLabel(double) { return double(INFINITY); }
__device__ __forceinline__ int noLabel(int) { return 2147483647; }
__device__ __forceinline__ unsigned noLabel(unsigned) { return 4294967295u; }
__device__ __forceinline__ short noLabel(short) { return 32767; }
__device__ __forceinline__ unsigned short noLabel(unsigned short) { return 65535; }

// The smaller of two labels, background counting as the largest value.
template <typename T>
__device__ __forceinline__ T relabel(T a, T b) {
    const T za = a == T(0) ? noLabel(a) : a;
    const T zb = b == T(0) ? noLabel(b) : b;
    return zb < za ? zb : za;
}

// The neighbours of (x, y) in a w x h region, coordinates clamped into it
// (a missing neighbour is the pixel itself): the four that share an edge,
// then with fullConn the four corners. at(x, y) reads a label.
template <typename T, typename At>
__device__ __forceinline__ T lowestAround(T best, int x, int y, int w, int h, bool fullConn,
                                          At at) {
    const int north = max(y, 1) - 1, south = min(y, h - 2) + 1;
    const int west = max(x, 1) - 1, east = min(x, w - 2) + 1;
    best = relabel(best, at(x, south));
    best = relabel(best, at(east, y));
    best = relabel(best, at(west, y));
    best = relabel(best, at(x, north));
    if (fullConn) {
        best = relabel(best, at(west, north));
        best = relabel(best, at(east, north));
        best = relabel(best, at(west, south));
        best = relabel(best, at(east, south));
    }
    return best;
}

// Provisional labels: linear index + 1 for every foreground pixel, else 0.
template <typename T>
__global__ void initialLabel(Param<T> equiv, CParam<char> bin, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const dim_t d0 = bin.dims[0], d1 = bin.dims[1];
    QL_UNROLL
    for (int s = 0; s < 4; ++s) {
        const dim_t x = dim_t(block.x) * kTile + (s >> 1) * kBlock + threadIdx.x;
        const dim_t y = dim_t(block.y) * kTile + (s & 1) * kBlock + threadIdx.y;
        if (x < d0 && y < d1) {
            const int n = int(y * d0 + x);
            equiv.pointer[n] = bin.pointer[n] != 0 ? T(n + 1) : T(0);
        }
    }
}

// The first step of a pass for slot s of the calling thread: its label,
// lowered to the smallest label around it in the image and along the chain
// of labels that one names (entry L - 1 holds the current label of the
// pixel whose provisional label was L), into best and the tile.
template <typename T, bool fullConn>
__device__ __forceinline__ void globalStep(int s, T *map, int width, int height, dim_t x0, dim_t y0,
                                           T *tile, T &best, bool &write, bool &lowered) {
    const int cx = (s >> 1) * kBlock + int(threadIdx.x);
    const int cy = (s & 1) * kBlock + int(threadIdx.y);
    const dim_t x = x0 + cx, y = y0 + cy;
    const T orig = x < width && y < height ? map[y * width + x] : T(0);
    T label = orig;
    write = false;
    if (orig != T(0)) {
        label = lowestAround(orig, int(x), int(y), width, height, fullConn,
                             [&](int u, int v) { return map[dim_t(v) * width + u]; });
        T last = orig;
        while (label < last) {
            last = label;
            label = map[int(label) - 1];
        }
        if (label != orig) {
            write = true;
            lowered = true;
        }
    }
    tile[cy * kTile + cx] = label;
    best = label;
}

// One settling step of the tile for slot s: the smallest label around it in
// the tile as it stood at the start of the step.
template <typename T, bool fullConn>
__device__ __forceinline__ void tileStep(int s, const T *tile, T &best, bool &write,
                                         bool &lowered) {
    if (best == T(0)) return;
    const int cx = (s >> 1) * kBlock + int(threadIdx.x);
    const int cy = (s & 1) * kBlock + int(threadIdx.y);
    const T label = lowestAround(best, cx, cy, kTile, kTile, fullConn,
                                 [&](int u, int v) { return tile[v * kTile + u]; });
    if (label != best) {
        best = label;
        write = true;
        lowered = true;
    }
}

template <typename T>
__device__ __forceinline__ void tileStore(int s, T *tile, T best) {
    tile[((s & 1) * kBlock + int(threadIdx.y)) * kTile + (s >> 1) * kBlock + int(threadIdx.x)] =
        best;
}

template <typename T>
__device__ __forceinline__ void writeBack(int s, T *map, int width, dim_t x0, dim_t y0, T best,
                                          bool write, int *changed) {
    if (!write) return;
    const dim_t x = x0 + (s >> 1) * kBlock + threadIdx.x;
    const dim_t y = y0 + (s & 1) * kBlock + threadIdx.y;
    map[y * width + x] = best;
    *changed = 1;
}

// One propagation pass: every label is lowered to the smallest label around
// it in the image (and along its chain), then the tile settles in shared
// memory; labels cross tile borders only in the first step. Stores 1 into
// *changed when it lowers any label; a pass that stores nothing leaves every
// region with one label, one plus the smallest linear index among its
// pixels. The four slots live in registers (b0 .. b3).
template <typename T, bool fullConn>
__global__ void updateEquiv(Param<T> equiv, int *changed, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    T *tile = dynamicSharedMemory<T>();
    const int width = int(equiv.dims[0]), height = int(equiv.dims[1]);
    T *const map = equiv.pointer;
    const dim_t x0 = dim_t(block.x) * kTile, y0 = dim_t(block.y) * kTile;
    T b0, b1, b2, b3;
    bool w0, w1, w2, w3;
    bool lowered = false;
    globalStep<T, fullConn>(0, map, width, height, x0, y0, tile, b0, w0, lowered);
    globalStep<T, fullConn>(1, map, width, height, x0, y0, tile, b1, w1, lowered);
    globalStep<T, fullConn>(2, map, width, height, x0, y0, tile, b2, w2, lowered);
    globalStep<T, fullConn>(3, map, width, height, x0, y0, tile, b3, w3, lowered);
    bool again = __syncthreads_or(lowered) != 0;
    while (again) {
        lowered = false;
        tileStep<T, fullConn>(0, tile, b0, w0, lowered);
        tileStep<T, fullConn>(1, tile, b1, w1, lowered);
        tileStep<T, fullConn>(2, tile, b2, w2, lowered);
        tileStep<T, fullConn>(3, tile, b3, w3, lowered);
        again = __syncthreads_or(lowered) != 0;
        if (again) {
            tileStore(0, tile, b0);
            tileStore(1, tile, b1);
            tileStore(2, tile, b2);
            tileStore(3, tile, b3);
            __syncthreads();
        }
    }
    writeBack(0, map, width, x0, y0, b0, w0, changed);
    writeBack(1, map, width, x0, y0, b1, w1, changed);
    writeBack(2, map, width, x0, y0, b2, w2, changed);
    writeBack(3, map, width, x0, y0, b3, w3, changed);
}

// Final numbers: table[L] for a foreground pixel of converged label L, 0
// for background.
template <typename T>
__global__ void finalRelabel(Param<T> equiv, CParam<char> bin, const T *table, BlockGrid grid) {
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    const dim_t d0 = bin.dims[0], d1 = bin.dims[1];
    QL_UNROLL
    for (int s = 0; s < 4; ++s) {
        const dim_t x = dim_t(block.x) * kTile + (s >> 1) * kBlock + threadIdx.x;
        const dim_t y = dim_t(block.y) * kTile + (s & 1) * kBlock + threadIdx.y;
        if (x < d0 && y < d1) {
            const int n = int(y * d0 + x);
            equiv.pointer[n] = bin.pointer[n] != 0 ? table[int(equiv.pointer[n])] : T(0);
        }
    }
}

// 1 for a count of 1 or more, else the count: the scan over it numbers the
// label values that occur.
template <typename T>
struct ClampToOne {
    __host__ __device__ T operator()(const T v) const { return v >= T(1) ? T(1) : v; }
};

template <typename T>
struct LabelLess {
    __host__ __device__ bool operator()(const T a, const T b) const { return a < b; }
};

// A buffer of the device memory manager for the span of one call; it goes
// back to the manager, where only work queued later on the same in-order
// stream can take it again, so the kernels queued before still read it.
template <typename T>
struct DeviceScratch {
    T *pointer;
    explicit DeviceScratch(dim_t elements) : pointer(allocDeviceMemory<T>(elements)) {}
    ~DeviceScratch() { freeDeviceMemory<T>(pointer); }
    DeviceScratch(const DeviceScratch &) = delete;
    DeviceScratch &operator=(const DeviceScratch &) = delete;
};

}  // namespace

template <typename T>
void regions(Param<T> out, CParam<char> in, const bool fullConn) {
    const dim_t d0 = in.dims[0], d1 = in.dims[1];
    const dim_t pixels = d0 * d1;
    if (pixels == 0) return;
    const dim3 threads(kBlock, kBlock);
    const dim_t bx = divUp(d0, kTile), by = divUp(d1, kTile);
    const LaunchGeometry plain = blocksOver(threads, bx, by);
    const LaunchGeometry tiled = blocksOver(threads, bx, by, 1, size_t(kTile) * kTile * sizeof(T));
    DeviceScratch<int> flag(1);
    DeviceScratch<T> sorted(pixels), counts(pixels + 1), table(pixels + 1);
    for (dim_t slice = 0; slice < in.dims[2]; ++slice) {
        Param<T> labels = out;
        labels.pointer += slice * out.strides[2];
        CParam<char> bin = in;
        bin.pointer += slice * in.strides[2];
        QL_CUDA_RUN(initialLabel<T>, plain, labels, bin, plain.grid);
        int more = 1;
        while (more != 0) {
            const cudaStream_t stream = deviceStream(activeDeviceIndex());
            more = 0;
            QL_CUDA_CHECK(
                cudaMemcpyAsync(flag.pointer, &more, sizeof(int), cudaMemcpyHostToDevice, stream));
            if (fullConn)
                QL_CUDA_RUN((updateEquiv<T, true>), tiled, labels, flag.pointer, tiled.grid);
            else
                QL_CUDA_RUN((updateEquiv<T, false>), tiled, labels, flag.pointer, tiled.grid);
            QL_CUDA_CHECK(
                cudaMemcpyAsync(&more, flag.pointer, sizeof(int), cudaMemcpyDeviceToHost, stream));
            QL_CUDA_CHECK(cudaStreamSynchronize(stream));
        }
        // The table: entry L is the number of label values below L that
        // occur, the background value counted always, so that an image
        // without background numbers its one region 1 as well.
        QL_CUDA_CHECK(cudaMemcpyAsync(sorted.pointer, labels.pointer, size_t(pixels) * sizeof(T),
                                      cudaMemcpyDeviceToDevice, deviceStream(activeDeviceIndex())));
        runThrust([&](cudaStream_t stream) {
            const auto first = thrustPointer(sorted.pointer);
            thrust::sort(devicePolicy(stream), first, first + pixels);
        });
        T largest = T(0);
        {
            const cudaStream_t stream = deviceStream(activeDeviceIndex());
            QL_CUDA_CHECK(cudaMemcpyAsync(&largest, sorted.pointer + pixels - 1, sizeof(T),
                                          cudaMemcpyDeviceToHost, stream));
            QL_CUDA_CHECK(cudaStreamSynchronize(stream));
        }
        const int entries = int(largest) + 1;
        runThrust([&](cudaStream_t stream) {
            const auto policy = devicePolicy(stream);
            const auto first = thrustPointer(sorted.pointer);
            const auto count = thrustPointer(counts.pointer);
            const auto number = thrustPointer(table.pointer);
            thrust::upper_bound(policy, first, first + pixels, thrust::counting_iterator<int>(0),
                                thrust::counting_iterator<int>(entries), count, LabelLess<T>());
            thrust::adjacent_difference(policy, count, count + entries, number);
            thrust::fill_n(policy, number, 1, T(1));
            thrust::transform_exclusive_scan(policy, number, number + entries, number,
                                             ClampToOne<T>(), T(0), thrust::plus<T>());
        });
        QL_CUDA_RUN(finalRelabel<T>, plain, labels, bin, static_cast<const T *>(table.pointer),
                    plain.grid);
    }
}

QL_INSTANCES(regions, QL_REGIONS_TYPES)

}  // namespace kernel
}  // namespace cuda
