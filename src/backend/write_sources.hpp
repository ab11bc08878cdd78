// Writes into existing arrays, for the code written once for both backends
// and for each backend's copies and writes: a kernel that writes an array's
// elements while it reads a source in the same buffer would read elements it
// has already overwritten, so such a source is read whole first; and bytes
// written into a strided array go through its strides.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

// How a write into an existing array reads a source: at the very position it
// writes each element (element-wise, so a source of the written array's own
// layout is safe), or at other positions (a scatter, a gather, a shift).
enum class ReadsAt { writtenPosition, otherPositions };

// src readied to be read by a write into out: evaluated (a pending expression
// into a buffer of its own, so whatever its leaves read is read whole before
// the write), and when the write could change elements of src before they
// are read (common::overlaps: both views of one buffer whose element ranges
// meet) a compact copy of its own. Anything else is src itself, no copy.
template <typename Out, typename Src>
Array<Src> readBeforeWriting(const Array<Out> &out, const Array<Src> &src, ReadsAt reads) {
    src.eval();
    if (!common::overlaps(out, src)) return src;
    if (reads == ReadsAt::writtenPosition && common::sameLayout(out, src)) return src;
    return copyArray<Src>(src);
}

// Writes bytes, the array's elements packed in column-major order, into arr;
// fill(to) copies them into the linear array to from its first element on.
// The elements of a strided array lie apart in its buffer: they are filled
// into a dense array (a copy of the elements where the bytes end before the
// last one) and copied into place through the strides, so nothing between
// them is touched.
template <typename T, typename Fill>
void writeElements(Array<T> &arr, size_t bytes, Fill &&fill) {
    common::prepareForWrite(arr, bytes, sizeof(T));
    if (bytes == 0) return;
    if (arr.isLinear()) {
        fill(arr);
        return;
    }
    const bool whole = bytes == static_cast<size_t>(arr.elements()) * sizeof(T);
    Array<T> dense = whole ? emptyArray<T>(arr.dims()) : copyArray<T>(arr);
    fill(dense);
    copyArray<T, T>(arr, dense);
}

}  // namespace QL_BACKEND
