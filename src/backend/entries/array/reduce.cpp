// The backend entries reduce and reduce_all, written once for both backends:
// compiled into each backend library in its namespace (QL_BACKEND), over its
// kernel::reduce and kernel::reduce_all, with the instances the rule of
// reduce_ops.hpp gives.
#include <array/reduce.hpp>

#include <contract.hpp>
#include <plans/reduce_geometry.hpp>
#include <reduce_pending.hpp>
#include <array/reduce_ops.hpp>
#include <plans/unit_stride.hpp>

namespace QL_BACKEND {

// Reductions along a dimension, over a whole array and over several arrays at once follow one
// order: check the size, offer the input to the backend as a pending expression, and only if it
// declines prepare a unit-stride input for the ordinary kernel. The sums of several arrays fall
// back on the single-array reduction.
template <ql_op_t op, typename Ti, typename To>
Array<To> reduce(const Array<Ti> &in, int dim, bool change_nan, double nanval) {
    common::checkReduceSize(in.dims().get());
    ql::dim4 odims = in.dims();
    odims[dim] = 1;
    Array<To> out = emptyArray<To>(odims);
    // Tests the output, not the input: a 0 x 3 input reduced along dimension 0 has a 1 x 3 output,
    // so it goes on to the kernels, which must fill it.
    if (odims.elements() == 0) return out;
    // A pending expression that the backend reads inside the reduction is
    // never evaluated into a temporary.
    if (kernel::reducePending<Ti, To, op>(out, in, dim, change_nan, nanval)) return out;
    const Array<Ti> src = unitStrideInput(in);
    kernel::reduce<Ti, To, op>(out, src, dim, change_nan, nanval);
    return out;
}

template <ql_op_t op, typename Ti, typename To>
To reduce_all(const Array<Ti> &in, bool change_nan, double nanval) {
    common::checkReduceSize(in.dims().get());
    // Read only when reduceAllPending returns true; otherwise the kernel's result is returned. An
    // empty input has no early return here.
    To fused{};
    if (kernel::reduceAllPending<Ti, To, op>(in, change_nan, nanval, fused)) return fused;
    const Array<Ti> src = unitStrideInput(in);
    return kernel::reduce_all<Ti, To, op>(src, change_nan, nanval);
}

// Returns one array per input, in the same order, whether the backend takes them all in one pass
// or each is reduced on its own.
template <typename T>
std::vector<Array<T>> sumsAlong(const std::vector<Array<T>> &in, int dim) {
    for (const Array<T> &a : in) common::checkReduceSize(a.dims().get());
    std::vector<Array<T>> out;
    if (!in.empty() && kernel::sumsPending<T>(out, in, dim)) return out;
    // A declined attempt may have left entries in out, and the loop appends, so without this the
    // results would no longer line up with the inputs.
    out.clear();
    for (const Array<T> &a : in) out.push_back(reduce<ql_add_t, T, T>(a, dim, false, 0));
    return out;
}

template std::vector<Array<float>> sumsAlong<float>(const std::vector<Array<float>> &, int);
template std::vector<Array<double>> sumsAlong<double>(const std::vector<Array<double>> &, int);

// Sums alone get a second set of instances, over the wide inputs.
QL_REDUCE_INSTANCES(reduce, QL_REDUCE_ARGS, ql_add_t)
QL_REDUCE_INSTANCES(reduce_all, QL_REDUCE_ARGS, ql_add_t)
QL_INSTANCES_WITH(reduce, QL_REDUCE_WIDE_ARGS, ql_add_t, QL_REDUCE_WIDE_INPUTS)
QL_INSTANCES_WITH(reduce_all, QL_REDUCE_WIDE_ARGS, ql_add_t, QL_REDUCE_WIDE_INPUTS)
QL_REDUCE_INSTANCES(reduce, QL_REDUCE_ARGS, ql_mul_t)
QL_REDUCE_INSTANCES(reduce_all, QL_REDUCE_ARGS, ql_mul_t)
QL_REDUCE_INSTANCES(reduce, QL_REDUCE_ARGS, ql_min_t)
QL_REDUCE_INSTANCES(reduce_all, QL_REDUCE_ARGS, ql_min_t)
QL_REDUCE_INSTANCES(reduce, QL_REDUCE_ARGS, ql_max_t)
QL_REDUCE_INSTANCES(reduce_all, QL_REDUCE_ARGS, ql_max_t)
QL_REDUCE_INSTANCES(reduce, QL_REDUCE_ARGS, ql_and_t)
QL_REDUCE_INSTANCES(reduce_all, QL_REDUCE_ARGS, ql_and_t)
QL_REDUCE_INSTANCES(reduce, QL_REDUCE_ARGS, ql_or_t)
QL_REDUCE_INSTANCES(reduce_all, QL_REDUCE_ARGS, ql_or_t)
QL_REDUCE_INSTANCES(reduce, QL_REDUCE_ARGS, ql_notzero_t)
QL_REDUCE_INSTANCES(reduce_all, QL_REDUCE_ARGS, ql_notzero_t)

}  // namespace QL_BACKEND
