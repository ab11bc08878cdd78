// Connected-component labelling on the CUDA backend: the passes of the
// union-find rules shared with the OpenCL program (image/regions_rules.h),
// queued slice by slice on the active stream without a wait between them.
#include <image/regions.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <memory.hpp>
#include <tables/type_table.hpp>

#define QL_REGIONS_FN __device__ __forceinline__
#define QL_REGIONS_PTR
#include <image/regions_rules.h>

namespace cuda {
namespace kernel {

namespace {

// The row, seam or pixel of the calling thread in a one-dimensional grid.
__device__ __forceinline__ dim_t threadItem() {
    return dim_t(blockIdx.x) * blockDim.x + threadIdx.x;
}

// The slice's pixels, its row length and its row count.
struct Slice {
    const char *bin;
    int d0;
    int d1;
};

__global__ void labelRuns(int *parent, Slice s) {
    const dim_t y = threadItem();
    if (y < s.d1) ql_regions_runs(parent, s.bin, s.d0, int(y));
}

// The seams at rows (2 i + 1) span, each joining the strip of span rows
// above it and the one below.
__global__ void joinStrips(int *parent, Slice s, int span, int full) {
    const dim_t y = (2 * threadItem() + 1) * span;
    if (y < s.d1) ql_regions_join_rows(parent, s.bin, s.d0, int(y), full);
}

__global__ void findRoots(int *root, const int *parent, Slice s, int *counts) {
    const dim_t y = threadItem();
    if (y < s.d1) counts[y] = ql_regions_roots(root, parent, s.bin, s.d0, int(y));
}

__global__ void scanCounts(int *counts, int rows) { ql_regions_scan(counts, rows); }

__global__ void numberRoots(int *parent, const int *root, Slice s, const int *counts) {
    const dim_t y = threadItem();
    if (y < s.d1) ql_regions_number(parent, root, s.bin, s.d0, int(y), counts[y]);
}

// Every pixel: its root's number, 0 for background.
template <typename T>
__global__ void finalLabels(T *labels, const int *number, const int *root, Slice s) {
    const dim_t n = threadItem();
    if (n < dim_t(s.d0) * s.d1) labels[n] = s.bin[n] != 0 ? T(number[root[n]]) : T(0);
}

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
    constexpr dim_t kRowBlock = 64, kPixelBlock = 256;
    const LaunchGeometry rows = blocksOver(dim3(kRowBlock), divUp(d1, kRowBlock));
    const LaunchGeometry each = blocksOver(dim3(kPixelBlock), divUp(pixels, kPixelBlock));
    const LaunchGeometry single = blocksOver(dim3(1), 1);
    DeviceScratch<int> parent(pixels), root(pixels), counts(d1);
    for (dim_t slice = 0; slice < in.dims[2]; ++slice) {
        const Slice s{in.pointer + slice * in.strides[2], int(d0), int(d1)};
        T *const labels = out.pointer + slice * out.strides[2];
        QL_CUDA_RUN(labelRuns, rows, parent.pointer, s);
        for (dim_t span = 1; span < d1; span *= 2) {
            const dim_t seams = divUp(d1 - span, 2 * span);
            QL_CUDA_RUN(joinStrips, blocksOver(dim3(kRowBlock), divUp(seams, kRowBlock)),
                        parent.pointer, s, int(span), int(fullConn));
        }
        QL_CUDA_RUN(findRoots, rows, root.pointer, static_cast<const int *>(parent.pointer), s,
                    counts.pointer);
        QL_CUDA_RUN(scanCounts, single, counts.pointer, int(d1));
        QL_CUDA_RUN(numberRoots, rows, parent.pointer, static_cast<const int *>(root.pointer), s,
                    static_cast<const int *>(counts.pointer));
        QL_CUDA_RUN(finalLabels<T>, each, labels, static_cast<const int *>(parent.pointer),
                    static_cast<const int *>(root.pointer), s);
    }
}

QL_INSTANCES(regions, QL_REGIONS_TYPES)

}  // namespace kernel
}  // namespace cuda
