// The inclusive scan along dimension 0: the kernels, their launchers and the
// pass driver (plan in scan_plan.hpp). Included by the device-code units
// that instantiate scans (the scan family and where).
//
// A block of 256 threads is 256 / threads_x thread rows of threads_x
// threads; each thread row serves one row of the array and walks its
// segment of `lim` chunks of threads_x consecutive elements in tiles of
// kScanItems chunks, carrying the running value from tile to tile (see
// scan_first_kernel).
#pragma once

#include <kernel/array/scan_launch.hpp>
#include <kernel/array/scan_ops.hpp>
#include <kernel/unroll.hpp>
#include <launch.hpp>

#include <Param.hpp>
#include <memory.hpp>
#include <types.hpp>

#include <memory>

namespace cuda {
namespace kernel {

// The place of a thread of a first-dimension block: its block column bx
// along dimension 0 and its row (yid, zid, wid); inside is false for the
// padding blocks of a folded grid (the whole block).
struct ScanRow {
    bool inside;
    unsigned bx, yid, zid, wid;
};

__device__ __forceinline__ ScanRow scanRow(const BlockGrid &grid, unsigned blocks_x,
                                           unsigned blocks_y) {
    const BlockIndex block = foldedBlock(grid);
    ScanRow r;
    r.inside = block.inside;
    r.zid = block.x / blocks_x;
    r.bx = block.x - r.zid * blocks_x;
    r.wid = block.y / blocks_y;
    r.yid = (block.y - r.wid * blocks_y) * blockDim.y + threadIdx.y;
    return r;
}

// Elements one thread scans in registers' stead per tile: a block row walks
// its segment of lim chunks of threads_x elements in tiles of kScanItems
// chunks. A tile is read into shared memory with unit-stride loads, each
// thread scans its kScanItems consecutive elements there, one log-step scan
// over the thread totals (one barrier per step per tile, where a scan of one
// element per thread takes them per chunk) gives each thread its offset, and
// the tile goes back with unit-stride stores.
constexpr unsigned kScanItems = 8;

// The shared slot of tile position i: one pad slot every 32, so that the
// threads of a warp, reading kScanItems apart, meet in different banks.
__device__ __forceinline__ unsigned scanSlot(unsigned i) { return i + i / 32; }

// The shared slots of one thread row: its tile and the double buffer of its
// thread totals.
inline unsigned scanSharedSlots(unsigned threads_x) {
    const unsigned tile = kScanItems * threads_x;
    return tile + tile / 32 + 2 * threads_x;
}

// Rows (y, z, w) of out beyond its extents take part in every barrier but
// read and write nothing. With isFinalPass false the last thread of each row
// writes the row's block total to tmp at the block's column.
// Every block has kScanBlockThreads threads, which the bound tells the device
// compiler (a complex double tile scan needs more registers than a
// 1024-thread block allows). The stand-in gets no bound: it records bounds
// in a patch area that the host linker cannot keep for a template instance
// that several sources share (the scans and where).
#if defined(__CUDACC__)
#define QL_SCAN_FIRST_BOUND __launch_bounds__(common::kScanBlockThreads, 1)
#else
#define QL_SCAN_FIRST_BOUND
#endif
template <typename Ti, typename To, ql_op_t op, bool isFinalPass, unsigned threads_x>
__global__ void QL_SCAN_FIRST_BOUND scan_first_kernel(Param<To> out, Param<To> tmp, CParam<Ti> in,
                                                      unsigned blocks_x, unsigned blocks_y,
                                                      unsigned lim, BlockGrid grid) {
    using Op = ScanOp<op, Ti, To>;
    constexpr unsigned rows = common::kScanBlockThreads / threads_x;
    constexpr unsigned tile = kScanItems * threads_x;
    constexpr unsigned tileSlots = tile + tile / 32;
    // rows * scanSharedSlots<threads_x>() slots in dynamic shared memory: on
    // the stand-in a static array of every instance is thread-local storage.
    To *s_tile = dynamicSharedMemory<To>();
    To *s_sum = s_tile + rows * tileSlots;

    const unsigned tx = threadIdx.x;
    const unsigned ty = threadIdx.y;
    const ScanRow r = scanRow(grid, blocks_x, blocks_y);
    if (!r.inside) return;
    const unsigned bx = r.bx, yid = r.yid, zid = r.zid, wid = r.wid;

    const bool rowOk = yid < out.dims[1] && zid < out.dims[2];
    const dim_t inRow = rowOk ? wid * in.strides[3] + zid * in.strides[2] + yid * in.strides[1] : 0;
    const dim_t outRow =
        rowOk ? wid * out.strides[3] + zid * out.strides[2] + yid * out.strides[1] : 0;

    To *st = s_tile + ty * tileSlots;
    To *ss = s_sum + ty * 2 * threads_x;
    const dim_t segment = static_cast<dim_t>(bx) * lim * threads_x;
    const dim_t segmentEnd = segment + static_cast<dim_t>(lim) * threads_x;
    const dim_t end = rowOk ? (segmentEnd < out.dims[0] ? segmentEnd : out.dims[0]) : 0;
    // The total of the row's elements before the tile.
    To carry = Op::init();

    for (dim_t base = segment; base < segmentEnd; base += tile) {
        QL_UNROLL
        for (unsigned j = 0; j < kScanItems; j++) {
            const unsigned i = j * threads_x + tx;
            const dim_t id = base + i;
            st[scanSlot(i)] = id < end ? Op::transform(in.pointer[inRow + id]) : Op::init();
        }
        __syncthreads();

        To v = Op::init();
        QL_UNROLL
        for (unsigned j = 0; j < kScanItems; j++) {
            const unsigned slot = scanSlot(tx * kScanItems + j);
            v = Op::binOp(v, st[slot]);
            st[slot] = v;
        }

        // Inclusive log-step scan of the thread totals, double-buffered.
        unsigned start = 0;
        ss[tx] = v;
        __syncthreads();
        for (unsigned off = 1; off < threads_x; off *= 2) {
            if (tx >= off) v = Op::binOp(v, ss[start + tx - off]);
            start = threads_x - start;
            ss[start + tx] = v;
            __syncthreads();
        }
        const To before = tx > 0 ? Op::binOp(ss[start + tx - 1], carry) : carry;
        const To total = ss[start + threads_x - 1];
        QL_UNROLL
        for (unsigned j = 0; j < kScanItems; j++) {
            const unsigned slot = scanSlot(tx * kScanItems + j);
            st[slot] = Op::binOp(st[slot], before);
        }
        carry = Op::binOp(total, carry);
        __syncthreads();

        QL_UNROLL
        for (unsigned j = 0; j < kScanItems; j++) {
            const unsigned i = j * threads_x + tx;
            const dim_t id = base + i;
            if (id < end) out.pointer[outRow + id] = st[scanSlot(i)];
        }
        // The next tile reuses the shared slots.
        __syncthreads();
    }

    if (!isFinalPass && tx == threads_x - 1 && rowOk) {
        tmp.pointer[wid * tmp.strides[3] + zid * tmp.strides[2] + yid * tmp.strides[1] + bx] =
            carry;
    }
}

// Every block after the first of a row combines the scanned total of the
// blocks before it into each element of its segment. A thread takes
// kScanItems elements blockDim.x apart at a time, as along the other
// dimensions, and reads them all before it writes any back, so that their
// loads are in flight together; each warp's accesses stay unit-stride.
template <typename To, ql_op_t op>
__global__ void bcast_first_kernel(Param<To> out, CParam<To> tmp, unsigned blocks_x,
                                   unsigned blocks_y, unsigned lim, BlockGrid grid) {
    using Op = ScanOp<op, To, To>;
    const ScanRow r = scanRow(grid, blocks_x, blocks_y);
    if (!r.inside) return;
    const unsigned bx = r.bx, yid = r.yid, zid = r.zid, wid = r.wid;
    if (bx == 0) return;
    if (yid >= out.dims[1] || zid >= out.dims[2] || wid >= out.dims[3]) return;

    const To accum =
        tmp.pointer[wid * tmp.strides[3] + zid * tmp.strides[2] + yid * tmp.strides[1] + bx - 1];
    To *row = out.pointer + wid * out.strides[3] + zid * out.strides[2] + yid * out.strides[1];
    // Extents are below 2^31 and a segment is at most kScanChunks chunks, so
    // the positions of the last segment's steps stay below 2^32.
    const unsigned n = static_cast<unsigned>(out.dims[0]);
    const unsigned first = bx * lim * blockDim.x;
    const unsigned segmentEnd = first + lim * blockDim.x;
    const unsigned end = segmentEnd < n ? segmentEnd : n;
    const unsigned step = blockDim.x * kScanItems;
    for (unsigned base = first + threadIdx.x; base < end; base += step) {
        To v[kScanItems];
        QL_UNROLL
        for (unsigned j = 0; j < kScanItems; j++) {
            const unsigned pos = base + j * blockDim.x;
            v[j] = pos < end ? row[pos] : Op::init();
        }
        QL_UNROLL
        for (unsigned j = 0; j < kScanItems; j++) {
            const unsigned pos = base + j * blockDim.x;
            if (pos < end) row[pos] = Op::binOp(accum, v[j]);
        }
    }
}

// One scan pass over plan's geometry (a plan along dimension 0).
template <typename Ti, typename To, ql_op_t op, bool isFinalPass>
void scan_first_launcher(Param<To> out, Param<To> tmp, CParam<Ti> in,
                         const common::ScanPlan &plan) {
    const unsigned rows = common::kScanBlockThreads / plan.threads_x;
    const LaunchGeometry geometry =
        blocksOver(dim3(plan.threads_x, plan.threads_y), plan.gridX(), plan.gridY(), 1,
                   rows * scanSharedSlots(plan.threads_x) * sizeof(To));
    const unsigned lim = plan.lim();
    const unsigned bx = plan.blocks[0];
    const unsigned by = plan.blocks[1];
    switch (plan.threads_x) {
        case 32:
            QL_CUDA_RUN((scan_first_kernel<Ti, To, op, isFinalPass, 32>), geometry, out, tmp, in,
                        bx, by, lim, geometry.grid);
            break;
        case 64:
            QL_CUDA_RUN((scan_first_kernel<Ti, To, op, isFinalPass, 64>), geometry, out, tmp, in,
                        bx, by, lim, geometry.grid);
            break;
        case 128:
            QL_CUDA_RUN((scan_first_kernel<Ti, To, op, isFinalPass, 128>), geometry, out, tmp, in,
                        bx, by, lim, geometry.grid);
            break;
        default:
            QL_CUDA_RUN((scan_first_kernel<Ti, To, op, isFinalPass, 256>), geometry, out, tmp, in,
                        bx, by, lim, geometry.grid);
            break;
    }
}

template <typename To, ql_op_t op>
void bcast_first_launcher(Param<To> out, CParam<To> tmp, const common::ScanPlan &plan) {
    const LaunchGeometry geometry = scanGeometry(plan);
    QL_CUDA_RUN((bcast_first_kernel<To, op>), geometry, out, tmp, plan.blocks[0], plan.blocks[1],
                plan.lim(), geometry.grid);
}

// A dense record of extents dims over a new device buffer, released (back
// to the memory manager, without waiting for the device) when the owner goes.
template <typename T>
struct DeviceTotals {
    struct Free {
        void operator()(T *p) const { freeDeviceMemory<T>(p); }
    };
    std::unique_ptr<T, Free> buffer;
    Param<T> param;

    explicit DeviceTotals(const dim_t *dims) {
        const dim_t strides[4] = {1, dims[0], dims[0] * dims[1], dims[0] * dims[1] * dims[2]};
        buffer.reset(allocDeviceMemory<T>(strides[3] * dims[3]));
        param = Param<T>(buffer.get(), dims, strides);
    }
};

// The passes of a scan of in into out (same extents, dimension 0 contiguous
// in both) along dimension 0; in and out may be the same array.
template <typename Ti, typename To, ql_op_t op>
void scan_first(Param<To> out, CParam<Ti> in) {
    const common::ScanPlan plan = common::scanPlan(out.dims, 0);
    common::runScanPasses(
        plan,
        [&](const common::ScanPlan &p) { scan_first_launcher<Ti, To, op, true>(out, out, in, p); },
        [](const dim_t *dims) { return DeviceTotals<To>(dims); },
        [&](const common::ScanPlan &p, DeviceTotals<To> &t) {
            scan_first_launcher<Ti, To, op, false>(out, t.param, in, p);
        },
        [](const common::ScanPlan &p, DeviceTotals<To> &t) {
            scan_first_launcher<To, To, ql_add_t, true>(t.param, t.param, t.param, p);
        },
        [&](const common::ScanPlan &p, DeviceTotals<To> &t) {
            bcast_first_launcher<To, op>(out, t.param, p);
        });
}

}  // namespace kernel
}  // namespace cuda
