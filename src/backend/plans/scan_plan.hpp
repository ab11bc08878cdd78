// The plan of an inclusive scan along one dimension: the cut of the work of
// the CUDA backend, and of the OpenCL backend on devices other than CPUs.
// On a CPU device the OpenCL backend walks each line (or band of one) in
// order instead (opencl/kernel/array/scan.hpp), so float sums may differ in their
// last bits between the two libraries; integer results are the same.
//
// Blocks (work-groups) have 256 threads.
//  - Along dimension 0 a block is threads_x = min(256, nextPowerOfTwo(max(32,
//    d0))) wide and 256 / threads_x rows of dimension 1 high; each thread
//    takes up to 32 elements of its row, so a block covers threads_x * 32
//    elements of a row (8192 from d0 = 129 on).
//  - Along dimension 1, 2 or 3 a block is 32 wide along dimension 0 and
//    threads_y = min(8, nextPowerOfTwo(d)) positions high along the scanned
//    dimension; each thread takes up to 32 positions, so a block covers up to
//    256 positions of a line.
// blocks[k] counts the blocks along dimension k. Along dimension 0 that is
// {blocks of a row, blocks of threads_y rows, d2, d3}; along dimension `dim`
// {32-wide column groups, d1, d2, d3} with entry `dim` replaced by the blocks
// along it. The grid is (blocks[0] * blocks[2]) x (blocks[1] * blocks[3]) in
// both cases.
//
// One block along the scanned dimension takes one final pass. Otherwise a
// first pass scans each block's segment and writes the segment's total into a
// block-totals array (the output's extents with blocks[dim] along dim), a
// final pass scans the totals in place with one block per line, and a
// broadcast combines the scanned total of the segments before it into each
// later segment. One level of totals always suffices: the totals pass walks
// any number of totals in chunks.
#pragma once

#include <core/err_common.hpp>
#include <core/util.hpp>

#include <ql/defines.h>

#include <algorithm>
#include <cstdint>

namespace common {

constexpr unsigned kScanBlockThreads = 256;  // threads of every block
constexpr unsigned kScanChunks = 32;         // chunks one thread takes in the input pass
constexpr unsigned kScanDimWidth = 32;       // width of an other-dimension block
constexpr unsigned kScanDimMaxRows = 8;

struct ScanPlan {
    int dim;             // the scanned dimension
    dim_t dims[4];       // extents of the scanned array
    unsigned threads_x;  // block width along dimension 0
    unsigned threads_y;  // block height: rows (dimension 0) or positions along dim
    unsigned blocks[4];  // blocks per dimension, see above

    // Threads of a block along the scanned dimension: one chunk's length.
    unsigned along() const { return dim == 0 ? threads_x : threads_y; }
    bool singlePass() const { return blocks[dim] == 1; }
    dim_t gridX() const { return dim_t(blocks[0]) * blocks[2]; }
    dim_t gridY() const { return dim_t(blocks[1]) * blocks[3]; }

    // Chunks each thread walks along the scanned dimension; every pass over
    // one geometry computes it the same way, so block b of the broadcast
    // covers exactly the segment whose total the first pass wrote at b.
    unsigned lim() const {
        const std::int64_t span = std::int64_t(along()) * blocks[dim];
        return static_cast<unsigned>((dims[dim] + span - 1) / span);
    }

    // Extents of the block totals: the array's, with blocks[dim] along dim.
    void totalsDims(dim_t out[4]) const {
        for (int k = 0; k < 4; k++) out[k] = dims[k];
        out[dim] = blocks[dim];
    }

    // The plan of the pass over the block totals: the same block shape, the
    // totals' extents, one block along the scanned dimension.
    ScanPlan totalsPlan() const {
        ScanPlan p = *this;
        totalsDims(p.dims);
        p.blocks[dim] = 1;
        return p;
    }
};

inline unsigned scanDivup(std::int64_t a, std::int64_t b) {
    return static_cast<unsigned>((a + b - 1) / b);
}

// The plan of a scan of an array of extents dims (each at least 1) along dim
// (0 to 3). Positions along a dimension are 32-bit in the kernels, so
// extents from 2^31 on are refused with QL_ERR_INVALID_SIZE.
inline ScanPlan scanPlan(const dim_t *dims, int dim) {
    for (int k = 0; k < 4; k++) {
        if (dims[k] > 2147483647) QL_ERROR("Scan extent above 2^31 - 1", QL_ERR_INVALID_SIZE);
    }
    ScanPlan p;
    p.dim = dim;
    for (int k = 0; k < 4; k++) p.dims[k] = dims[k];
    if (dim == 0) {
        const unsigned d0 = static_cast<unsigned>(std::max<dim_t>(32, dims[0]));
        p.threads_x = std::min(kScanBlockThreads, nextPowerOfTwo(d0));
        p.threads_y = kScanBlockThreads / p.threads_x;
        p.blocks[0] = scanDivup(dims[0], std::int64_t(p.threads_x) * kScanChunks);
        p.blocks[1] = scanDivup(dims[1], p.threads_y);
    } else {
        p.threads_x = kScanDimWidth;
        p.threads_y = std::min(kScanDimMaxRows, nextPowerOfTwo(static_cast<unsigned>(dims[dim])));
        p.blocks[0] = scanDivup(dims[0], kScanDimWidth);
        p.blocks[1] = static_cast<unsigned>(dims[1]);
    }
    p.blocks[2] = static_cast<unsigned>(dims[2]);
    p.blocks[3] = static_cast<unsigned>(dims[3]);
    if (dim > 0) p.blocks[dim] = scanDivup(dims[dim], std::int64_t(p.threads_y) * kScanChunks);
    return p;
}

// Runs the passes of plan through the backend's hooks:
//   finalPass(plan)                 one pass that writes the finished scan;
//   makeTotals(dims) -> owner       a block-totals array of those extents,
//                                   released when the owner goes (also when
//                                   a pass throws);
//   firstPass(plan, totals)         segment scans that also write the totals;
//   totalsPass(plan, totals)        the in-place scan of the totals (addition,
//                                   whatever the scan's operator);
//   broadcast(plan, totals)         combines the scanned totals back.
// Nothing waits between the passes: the in-order queue orders them.
template <typename Final, typename MakeTotals, typename First, typename TotalsPass,
          typename Broadcast>
void runScanPasses(const ScanPlan &plan, Final &&finalPass, MakeTotals &&makeTotals,
                   First &&firstPass, TotalsPass &&totalsPass, Broadcast &&broadcast) {
    if (plan.singlePass()) {
        finalPass(plan);
        return;
    }
    dim_t tdims[4];
    plan.totalsDims(tdims);
    auto totals = makeTotals(tdims);
    firstPass(plan, totals);
    totalsPass(plan.totalsPlan(), totals);
    broadcast(plan, totals);
}

}  // namespace common
