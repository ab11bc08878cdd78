#include <reduce.hpp>

#include <copy.hpp>
#include <kernel/reduce.hpp>

#include <reduce_geometry.hpp>

namespace cuda {

namespace {

// The kernels address dimension 0 with unit stride: other layouts are packed.
template <typename T>
Array<T> unitStrideInput(const Array<T> &in) {
    if (!in.isEvaluated() || in.strides()[0] == 1) return in;
    return copyArray<T>(in);
}

}  // namespace

template <ql_op_t op, typename Ti, typename To>
Array<To> reduce(const Array<Ti> &in, int dim, bool change_nan, double nanval) {
    common::checkReduceSize(in.dims().get());
    ql::dim4 odims = in.dims();
    odims[dim]     = 1;
    Array<To> out  = emptyArray<To>(odims);
    if (odims.elements() == 0) return out;
    const Array<Ti> src = unitStrideInput(in);
    kernel::reduce<Ti, To, op>(out, src, dim, change_nan, nanval);
    return out;
}

template <ql_op_t op, typename Ti, typename To>
To reduce_all(const Array<Ti> &in, bool change_nan, double nanval) {
    common::checkReduceSize(in.dims().get());
    const Array<Ti> src = unitStrideInput(in);
    return kernel::reduce_all<Ti, To, op>(src, change_nan, nanval);
}

#define QL_INSTANTIATE(OP, Ti, To)                                                 \
    template Array<To> reduce<OP, Ti, To>(const Array<Ti> &, int, bool, double); \
    template To reduce_all<OP, Ti, To>(const Array<Ti> &, bool, double);
#define QL_SUM(Ti, To) QL_INSTANTIATE(ql_add_t, Ti, To)
#define QL_PRODUCT(Ti, To) QL_INSTANTIATE(ql_mul_t, Ti, To)
#define QL_MIN(Ti, To) QL_INSTANTIATE(ql_min_t, Ti, To)
#define QL_MAX(Ti, To) QL_INSTANTIATE(ql_max_t, Ti, To)
#define QL_AND(Ti, To) QL_INSTANTIATE(ql_and_t, Ti, To)
#define QL_OR(Ti, To) QL_INSTANTIATE(ql_or_t, Ti, To)
#define QL_COUNT(Ti, To) QL_INSTANTIATE(ql_notzero_t, Ti, To)
QL_REDUCE_SUM_PAIRS(QL_SUM)
QL_REDUCE_PRODUCT_PAIRS(QL_PRODUCT)
QL_REDUCE_SAME_PAIRS(QL_MIN)
QL_REDUCE_SAME_PAIRS(QL_MAX)
QL_REDUCE_FLAG_PAIRS(QL_AND)
QL_REDUCE_FLAG_PAIRS(QL_OR)
QL_REDUCE_COUNT_PAIRS(QL_COUNT)

}  // namespace cuda
