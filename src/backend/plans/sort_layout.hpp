// Where the lines of a sort along `dim` lie, shared by both backends. A sort
// works on a "line-major" copy, in which the dim-th extent comes first so that
// every line is a run of consecutive elements; the result is permuted back.
#pragma once

#include <core/err_common.hpp>

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <cstdint>

namespace common {

// The reorder permutation (output extent k = input extent rdims[k]) that
// brings dim first and keeps the other extents in their order: for dim 2,
// (2, 0, 1, 3).
inline ql::dim4 lineMajorOrder(unsigned dim) {
    ql::dim4 rdims(0, 1, 2, 3);
    rdims[0] = dim;
    for (unsigned k = 1; k <= dim; k++) rdims[k] = k - 1;
    return rdims;
}

// The permutation that undoes lineMajorOrder(dim): for dim 2, (1, 2, 0, 3).
inline ql::dim4 inputOrder(unsigned dim) {
    ql::dim4 rdims(0, 1, 2, 3);
    for (unsigned k = 0; k < dim; k++) rdims[k] = k + 1;
    rdims[dim] = 0;
    return rdims;
}

// The sorts address elements with 32-bit positions.
inline void checkSortable(const ql::dim4 &dims) {
    if (dims.elements() > static_cast<dim_t>(UINT32_MAX))
        QL_ERROR("Arrays of more than 2^32 - 1 elements cannot be sorted", QL_ERR_NOT_SUPPORTED);
}

}  // namespace common
