// The reductions of both backends: along one dimension into a new array, or
// over the whole array into a host value. op is one of the seven reduction
// operators of reduce_ops.hpp, with the (Ti, To) pairs its rule gives.
#pragma once

#include <contract.hpp>
// The backend's complex types as the reduction operators see them, wherever
// the reductions are declared.
#include <reduce_complex.hpp>

#include <array/reduce_ops.hpp>
#include <tables/optypes.hpp>

#include <vector>

namespace QL_BACKEND {

// The reduction the interface runs for reduction op of input type Ti, and
// its result type, by the rule of reduce_ops.hpp.
template <ql_op_t op, typename Ti>
struct ReduceResult {
    static constexpr ql_op_t runOp = common::reduceRunOp(op, dtype_traits<Ti>::ql_type);
    using type = TypeOf<common::reduceResultType(op, dtype_traits<Ti>::ql_type)>;
};

// A new array of in's extents with 1 along dim (0 to 3), each element the
// reduction of one line of in along dim; with change_nan, NaN elements count
// as nanval (on OpenCL, each NaN part of a complex element counts as the
// matching part of (nanval, 0)). Enqueued on the active stream or queue, not
// waited for. An empty line gives the start value. Arrays of 2^31 elements
// or more are refused (203).
template <ql_op_t op, typename Ti, typename To>
Array<To> reduce(const Array<Ti> &in, int dim, bool change_nan = false, double nanval = 0);

// The reduction of every element of in, once it is on the host; an empty
// array gives the start value.
template <ql_op_t op, typename Ti, typename To>
To reduce_all(const Array<Ti> &in, bool change_nan = false, double nanval = 0);

// The sums along dim of arrays of one floating type and extents, element k
// the value reduce<ql_add_t, T, T>(in[k], dim) gives. Where the backend
// reads pending expressions inside its reductions, it sums trees that share
// inputs in one pass, reading those inputs once.
template <typename T>
std::vector<Array<T>> sumsAlong(const std::vector<Array<T>> &in, int dim);

namespace kernel {

// Writes the reduction of every line of in along dim (0 to 3) into out (in's
// extents with 1 along dim); with change_nan, NaN elements count as nanval.
template <typename Ti, typename To, ql_op_t op>
void reduce(OutParam<To> out, InParam<Ti> in, int dim, bool change_nan, double nanval);

// The reduction of every element of in, on the host once the device is done.
template <typename Ti, typename To, ql_op_t op>
To reduce_all(InParam<Ti> in, bool change_nan, double nanval);

}  // namespace kernel

}  // namespace QL_BACKEND
