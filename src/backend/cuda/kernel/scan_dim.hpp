// The inclusive scan along dimension 1, 2 or 3: the kernels, their launchers
// and the pass driver (plan in scan_plan.hpp). Included by the device-code
// units that instantiate scans.
//
// A block is 32 threads along dimension 0 by threads_y rows along the
// scanned dimension, at one position of each of the two other dimensions.
// Block b along dim covers positions b * threads_y * lim to (b + 1) *
// threads_y * lim - 1 of its lines, in lim chunks of threads_y positions;
// each column carries its running value from chunk to chunk.
#pragma once

#include <kernel/scan_first.hpp>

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

// Threads outside out take part in every barrier but read and write nothing.
// With isFinalPass false the last row writes each column's block total to
// tmp at the block's index along dim.
template <typename Ti, typename To, ql_op_t op, int dim, bool isFinalPass, unsigned threads_y>
__global__ void scan_dim_kernel(Param<To> out, Param<To> tmp, CParam<Ti> in, unsigned blocks_x,
                                unsigned blocks_y, unsigned blocks_dim, unsigned lim,
                                BlockGrid grid) {
    (void)blocks_dim;
    using Op = ScanOp<op, Ti, To>;
    constexpr unsigned width = common::kScanDimWidth;
    __shared__ To s_val[2 * threads_y * width];
    __shared__ To s_tmp[width];

    const unsigned tx = threadIdx.x;
    const unsigned ty = threadIdx.y;
    const unsigned lid = ty * width + tx;
    const BlockIndex block = foldedBlock(grid);
    if (!block.inside) return;  // a padding block of a folded grid
    ScanDimIds p = scanDimIds(block, blocks_x, blocks_y);
    unsigned *ids = p.ids;

    const unsigned group = ids[dim];
    const dim_t tmpOff = scanOffset(ids, tmp.strides);
    const unsigned first = group * blockDim.y * lim;
    ids[dim] = first + ty;

    const bool valid = ids[0] < out.dims[0] && ids[1] < out.dims[1] && ids[2] < out.dims[2] &&
                       ids[3] < out.dims[3];
    dim_t inOff = valid ? scanOffset(ids, in.strides) : 0;
    dim_t outOff = valid ? scanOffset(ids, out.strides) : 0;
    const dim_t inStep = dim_t(blockDim.y) * in.strides[dim];
    const dim_t outStep = dim_t(blockDim.y) * out.strides[dim];
    const int n = static_cast<int>(out.dims[dim]);
    int pos = static_cast<int>(ids[dim]);
    const bool isLast = ty == threads_y - 1;
    To val = Op::init();

    for (unsigned k = 0; k < lim; k++) {
        if (isLast) s_tmp[tx] = val;
        const bool cond = valid && pos < n;
        val = cond ? Op::transform(in.pointer[inOff]) : Op::init();
        s_val[lid] = val;
        __syncthreads();
        unsigned start = 0;
        for (unsigned off = 1; off < threads_y; off *= 2) {
            if (ty >= off) val = Op::binOp(val, s_val[start + lid - off * width]);
            start = threads_y * width - start;
            s_val[start + lid] = val;
            __syncthreads();
        }
        val = Op::binOp(val, s_tmp[tx]);
        __syncthreads();
        if (cond) out.pointer[outOff] = val;
        pos += blockDim.y;
        if (cond) {
            inOff += inStep;
            outOff += outStep;
        }
    }

    if (!isFinalPass && isLast && valid && group < tmp.dims[dim]) tmp.pointer[tmpOff] = val;
}

// Every block after the first along dim combines the scanned total of the
// blocks before it into each element of its segment.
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
    ids[dim] = group * blockDim.y * lim + threadIdx.y;
    if (!(ids[0] < out.dims[0] && ids[1] < out.dims[1] && ids[2] < out.dims[2] &&
          ids[3] < out.dims[3]))
        return;

    const To accum = tmp.pointer[tmpOff];
    dim_t off = scanOffset(ids, out.strides);
    const dim_t step = dim_t(blockDim.y) * out.strides[dim];
    const int n = static_cast<int>(out.dims[dim]);
    int pos = static_cast<int>(ids[dim]);
    for (unsigned k = 0; k < lim && pos < n; k++, pos += blockDim.y, off += step) {
        out.pointer[off] = Op::binOp(accum, out.pointer[off]);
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
