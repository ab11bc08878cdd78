// The primitives that the shared sort driver (sort_driver.hpp) builds on, for
// packed arrays, both backends; each runs on the active device's stream
// (thrust, CUDA) or on the library's own context and active queue
// (Boost.Compute, OpenCL), and reports a failure as a QlError. Defined in
// each backend's kernel/array/sort_ops.cu or kernel/array/sort_ops.cpp.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {
namespace kernel {

template <typename T>
void sortLine(Array<T> &lines, bool isAscending);

// Sorts every run of len consecutive elements of lines (a packed array of
// lines.elements() / len such lines) stably; lines then names the sorted
// array, which may be a new one.
template <typename T>
void sortLines(Array<T> &lines, dim_t len, bool isAscending);

// As sortLines; perm receives, for each sorted element, its position in the
// unsorted lines.
template <typename T>
void sortLinesWithPositions(Array<T> &lines, Array<unsigned> &perm, dim_t len, bool isAscending);

template <typename T>
Array<T> gatherElements(const Array<T> &in, const Array<unsigned> &perm);

Array<unsigned> positionsInLine(const Array<unsigned> &perm, unsigned len);

}  // namespace kernel
}  // namespace QL_BACKEND
