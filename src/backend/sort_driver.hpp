// The sorts of both backends, written once over a few primitives that each
// backend provides (declared once in sort_ops.hpp, same names in both):
//   sortLine(a, asc)                 sorts all of a packed array as one line;
//   sortWithPositions(k, perm, asc)  sorts k stably, perm receiving the
//                                    position each sorted key came from;
//   groupLines(perm, len)            stable sort of perm by perm / len, which
//                                    gathers the globally sorted positions
//                                    line by line;
//   gatherElements(in, perm)         out[i] = in[perm[i]];
//   positionsInLine(perm, len)       perm[i] % len.
// A line-major copy (sort_layout.hpp) makes every line a run of len
// consecutive elements, so one global stable sort followed by a stable
// grouping by line sorts every line, whatever their number and length.
#pragma once

#include <backend_api.hpp>
#include <plans/sort_layout.hpp>

#include <copy.hpp>
#include <sort_ops.hpp>
#include <reorder.hpp>

namespace sorting {

template <typename T>
using Array = detail::Array<T>;

inline void checkDim(unsigned dim) {
    if (dim > 3) QL_ERROR("Not Supported", QL_ERR_NOT_SUPPORTED);
}

// A packed copy of in with the lines along dim as consecutive runs.
template <typename T>
Array<T> lineMajor(const Array<T> &in, unsigned dim) {
    if (dim == 0) return detail::copyArray<T>(in);
    return detail::reorder<T>(in, common::lineMajorOrder(dim));
}

// A line-major result in the input's layout.
template <typename T>
Array<T> inInputLayout(const Array<T> &sorted, unsigned dim) {
    if (dim == 0) return sorted;
    return detail::reorder<T>(sorted, common::inputOrder(dim));
}

// The positions, in line-major order, that sort the keys line by line
// (stable); keys is a line-major array of lines of len elements.
template <typename Tk>
Array<unsigned> sortingPermutation(const Array<Tk> &keys, dim_t len, bool asc) {
    Array<Tk> scratch = detail::copyArray<Tk>(keys);
    Array<unsigned> perm = detail::emptyArray<unsigned>(keys.dims());
    detail::kernel::sortWithPositions<Tk>(scratch, perm, asc);
    if (len < keys.elements()) detail::kernel::groupLines(perm, static_cast<unsigned>(len));
    return perm;
}

template <typename T, bool isAscending>
Array<T> sort(const Array<T> &in, unsigned dim) {
    checkDim(dim);
    const ql::dim4 dims = in.dims();
    if (dims.elements() == 0) return detail::emptyArray<T>(dims);
    common::checkSortable(dims);
    Array<T> lines = lineMajor(in, dim);
    if (dims[dim] == dims.elements()) {
        detail::kernel::sortLine<T>(lines, isAscending);
        return inInputLayout(lines, dim);
    }
    const Array<unsigned> perm = sortingPermutation(lines, dims[dim], isAscending);
    return inInputLayout(detail::kernel::gatherElements<T>(lines, perm), dim);
}

template <typename T, bool isAscending>
void sortIndex(Array<T> &values, Array<unsigned> &indices, const Array<T> &in, unsigned dim) {
    checkDim(dim);
    const ql::dim4 dims = in.dims();
    if (dims.elements() == 0) {
        values = detail::emptyArray<T>(dims);
        indices = detail::emptyArray<unsigned>(dims);
        return;
    }
    common::checkSortable(dims);
    const Array<T> lines = lineMajor(in, dim);
    const Array<unsigned> perm = sortingPermutation(lines, dims[dim], isAscending);
    Array<T> sortedValues = inInputLayout(detail::kernel::gatherElements<T>(lines, perm), dim);
    Array<unsigned> positions =
        inInputLayout(detail::kernel::positionsInLine(perm, static_cast<unsigned>(dims[dim])), dim);
    values = sortedValues;
    indices = positions;
}

template <typename Tk, typename Tv, bool isAscending>
void sortByKey(Array<Tk> &okeys, Array<Tv> &ovalues, const Array<Tk> &keys, const Array<Tv> &values,
               unsigned dim) {
    checkDim(dim);
    const ql::dim4 dims = keys.dims();
    if (dims.elements() == 0) {
        okeys = detail::emptyArray<Tk>(dims);
        ovalues = detail::emptyArray<Tv>(values.dims());
        return;
    }
    common::checkSortable(dims);
    const Array<Tk> keyLines = lineMajor(keys, dim);
    const Array<unsigned> perm = sortingPermutation(keyLines, dims[dim], isAscending);
    Array<Tk> sortedKeys = inInputLayout(detail::kernel::gatherElements<Tk>(keyLines, perm), dim);
    Array<Tv> sortedValues =
        inInputLayout(detail::kernel::gatherElements<Tv>(lineMajor(values, dim), perm), dim);
    okeys = sortedKeys;
    ovalues = sortedValues;
}

}  // namespace sorting
