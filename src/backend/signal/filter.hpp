// The feedback recursion of IIR filtering, both backends: the operation the
// entry point calls (entries/signal/filter.cpp, written once) and the
// launcher beneath it, which each backend defines (cuda/kernel/signal/
// iir.cu, opencl/kernel/signal/iir.cpp), for f32, c32, f64 and c64.
#pragma once

#include <contract.hpp>

#define QL_IIR_TYPES(X) X(f32) X(c32) X(f64) X(c64)

namespace QL_BACKEND {

// y[n] = (c[n] - sum over k from 1 to na - 1 of a[k] y[n - k]) / a[0] from
// a zero state, n = 0 .. len - 1 (len at most c's dims[0]), for every column
// of c, as a new packed array of c's extents with len along dim 0. A column
// of a serves the columns at its indices along dims 1 to 3; an extent of 1
// along one of them serves every column there (the caller has checked that
// a's extents there are c's or 1). Any number of coefficients is taken: the
// recursion keeps no state apart from the outputs it has written.
template <typename T>
Array<T> iir(const Array<T> &c, const Array<T> &a, dim_t len);

namespace kernel {

// Fills y (packed) from c and a, one column per thread, in order along
// dim 0; c and a are read through their strides.
template <typename T>
void iir(OutParam<T> y, InParam<T> c, InParam<T> a);

}  // namespace kernel

}  // namespace QL_BACKEND
