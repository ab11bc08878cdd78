// How a reduction that reads a pending expression itself cuts its work. The
// expression's values are never stored: each thread evaluates it over a run
// of positions along the reduced dimension and folds them into one value.
//
// A thread owns one element of the partial results, an array of the input's
// extents with `segments` along the reduced dimension, and walks the
// positions segment, segment + segments, ... of its line (threads of one
// line side by side along dimension 0, so a warp's reads are coalesced;
// along dimensions 1 to 3 the threads run across dimension 0 and each walks
// its own column). The partials are numbered densely, thread by thread, so
// the thread with global index g writes element g.
//
// segments is chosen so that each thread folds at least kFusedRun positions
// and, where the outputs alone are too few to fill the device, enough
// threads run to fill it; no thread folds more than kFusedMaxRun, so that a
// floating sum's chain of roundings stays short (as in the reduction
// kernels, whose threads fold 32 positions before a halving tree). With one segment the threads
// write the results themselves; otherwise a reduction of the (much smaller) partials along the same
// dimension finishes the work.
#pragma once

#include <ql/defines.h>

#include <algorithm>
#include <cstdint>

namespace common {

constexpr dim_t kFusedRun = 32;      // positions a thread folds at least
constexpr dim_t kFusedMaxRun = 256;  // positions a thread folds at most
constexpr dim_t kFusedWarp = 32;     // threads of a line that read side by side

struct FusedReducePlan {
    int dim;               // the dimension the threads walk
    dim_t segments;        // partials per output element
    dim_t partialDims[4];  // the input's extents with segments along dim
    dim_t threads;         // one per partial
};

// dims has at least one element; fillThreads is the number of threads that
// keep the device busy (at least 1).
inline FusedReducePlan fusedReducePlan(const dim_t dims[4], int dim, dim_t fillThreads) {
    FusedReducePlan p{};
    p.dim = dim;
    const dim_t line = dims[dim];
    dim_t outputs = 1;
    for (int k = 0; k < 4; ++k)
        if (k != dim) outputs *= dims[k];
    const dim_t byRun = (line + kFusedRun - 1) / kFusedRun;
    const dim_t byFill = (std::max<dim_t>(1, fillThreads) + outputs - 1) / outputs;
    const dim_t byLongest = (line + kFusedMaxRun - 1) / kFusedMaxRun;
    dim_t segments = std::max<dim_t>({1, std::min(byRun, byFill), byLongest});
    // Along dimension 0 the threads of a line fill whole warps, so that each
    // load of a warp is one contiguous run.
    if (dim == 0 && segments > kFusedWarp)
        segments = (segments + kFusedWarp - 1) / kFusedWarp * kFusedWarp;
    p.segments = segments;
    p.threads = outputs * segments;
    for (int k = 0; k < 4; ++k) p.partialDims[k] = k == dim ? segments : dims[k];
    return p;
}

// The dimension a whole-array reduction walks when its input cannot be read
// as one run of elements: the longest one, so that the partials are fewest.
inline int fusedWholeArrayDim(const dim_t dims[4]) {
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (dims[k] > dims[best]) best = k;
    return best;
}

}  // namespace common
