// The primitives that the shared sort driver (sort_driver.hpp) builds on, for
// packed arrays; each runs Boost.Compute on the library's own context and
// active queue and reports a failure as a QlError.
#pragma once

#include "Array.hpp"

namespace opencl {
namespace kernel {

template <typename T>
void sortLine(Array<T> &lines, bool isAscending);

template <typename T>
void sortWithPositions(Array<T> &keys, Array<unsigned> &perm, bool isAscending);

void groupLines(Array<unsigned> &perm, unsigned len);

template <typename T>
Array<T> gatherElements(const Array<T> &in, const Array<unsigned> &perm);

Array<unsigned> positionsInLine(const Array<unsigned> &perm, unsigned len);

// Collapses runs of equal neighbours of a packed array; the number kept.
template <typename T>
dim_t uniqueInPlace(Array<T> &values);

}  // namespace kernel
}  // namespace opencl
