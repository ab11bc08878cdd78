// The selection the median is built on (entries/array/median.cpp), declared once
// for both backends and defined by each backend's kernel
// (cuda/kernel/array/median_select.cu, opencl/kernel/array/median_select.cpp).
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {
namespace kernel {

// The lines along one dimension of a strided array: line l (0 to lines - 1)
// starts at c0 * s0 + c1 * s1 + c2 * s2 past the array's first element, with
// (c0, c1, c2) = (l % e0, l / e0 % e1, l / (e0 * e1)) its position along the
// other three dimensions in order, and steps by step; lines are numbered as
// the elements of the array reduced along the dimension.
struct LineWalk {
    dim_t lines, len, step, e0, e1, s0, s1, s2;
};

inline LineWalk lineWalk(const dim_t *dims, const dim_t *strides, int dim) {
    dim_t e[3], s[3];
    for (int d = 0, o = 0; d < 4; d++) {
        if (d == dim) continue;
        e[o] = dims[d];
        s[o++] = strides[d];
    }
    return {e[0] * e[1] * e[2], dims[dim], strides[dim], e[0], e[1], s[0], s[1], s[2]};
}

// For every line along dim (0 to 3) of in (any strides, at least k + 2
// elements along dim when withNext, k + 1 otherwise): the element at position
// k of the line in the order of the ascending sort into first, and (withNext)
// the one at position k + 1 into next. That order puts NaN after every number
// and keeps equal elements (0 and -0, NaNs) in their order in the line, so
// the selected elements are the sort's, bit for bit. first and next are dense
// arrays of in's extents with 1 along dim (next unused without withNext);
// scratch is a dense array of at least in's element count, overwritten.
template <typename T>
void selectInLines(OutParam<T> first, OutParam<T> next, OutParam<T> scratch, InParam<T> in, int dim,
                   dim_t k, bool withNext);

}  // namespace kernel
}  // namespace QL_BACKEND
