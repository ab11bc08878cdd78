// The sorts of both backends, written once over a few primitives that each
// backend provides (declared once in sort_ops.hpp, same names in both):
//   sortLine(a, asc)                       sorts all of a packed array as one
//                                          line;
//   sortLines(a, len, asc)                 sorts every run of len consecutive
//                                          elements stably;
//   sortLinesWithPositions(a, perm, len, asc)
//                                          the same, perm receiving the
//                                          position each sorted element came
//                                          from;
//   gatherElements(in, perm)               out[i] = in[perm[i]];
//   positionsInLine(perm, len)             perm[i] % len.
// A line-major copy (sort_layout.hpp) makes every line a run of len
// consecutive elements, so one sort of the runs sorts every line, whatever
// their number and length.
#pragma once

#include <contract.hpp>
#include <plans/sort_layout.hpp>

#include <array/sort_ops.hpp>
#include <array/reorder.hpp>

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

template <typename T, bool isAscending>
Array<T> sort(const Array<T> &in, unsigned dim) {
    checkDim(dim);
    const ql::dim4 dims = in.dims();
    if (dims.elements() == 0) return detail::emptyArray<T>(dims);
    common::checkSortable(dims);
    Array<T> lines = lineMajor(in, dim);
    if (dims[dim] == dims.elements())
        detail::kernel::sortLine<T>(lines, isAscending);
    else
        detail::kernel::sortLines<T>(lines, dims[dim], isAscending);
    return inInputLayout(lines, dim);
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
    Array<T> lines = lineMajor(in, dim);
    Array<unsigned> perm = detail::emptyArray<unsigned>(dims);
    detail::kernel::sortLinesWithPositions<T>(lines, perm, dims[dim], isAscending);
    Array<T> sortedValues = inInputLayout(lines, dim);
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
    Array<Tk> keyLines = lineMajor(keys, dim);
    Array<unsigned> perm = detail::emptyArray<unsigned>(dims);
    detail::kernel::sortLinesWithPositions<Tk>(keyLines, perm, dims[dim], isAscending);
    Array<Tk> sortedKeys = inInputLayout(keyLines, dim);
    Array<Tv> sortedValues =
        inInputLayout(detail::kernel::gatherElements<Tv>(lineMajor(values, dim), perm), dim);
    okeys = sortedKeys;
    ovalues = sortedValues;
}

}  // namespace sorting
