// The inclusive scan along dimension 0: the kernels, their launchers and the
// pass driver (plan in scan_plan.hpp). Included by the device-code units
// that instantiate scans (the scan family and where).
//
// A block of 256 threads is 256 / threads_x thread rows of threads_x
// threads; each thread row serves one row of the array and walks `lim`
// chunks of threads_x consecutive elements of it, carrying the running value
// from chunk to chunk. The in-chunk scan is a double-buffered log-step scan
// in shared memory with one barrier per step.
#pragma once

#include <kernel/scan_launch.hpp>
#include <kernel/scan_ops.hpp>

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

// Rows (y, z, w) of out beyond its extents take part in every barrier but
// read and write nothing. With isFinalPass false the last thread of each row
// writes the row's block total to tmp at the block's column.
template <typename Ti, typename To, ql_op_t op, bool isFinalPass, unsigned threads_x>
__global__ void scan_first_kernel(Param<To> out, Param<To> tmp, CParam<Ti> in, unsigned blocks_x,
                                  unsigned blocks_y, unsigned lim, BlockGrid grid) {
    using Op = ScanOp<op, Ti, To>;
    constexpr unsigned rows = common::kScanBlockThreads / threads_x;
    __shared__ To s_val[rows * (2 * threads_x + 1)];
    __shared__ To s_tmp[rows];

    const unsigned tx = threadIdx.x;
    const unsigned ty = threadIdx.y;
    const ScanRow r = scanRow(grid, blocks_x, blocks_y);
    if (!r.inside) return;
    const unsigned bx = r.bx, yid = r.yid, zid = r.zid, wid = r.wid;

    const bool rowOk = yid < out.dims[1] && zid < out.dims[2];
    const dim_t inRow = rowOk ? wid * in.strides[3] + zid * in.strides[2] + yid * in.strides[1] : 0;
    const dim_t outRow =
        rowOk ? wid * out.strides[3] + zid * out.strides[2] + yid * out.strides[1] : 0;

    To *sv = s_val + ty * (2 * threads_x + 1);
    const bool isLast = tx == threads_x - 1;
    int id = static_cast<int>(bx * lim * threads_x + tx);
    To val = Op::init();

    for (unsigned k = 0; k < lim; k++) {
        if (isLast) s_tmp[ty] = val;
        const bool cond = rowOk && id < out.dims[0];
        To v = cond ? Op::transform(in.pointer[inRow + id]) : Op::init();
        sv[tx] = v;
        __syncthreads();
        unsigned start = 0;
        for (unsigned off = 1; off < threads_x; off *= 2) {
            if (tx >= off) v = Op::binOp(v, sv[start + tx - off]);
            start = threads_x - start;
            sv[start + tx] = v;
            __syncthreads();
        }
        val = Op::binOp(v, s_tmp[ty]);
        if (cond) out.pointer[outRow + id] = val;
        id += blockDim.x;
        __syncthreads();
    }

    if (!isFinalPass && isLast && rowOk) {
        tmp.pointer[wid * tmp.strides[3] + zid * tmp.strides[2] + yid * tmp.strides[1] + bx] = val;
    }
}

// Every block after the first of a row combines the scanned total of the
// blocks before it into each element of its segment.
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
    int id = static_cast<int>(bx * lim * blockDim.x + threadIdx.x);
    for (unsigned k = 0; k < lim && id < out.dims[0]; k++, id += blockDim.x) {
        row[id] = Op::binOp(accum, row[id]);
    }
}

// One scan pass over plan's geometry (a plan along dimension 0).
template <typename Ti, typename To, ql_op_t op, bool isFinalPass>
void scan_first_launcher(Param<To> out, Param<To> tmp, CParam<Ti> in,
                         const common::ScanPlan &plan) {
    const LaunchGeometry geometry = scanGeometry(plan);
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
