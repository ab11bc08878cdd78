// The order of every corner detector's results, written once for both
// backends: by decreasing score (NaN first), equal scores by the corner's
// pixel, smaller position along dimension 1 first, then along dimension 0.
// It is the order of the rank keys of the oriented binary feature detector
// (vision/orb_rules.h), so it depends on nothing but the corners: not on the
// order in which a search found them, nor on the library or kernel form.
#pragma once

#include <vision/corner_arrays.hpp>
#include <vision/orb.hpp>
#include <vision/orb_plan.hpp>

#include <contract.hpp>
#include <array/index.hpp>
#include <array/sort.hpp>

namespace QL_BACKEND {
namespace corners {

// The first n (at most found) of the found corners at (dim1[f], dim0[f])
// with score[f], f < found, of a plane of d0 rows, in order: the corner of
// rank r has its score at outScore[r] and its position at outDim1[r] and
// outDim0[r], r < n. The outputs may be views into larger buffers; the
// candidate lists may hold more than found elements.
inline void rankInto(Array<float> &outScore, Array<float> &outDim1, Array<float> &outDim0,
                     const Array<float> &score, const Array<float> &dim1, const Array<float> &dim0,
                     unsigned found, unsigned n, unsigned d0) {
    if (kernel::orbRankSorted(outScore, outDim1, outDim0, score, dim1, dim0, found, n, d0)) return;
    Array<uintl> keys = emptyArray<uintl>(ql::dim4(dim_t(found), 1, 1, 1));
    kernel::orbKeys(keys, score, dim1, dim0, found, d0);
    if (found <= vision::kOrbRankLimit) {
        // Each corner counts the keys below its own.
        kernel::orbRank(outScore, outDim1, outDim0, score, keys, dim1, dim0, found, n);
        return;
    }
    // No two keys are equal: any sort gives the order orbRank counts.
    Array<uintl> sorted = emptyArray<uintl>(ql::dim4());
    Array<unsigned> order = emptyArray<unsigned>(ql::dim4());
    sort_index<uintl, true>(sorted, order, keys, 0);
    const Array<unsigned> first = leading(order, n);
    kernel::orbGather(outDim1, outDim0, dim1, dim0, first, n);
    kernel::lookup<float, unsigned>(outScore, score, first, 0, 1);
}

// The lists of a detector's corners in order: rankInto's n first corners,
// written to outDim1, outDim0 and outScore as new arrays of n elements.
inline void ranked(Array<float> &outDim1, Array<float> &outDim0, Array<float> &outScore,
                   const Array<float> &dim1, const Array<float> &dim0, const Array<float> &score,
                   unsigned found, unsigned n, unsigned d0) {
    Array<float> r1 = candidates(n), r0 = candidates(n), rs = candidates(n);
    rankInto(rs, r1, r0, score, dim1, dim0, found, n, d0);
    outDim1 = r1;
    outDim0 = r0;
    outScore = rs;
}

}  // namespace corners
}  // namespace QL_BACKEND
