// The minimum and maximum with index, both backends: along one dimension
// into two given arrays, or over the whole array into a host value and position.
#pragma once

#include <contract.hpp>
// The backend's complex types as the reduction operators see them, wherever
// the index reductions are declared.
#include <reduce_complex.hpp>
#include <array/ireduce_ops.hpp>

#include <tables/optypes.hpp>

namespace QL_BACKEND {

// out (T) and loc (u32) have in's extents with 1 along dim (0 to 3); each
// element receives the minimum (ql_min_t) or maximum (ql_max_t) of one line
// of in along dim and its position in the line. Enqueued on the active
// stream or queue, not waited for. Arrays of 2^31 elements or more are refused (203).
template <ql_op_t op, typename T>
void ireduce(Array<T> &out, Array<uint> &loc, const Array<T> &in, int dim);

// The minimum or maximum of every element of in, with its linear position
// written to *loc (unless loc is null). An empty in is refused (203).
template <ql_op_t op, typename T>
T ireduce_all(unsigned *loc, const Array<T> &in);

namespace kernel {

// Both write the winner of every line of in along dim (0 to 3) into out and
// its position into loc; out and loc are packed, of in's extents with 1 along
// dim. On the active stream or queue, not waited for.
//
// One thread or work-item per output element walks its line; any layout of in.
template <typename T, ql_op_t op>
void ireduce_lines(OutParam<T> out, OutParam<uint> loc, InParam<T> in, int dim);

// Block-tree passes: one, or two when one block cannot cover a line. in has
// unit stride along dimension 0.
template <typename T, ql_op_t op>
void ireduce(OutParam<T> out, OutParam<uint> loc, InParam<T> in, int dim);

// The winner of every element of in (at least one, unit stride along
// dimension 0) and its linear position, on the host once the device is done.
template <typename T, ql_op_t op>
common::IndexSlot<T> ireduce_all(InParam<T> in);

}  // namespace kernel

}  // namespace QL_BACKEND
