// Launchers of the generator kernels: identity, iota, range, diagonals and
// triangles. Each enqueues one kernel on the active device's stream and
// returns without waiting (except in synchronous mode); a failed launch
// throws QlError (101, 102 or 998). An output without elements launches
// nothing.
#pragma once

#include <Param.hpp>
#include <types.hpp>

#include <ql/dim4.hpp>

namespace cuda {
namespace kernel {

// 1 where the row index equals the column index, else 0, in every matrix.
template <typename T>
void identity(Param<T> out);

// The column-major index within sdims, repeated over out (tdims tiles).
template <typename T>
void iota(Param<T> out, const ql::dim4 &sdims, const ql::dim4 &tdims);

// Every element its index along dim (0 to 3).
template <typename T>
void range(Param<T> out, int dim);

// Matrix b of out holds column b of in on diagonal num, zeros elsewhere.
template <typename T>
void diagCreate(Param<T> out, CParam<T> in, int num);

// Column (k2, k3) of out holds diagonal num of matrix (k2, k3) of in.
template <typename T>
void diagExtract(Param<T> out, CParam<T> in, int num);

// The chosen triangle of every matrix of in, zeros elsewhere, 1 on the main
// diagonal with is_unit_diag. out and in may be the same array.
template <typename T, bool is_upper, bool is_unit_diag>
void triangle(Param<T> out, CParam<T> in);

}  // namespace kernel
}  // namespace cuda
