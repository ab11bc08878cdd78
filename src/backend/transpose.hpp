// Transpose: every matrix of a batch (dimensions 2 and 3) with its first two
// dimensions exchanged, into a new array or in the array's own storage.
#pragma once

#include <Array.hpp>

#include <ql/dim4.hpp>

namespace QL_BACKEND {

// A new array of dims (d1, d0, d2, d3); with conjugate, the imaginary parts of
// complex elements change sign.
template <typename T>
Array<T> transpose(const Array<T> &in, const bool conjugate);

// The same in place, for d0 == d1: the array's own buffer is written through
// its offset and strides.
template <typename T>
void transpose_inplace(Array<T> &in, const bool conjugate);

}  // namespace QL_BACKEND
