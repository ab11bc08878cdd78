// The primitives that the shared sort driver (sort_driver.hpp) builds on, for
// packed arrays; each runs thrust on the active device's stream and reports a
// failure as a QlError.
#pragma once

#include <Array.hpp>

namespace cuda {
namespace kernel {

template <typename T>
void sortLine(Array<T> &lines, bool isAscending);

template <typename T>
void sortWithPositions(Array<T> &keys, Array<unsigned> &perm, bool isAscending);

void groupLines(Array<unsigned> &perm, unsigned len);

template <typename T>
Array<T> gatherElements(const Array<T> &in, const Array<unsigned> &perm);

Array<unsigned> positionsInLine(const Array<unsigned> &perm, unsigned len);

}  // namespace kernel
}  // namespace cuda
