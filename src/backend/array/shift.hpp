// Shift: a circular shift along the four dimensions into a new dense array.
#pragma once

#include <contract.hpp>

#include <ql/dim4.hpp>

namespace QL_BACKEND {

// Output element o holds input element (o - sdims) modulo the extents, along
// each dimension; any amount is accepted.
template <typename T>
Array<T> shift(const Array<T> &in, const int *sdims);

namespace kernel {

// out(o) = in((o - sdims) modulo the extents), per dimension.
template <typename T>
void shift(OutParam<T> out, InParam<T> in, const int *sdims);

}  // namespace kernel

}  // namespace QL_BACKEND
