// The minimum and maximum with index, both backends: along one dimension
// into two given arrays, or over the whole array into a host value and position.
#pragma once

#include <Array.hpp>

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

}  // namespace QL_BACKEND
