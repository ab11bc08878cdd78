// The inclusive scan along dimension 1, 2 or 3: the kernels, their launchers
// and the pass driver (plan in scan_plan.hpp). Included by the device-code
// units that instantiate scans.
//
// A block is 32 threads along dimension 0 by threads_y rows along the
// scanned dimension, at one position of each of the two other dimensions.
// Block b along dim covers positions b * threads_y * lim to (b + 1) *
// threads_y * lim - 1 of its lines (see scan_dim_kernel for how it walks
// them).
#pragma once

#include <kernel/array/scan_first.hpp>
#include <launch.hpp>

namespace cuda {
namespace kernel {

// The positions of a thread of an other-dimension block: {x, y, z, w}, with
// entry dim still the block's index along dim.
struct ScanDimIds {
    unsigned ids[4];
};

__device__ __forceinline__ ScanDimIds scanDimIds(const BlockIndex &block, unsigned blocks_x,
                                                 unsigned blocks_y) {
    const unsigned by = block.y;
    const unsigned zid = block.x / blocks_x;
    const unsigned wid = by / blocks_y;
    ScanDimIds p;
    p.ids[0] = (block.x - zid * blocks_x) * blockDim.x + threadIdx.x;
    p.ids[1] = by - wid * blocks_y;
    p.ids[2] = zid;
    p.ids[3] = wid;
    return p;
}

__device__ __forceinline__ dim_t scanOffset(const unsigned *ids, const dim_t *strides) {
    return ids[3] * strides[3] + ids[2] * strides[2] + ids[1] * strides[1] + ids[0];
}

// The offset of a thread's line at position 0 along dim.
__device__ __forceinline__ dim_t scanLineOffset(const unsigned *ids, const dim_t *strides,
                                                int dim) {
    dim_t off = ids[0];
    QL_UNROLL
    for (int k = 1; k < 4; k++) off += k == dim ? 0 : dim_t(ids[k]) * strides[k];
    return off;
}

// A block walks its segment of threads_y * lim positions in tiles of
// threads_y * kScanItems: thread row ty takes the kScanItems consecutive
// positions from ty * kScanItems on, reads them with independent loads (each
// a unit-stride row of 32 elements across the block's columns), scans them in
// registers, and one log-step scan over the thread rows' totals (one barrier
// per step per tile, where one position per thread took them per
// threads_y positions) gives each row the total before it. Each column
// carries its running value from tile to tile.
//
// Threads outside out take part in every barrier but read and write nothing.
// With isFinalPass false the last row writes each column's block total to
// tmp at the block's index along dim.
// A block has at most kScanBlockThreads threads (32 x threads_y), which the
// bound tells the device compiler: a complex double thread keeps its
// kScanItems values in more registers than a 1024-thread block allows. As
// along dimension 0, the stand-in gets no bound.
#if defined(__CUDACC__)
#define QL_SCAN_DIM_BOUND __launch_bounds__(common::kScanBlockThreads, 1)
#else
#define QL_SCAN_DIM_BOUND
#endif
template <typename Ti, typename To, ql_op_t op, int dim, bool isFinalPass, unsigned threads_y>
__global__ void QL_SCAN_DIM_BOUND scan_dim_kernel(Param<To> out, Param<To> tmp, CParam<Ti> in,
                                                  unsigned blocks_x, unsigned blocks_y,
                                                  unsigned blocks_dim, unsigned lim,
                                                  BlockGrid grid) {
    (void)blocks_dim;
    using Op = ScanOp<op, Ti, To>;
    constexpr unsigned width = common::kScanDimWidth;
    constexpr unsigned tile = threads_y * kScanItems;
    QL_CUDA_SHARED(To, s_sum, [2 * threads_y * width]);

    const unsigned tx = threadIdx.x;
    const unsigned ty = threadIdx.y;
    const unsigned lid = ty * width + tx;
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;  // a padding block of a folded grid
    ScanDimIds p = scanDimIds(block, blocks_x, blocks_y);
    unsigned *ids = p.ids;

    const unsigned group = ids[dim];
    const dim_t tmpOff = scanOffset(ids, tmp.strides);
    const unsigned first = group * threads_y * lim;
    ids[dim] = 0;

    const bool valid = ids[0] < out.dims[0] && ids[1] < out.dims[1] && ids[2] < out.dims[2] &&
                       ids[3] < out.dims[3];
    const dim_t inLine = valid ? scanLineOffset(ids, in.strides, dim) : 0;
    const dim_t outLine = valid ? scanLineOffset(ids, out.strides, dim) : 0;
    const dim_t inStride = in.strides[dim];
    const dim_t outStride = out.strides[dim];
    const unsigned n = static_cast<unsigned>(out.dims[dim]);
    const unsigned segmentEnd = first + threads_y * lim;
    const unsigned end = valid ? (segmentEnd < n ? segmentEnd : n) : 0;
    To carry = Op::init();

    for (unsigned base = first; base < segmentEnd; base += tile) {
        const unsigned p0 = base + ty * kScanItems;
        To v[kScanItems];
        QL_UNROLL
        for (unsigned j = 0; j < kScanItems; j++) {
            const unsigned pos = p0 + j;
            v[j] =
                pos < end ? Op::transform(in.pointer[inLine + dim_t(pos) * inStride]) : Op::init();
        }
        QL_UNROLL
        for (unsigned j = 1; j < kScanItems; j++) v[j] = Op::binOp(v[j - 1], v[j]);

        // Inclusive log-step scan of the thread rows' totals, double-buffered.
        To t = v[kScanItems - 1];
        unsigned start = 0;
        s_sum[lid] = t;
        __syncthreads();
        for (unsigned off = 1; off < threads_y; off *= 2) {
            if (ty >= off) t = Op::binOp(t, s_sum[start + lid - off * width]);
            start = threads_y * width - start;
            s_sum[start + lid] = t;
            __syncthreads();
        }
        const To before = ty > 0 ? Op::binOp(s_sum[start + lid - width], carry) : carry;
        carry = Op::binOp(s_sum[start + (threads_y - 1) * width + tx], carry);
        QL_UNROLL
        for (unsigned j = 0; j < kScanItems; j++) {
            const unsigned pos = p0 + j;
            if (pos < end) out.pointer[outLine + dim_t(pos) * outStride] = Op::binOp(v[j], before);
        }
        // The next tile reuses the shared slots.
        __syncthreads();
    }

    if (!isFinalPass && ty == threads_y - 1 && valid && group < tmp.dims[dim])
        tmp.pointer[tmpOff] = carry;
}

// Every block after the first along dim combines the scanned total of the
// blocks before it into each element of its segment, kScanItems independent
// read-modify-writes per thread at a time.
template <typename To, ql_op_t op, int dim>
__global__ void bcast_dim_kernel(Param<To> out, CParam<To> tmp, unsigned blocks_x,
                                 unsigned blocks_y, unsigned blocks_dim, unsigned lim,
                                 BlockGrid grid) {
    (void)blocks_dim;
    using Op = ScanOp<op, To, To>;
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;
    ScanDimIds p = scanDimIds(block, blocks_x, blocks_y);
    unsigned *ids = p.ids;
    const unsigned group = ids[dim];
    if (group == 0) return;
    const dim_t tmpOff = scanOffset(ids, tmp.strides) - tmp.strides[dim];
    ids[dim] = 0;
    if (!(ids[0] < out.dims[0] && ids[1] < out.dims[1] && ids[2] < out.dims[2] &&
          ids[3] < out.dims[3]))
        return;

    const To accum = tmp.pointer[tmpOff];
    To *line = out.pointer + scanLineOffset(ids, out.strides, dim);
    const dim_t stride = out.strides[dim];
    const unsigned n = static_cast<unsigned>(out.dims[dim]);
    const unsigned first = group * blockDim.y * lim;
    const unsigned segmentEnd = first + blockDim.y * lim;
    const unsigned end = segmentEnd < n ? segmentEnd : n;
    const unsigned step = blockDim.y * kScanItems;
    for (unsigned base = first + threadIdx.y; base < end; base += step) {
        QL_UNROLL
        for (unsigned j = 0; j < kScanItems; j++) {
            const unsigned pos = base + j * blockDim.y;
            if (pos < end) line[dim_t(pos) * stride] = Op::binOp(accum, line[dim_t(pos) * stride]);
        }
    }
}

template <typename Ti, typename To, ql_op_t op, int dim, bool isFinalPass>
void scan_dim_launcher(Param<To> out, Param<To> tmp, CParam<Ti> in, const common::ScanPlan &plan) {
    const LaunchGeometry geometry = scanGeometry(plan);
    const unsigned lim = plan.lim();
    const unsigned bx = plan.blocks[0];
    const unsigned by = plan.blocks[1];
    const unsigned bd = plan.blocks[dim];
    switch (plan.threads_y) {
        case 1:
            QL_CUDA_RUN((scan_dim_kernel<Ti, To, op, dim, isFinalPass, 1>), geometry, out, tmp, in,
                        bx, by, bd, lim, geometry.grid);
            break;
        case 2:
            QL_CUDA_RUN((scan_dim_kernel<Ti, To, op, dim, isFinalPass, 2>), geometry, out, tmp, in,
                        bx, by, bd, lim, geometry.grid);
            break;
        case 4:
            QL_CUDA_RUN((scan_dim_kernel<Ti, To, op, dim, isFinalPass, 4>), geometry, out, tmp, in,
                        bx, by, bd, lim, geometry.grid);
            break;
        default:
            QL_CUDA_RUN((scan_dim_kernel<Ti, To, op, dim, isFinalPass, 8>), geometry, out, tmp, in,
                        bx, by, bd, lim, geometry.grid);
            break;
    }
}

template <typename To, ql_op_t op, int dim>
void bcast_dim_launcher(Param<To> out, CParam<To> tmp, const common::ScanPlan &plan) {
    const LaunchGeometry geometry = scanGeometry(plan);
    QL_CUDA_RUN((bcast_dim_kernel<To, op, dim>), geometry, out, tmp, plan.blocks[0], plan.blocks[1],
                plan.blocks[dim], plan.lim(), geometry.grid);
}

// The passes of a scan of in into out (same extents, dimension 0 contiguous
// in both) along dim, 1 to 3.
template <typename Ti, typename To, ql_op_t op, int dim>
void scan_dim(Param<To> out, CParam<Ti> in) {
    const common::ScanPlan plan = common::scanPlan(out.dims, dim);
    common::runScanPasses(
        plan,
        [&](const common::ScanPlan &p) {
            scan_dim_launcher<Ti, To, op, dim, true>(out, out, in, p);
        },
        [](const dim_t *dims) { return DeviceTotals<To>(dims); },
        [&](const common::ScanPlan &p, DeviceTotals<To> &t) {
            scan_dim_launcher<Ti, To, op, dim, false>(out, t.param, in, p);
        },
        [](const common::ScanPlan &p, DeviceTotals<To> &t) {
            scan_dim_launcher<To, To, ql_add_t, dim, true>(t.param, t.param, t.param, p);
        },
        [&](const common::ScanPlan &p, DeviceTotals<To> &t) {
            bcast_dim_launcher<To, op, dim>(out, t.param, p);
        });
}

}  // namespace kernel
}  // namespace cuda
