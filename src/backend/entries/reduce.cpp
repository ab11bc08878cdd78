// The backend entries reduce and reduce_all, written once for both backends:
// compiled into each backend library in its namespace (QL_BACKEND), over its
// kernel::reduce and kernel::reduce_all, with the pair lists of
// reduce_ops.hpp for the instances.
#include <reduce.hpp>

#include <copy.hpp>
#include <kernel/reduce.hpp>
#include <plans/reduce_geometry.hpp>
#include <reduce_pending.hpp>
#include <reduce_ops.hpp>
#include <plans/unit_stride.hpp>

namespace QL_BACKEND {

template <ql_op_t op, typename Ti, typename To>
Array<To> reduce(const Array<Ti> &in, int dim, bool change_nan, double nanval) {
    common::checkReduceSize(in.dims().get());
    ql::dim4 odims = in.dims();
    odims[dim] = 1;
    Array<To> out = emptyArray<To>(odims);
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
    To fused{};
    if (kernel::reduceAllPending<Ti, To, op>(in, change_nan, nanval, fused)) return fused;
    const Array<Ti> src = unitStrideInput(in);
    return kernel::reduce_all<Ti, To, op>(src, change_nan, nanval);
}

#define QL_REDUCE_ENTRY(OP, Ti, To)                                              \
    template Array<To> reduce<OP, Ti, To>(const Array<Ti> &, int, bool, double); \
    template To reduce_all<OP, Ti, To>(const Array<Ti> &, bool, double);
#define QL_REDUCE_ENTRY_SUM(Ti, To) QL_REDUCE_ENTRY(ql_add_t, Ti, To)
#define QL_REDUCE_ENTRY_PRODUCT(Ti, To) QL_REDUCE_ENTRY(ql_mul_t, Ti, To)
#define QL_REDUCE_ENTRY_MIN(Ti, To) QL_REDUCE_ENTRY(ql_min_t, Ti, To)
#define QL_REDUCE_ENTRY_MAX(Ti, To) QL_REDUCE_ENTRY(ql_max_t, Ti, To)
#define QL_REDUCE_ENTRY_AND(Ti, To) QL_REDUCE_ENTRY(ql_and_t, Ti, To)
#define QL_REDUCE_ENTRY_OR(Ti, To) QL_REDUCE_ENTRY(ql_or_t, Ti, To)
#define QL_REDUCE_ENTRY_COUNT(Ti, To) QL_REDUCE_ENTRY(ql_notzero_t, Ti, To)
QL_REDUCE_SUM_PAIRS(QL_REDUCE_ENTRY_SUM)
QL_REDUCE_WIDE_SUM_PAIRS(QL_REDUCE_ENTRY_SUM)
QL_REDUCE_PRODUCT_PAIRS(QL_REDUCE_ENTRY_PRODUCT)
QL_REDUCE_SAME_PAIRS(QL_REDUCE_ENTRY_MIN)
QL_REDUCE_SAME_PAIRS(QL_REDUCE_ENTRY_MAX)
QL_REDUCE_FLAG_PAIRS(QL_REDUCE_ENTRY_AND)
QL_REDUCE_FLAG_PAIRS(QL_REDUCE_ENTRY_OR)
QL_REDUCE_COUNT_PAIRS(QL_REDUCE_ENTRY_COUNT)
#undef QL_REDUCE_ENTRY_SUM
#undef QL_REDUCE_ENTRY_PRODUCT
#undef QL_REDUCE_ENTRY_MIN
#undef QL_REDUCE_ENTRY_MAX
#undef QL_REDUCE_ENTRY_AND
#undef QL_REDUCE_ENTRY_OR
#undef QL_REDUCE_ENTRY_COUNT
#undef QL_REDUCE_ENTRY

}  // namespace QL_BACKEND
