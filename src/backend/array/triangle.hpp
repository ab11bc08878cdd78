// Lower and upper triangles of matrices, both backends.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

// A new array of in's extents holding, in every matrix, in's elements with
// column index >= row index (is_upper) or <= row index, zeros elsewhere and,
// with is_unit_diag, ones on the main diagonal.
template <typename T, bool is_upper, bool is_unit_diag>
Array<T> triangle(const Array<T> &in);

// The same written into out (of in's extents, which may be in itself).
template <typename T, bool is_upper, bool is_unit_diag>
void triangle(Array<T> &out, const Array<T> &in);

namespace kernel {

// The chosen triangle of every matrix of in, zeros elsewhere, 1 on the main
// diagonal with is_unit_diag. out and in may be the same array.
template <typename T, bool is_upper, bool is_unit_diag>
void triangle(OutParam<T> out, InParam<T> in);

}  // namespace kernel

}  // namespace QL_BACKEND
