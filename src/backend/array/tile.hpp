// Tile: an array repeated along its four dimensions into a new dense array.
#pragma once

#include <contract.hpp>

#include <ql/dim4.hpp>

namespace QL_BACKEND {

// The input repeated tileDims[k] times along dimension k: output element o
// holds input element o modulo the input's extents. Throws QlError 203
// ("Elements are 0") when the input or the output has no elements.
template <typename T>
Array<T> tile(const Array<T> &in, const ql::dim4 &tileDims);

namespace kernel {

// out(o) = in(o modulo in's extents).
template <typename T>
void tile(OutParam<T> out, InParam<T> in);

}  // namespace kernel

}  // namespace QL_BACKEND
