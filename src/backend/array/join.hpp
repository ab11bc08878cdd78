// Join: arrays of one element type placed one after another along a
// dimension into a new dense array, one copy launch per input.
#pragma once

#include <contract.hpp>

#include <ql/dim4.hpp>

#include <vector>

namespace QL_BACKEND {

// first, then second, along dim (0 to 3); their other extents are equal.
template <typename T>
Array<T> join(const int dim, const Array<T> &first, const Array<T> &second);

// The inputs (one or more) in order along dim; their other extents equal the
// first's.
template <typename T>
Array<T> join(const int dim, const std::vector<Array<T>> &inputs);

namespace kernel {

// Copies in into out with in's element (x, y, z, w) at out's
// (x + offset[0], ..., w + offset[3]).
template <typename T>
void join(OutParam<T> out, InParam<T> in, const dim_t *offset);

}  // namespace kernel

}  // namespace QL_BACKEND
