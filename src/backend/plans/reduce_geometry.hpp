// The launch geometry of the reductions. The CUDA backend, and the OpenCL
// backend on devices other than CPUs, cut the work this way:
//  - along dimension 0 a block (work-group) has 256 threads, threads_x =
//    min(256, nextPowerOfTwo(max(32, d0))) wide and 256 / threads_x rows
//    high, and each thread folds up to 32 elements of its row, so a block
//    covers threads_x * 32 elements of a row (8192 from d0 = 129 on);
//  - along dimension 1, 2 or 3 a block is 32 wide and min(8,
//    nextPowerOfTwo(d)) high and each thread folds up to 32 positions, so a
//    block covers up to 256 positions of the reduced dimension;
//  - where more than one block lies along the reduced dimension, a first
//    pass writes one partial per block and a second pass with one block
//    along it reduces the partials; there is never a third pass.
// On a CPU device the OpenCL backend cuts the work its own way (see
// opencl/kernel/array/reduce_impl.hpp): fewer groups along dimension 0, each
// work-item folding a run of consecutive elements, and along dimensions 1
// to 3 work-items that each fold a tile of positions of dimension 0 over a
// band of the reduced dimension. The two libraries therefore add floating-
// point values in different orders and may differ in the last bits of a
// float sum or product; integer results, minima, maxima and flags are the
// same.
// The whole-array reduction finishes small contiguous inputs on the host and
// everything else after one first-dimension pass into partials.
#pragma once

#include <core/err_common.hpp>
#include <core/util.hpp>

#include <ql/defines.h>

#include <algorithm>
#include <cstdint>

namespace common {

constexpr unsigned kReduceBlockThreads = 256;  // threads of a dimension-0 block
constexpr unsigned kReduceRepeat = 32;         // positions one thread folds
constexpr unsigned kReduceDimWidth = 32;       // width of an other-dimension block
constexpr unsigned kReduceDimMaxHeight = 8;
constexpr std::int64_t kReduceHostLimit = 4096;  // largest input finished on the host

inline unsigned reduceDivup(std::int64_t a, std::int64_t b) {
    return static_cast<unsigned>((a + b - 1) / b);
}

struct FirstDimGeometry {
    unsigned threads_x;
    unsigned threads_y;
    unsigned blocks_x;  // blocks along each row: partials per row
    unsigned blocks_y;  // groups of threads_y rows along dimension 1
};

// An empty row still gets one block, which writes the start value.
inline FirstDimGeometry firstDimGeometry(const dim_t *dims) {
    FirstDimGeometry g;
    const unsigned d0 = static_cast<unsigned>(std::max<dim_t>(32, dims[0]));
    g.threads_x = std::min(kReduceBlockThreads, nextPowerOfTwo(d0));
    g.threads_y = kReduceBlockThreads / g.threads_x;
    g.blocks_x = std::max(1u, reduceDivup(dims[0], std::int64_t(g.threads_x) * kReduceRepeat));
    g.blocks_y = reduceDivup(dims[1], g.threads_y);
    return g;
}

// The elements one thread reads along its row, threads_x apart.
inline unsigned firstDimRepeat(dim_t d0, unsigned blocks_x, unsigned threads_x) {
    const std::int64_t span = std::int64_t(blocks_x) * threads_x;
    return static_cast<unsigned>((d0 - 1 + span) / span);
}

struct OtherDimGeometry {
    unsigned threads_y;
    // Entry 0: 32-wide column groups along dimension 0; entry dim: blocks
    // along the reduced dimension; the others: the extents themselves.
    unsigned blocks[4];
};

inline OtherDimGeometry otherDimGeometry(const dim_t *dims, int dim) {
    OtherDimGeometry g;
    const unsigned d = static_cast<unsigned>(std::max<dim_t>(1, dims[dim]));
    g.threads_y = std::min(kReduceDimMaxHeight, nextPowerOfTwo(d));
    g.blocks[0] = reduceDivup(dims[0], kReduceDimWidth);
    for (int k = 1; k < 4; k++) g.blocks[k] = static_cast<unsigned>(dims[k]);
    g.blocks[dim] = std::max(1u, reduceDivup(dims[dim], std::int64_t(g.threads_y) * kReduceRepeat));
    return g;
}

// The layout of a partial-result temporary: out's extents with `blocks`
// along dim, compact.
inline void partialsLayout(const dim_t *outDims, int dim, unsigned blocks, dim_t *dims,
                           dim_t *strides) {
    for (int k = 0; k < 4; k++) dims[k] = outDims[k];
    dims[dim] = blocks;
    strides[0] = 1;
    for (int k = 1; k < 4; k++) strides[k] = strides[k - 1] * dims[k - 1];
}

inline std::int64_t elementCount(const dim_t *dims) {
    return dims[0] * dims[1] * dims[2] * dims[3];
}

inline bool isLinear(const dim_t *dims, const dim_t *strides) {
    return strides[0] == 1 && strides[1] == dims[0] * strides[0] &&
           strides[2] == dims[1] * strides[1] && strides[3] == dims[2] * strides[2];
}

// Dimensions 0 to dim - 1 laid out one after another (unit stride, each
// stride the product of the extents below it) act as one dimension 0, and
// dim and those above it move down to 1 and on: a pass along dim then reads
// a run of all those positions at each step instead of one short row; dim
// 4 makes a contiguous array one row. False, with dims and strides
// untouched, when they are not laid out so.
inline bool foldBelow(dim_t *dims, dim_t *strides, int dim) {
    if (strides[0] != 1) return false;
    dim_t run = dims[0];
    for (int k = 1; k < dim; k++) {
        if (strides[k] != run) return false;
        run *= dims[k];
    }
    dim_t d[4] = {run, 1, 1, 1};
    dim_t s[4] = {1, 0, 0, 0};
    for (int k = dim; k < 4; k++) {
        d[k - dim + 1] = dims[k];
        s[k - dim + 1] = strides[k];
    }
    for (int k = 5 - dim; k < 4; k++) s[k] = s[k - 1] * d[k - 1];
    for (int k = 0; k < 4; k++) {
        dims[k] = d[k];
        strides[k] = s[k];
    }
    return true;
}

// The kernels count positions and elements in 32 bits.
inline void checkReduceSize(const dim_t *dims) {
    constexpr std::int64_t limit = std::int64_t(1) << 31;
    if (elementCount(dims) >= limit)
        QL_ERROR("Reductions take arrays of fewer than 2^31 elements", QL_ERR_INVALID_SIZE);
}

// How a whole-array reduction runs: on the host after one copy (small
// contiguous inputs), or through one first-dimension pass over the input
// reshaped, when contiguous, into one row.
struct WholeArrayPlan {
    bool onHost;
    dim_t dims[4];
    dim_t strides[4];
};

inline WholeArrayPlan wholeArrayPlan(const dim_t *dims, const dim_t *strides) {
    WholeArrayPlan p;
    const std::int64_t n = elementCount(dims);
    const bool linear = isLinear(dims, strides);
    p.onHost = linear && n <= kReduceHostLimit;
    for (int k = 0; k < 4; k++) {
        p.dims[k] = dims[k];
        p.strides[k] = strides[k];
    }
    if (linear && !p.onHost) {
        p.dims[0] = n;
        p.dims[1] = p.dims[2] = p.dims[3] = 1;
        p.strides[0] = 1;
        p.strides[1] = p.strides[2] = p.strides[3] = n;
    }
    return p;
}

}  // namespace common
