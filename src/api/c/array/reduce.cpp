// The reduction entry points: sum, product, minimum, maximum, all-true,
// any-true and count, along a dimension and over the whole array. Each picks
// the result type of its operation for the input's type (reduce_ops.hpp) and
// calls the backend's reduce or reduce_all.
#include <ql/reduce.h>

#include "handle.hpp"
#include <array/reduce.hpp>

#include <array/reduce_ops.hpp>

#include <type_traits>

namespace {

// Marks the operations that have no result over zero elements. Both reduction bodies refuse those;
// the other operations go on to the backend even for an empty input.
template <ql_op_t op>
constexpr bool isMinMax() {
    return op == ql_min_t || op == ql_max_t;
}

// Shared body of the entry points that reduce along one dimension. op is the operation asked for,
// and change_nan with nanval is passed through to the backend, where only the _nan forms set it to
// true.
template <ql_op_t op>
ql_err reduceAlong(ql_array *out, const ql_array in, const int dim, const bool change_nan,
                   const double nanval) {
    return answer(out, [&] {
        QL_ARG_ASSERT(2, dim >= 0);
        QL_ARG_ASSERT(2, dim < 4);
        const common::ArrayInfo &info = getInfo(in);
        // These extents serve only the empty check below; the backend call is not given them.
        ql::dim4 odims = info.dims();
        odims[dim] = 1;
        // Refuses only when some result element would have nothing to choose from. A 0x3 input
        // along dim 0 would need 3 minima of nothing and fails, while 0x0 along dim 0 gives an
        // empty 1x0 result and passes.
        if (isMinMax<op>() && info.dims()[dim] == 0 && odims.elements() > 0)
            QL_ERROR("The minimum and maximum of no elements are undefined", QL_ERR_INVALID_SIZE);
        return dispatchType(info.getType(), 1, [&](auto tag) {
            using Ti = typename decltype(tag)::type;
            using Result = detail::ReduceResult<op, Ti>;
            using To = typename Result::type;
            // ReduceResult chooses both the result type and the operation to run, so the backend
            // instance follows runOp and not op directly. A new operation or element type needs
            // its entry there.
            constexpr ql_op_t run = Result::runOp;
            return makeHandle<To>(
                detail::reduce<run, Ti, To>(asArray<Ti>(in), dim, change_nan, nanval));
        });
    });
}

// Shared body of the _all entry points, which reduce the whole array to one host value. real_val
// must not be null; imag_val may be null unless the result type is complex. Both are zeroed before
// any work, so a later failure leaves zeros rather than stale values.
template <ql_op_t op>
ql_err reduceWhole(double *real_val, double *imag_val, const ql_array in, const bool change_nan,
                   const double nanval) {
    return frame([&] {
        const common::ArrayInfo &info = getInfo(in);
        QL_ARG_ASSERT(0, real_val != NULL);
        *real_val = 0;
        if (imag_val) *imag_val = 0;
        // Here a single empty extent is enough to refuse, since one value is always due: 0x3 fails
        // whichever extent is 0.
        if (isMinMax<op>() && info.elements() == 0)
            QL_ERROR("The minimum and maximum of no elements are undefined", QL_ERR_INVALID_SIZE);
        dispatchType(info.getType(), 1, [&](auto tag) {
            using Ti = typename decltype(tag)::type;
            using Result = detail::ReduceResult<op, Ti>;
            using To = typename Result::type;
            constexpr ql_op_t run = Result::runOp;
            const To value = detail::reduce_all<run, Ti, To>(asArray<Ti>(in), change_nan, nanval);
            // The result type decides, not the input type, so a complex input whose operation
            // gives a real result needs no imag_val.
            if constexpr (common::isComplexType<To>()) {
                // Reached only after the reduction has run, because To is known only inside the
                // dispatch. On refusal real_val keeps its 0.
                QL_ARG_ASSERT(1, imag_val != NULL);
                *real_val = common::ComplexTraits<To>::re(value);
                *imag_val = common::ComplexTraits<To>::im(value);
            } else {
                *real_val = static_cast<double>(value);
            }
        });
    });
}

}  // namespace

// The plain forms pass change_nan as false with 0 in the nanval slot; the _nan forms pass true and
// the caller's value.
ql_err ql_sum(ql_array *out, const ql_array in, const int dim) {
    return reduceAlong<ql_add_t>(out, in, dim, false, 0);
}
ql_err ql_sum_nan(ql_array *out, const ql_array in, const int dim, const double nanval) {
    return reduceAlong<ql_add_t>(out, in, dim, true, nanval);
}
ql_err ql_product(ql_array *out, const ql_array in, const int dim) {
    return reduceAlong<ql_mul_t>(out, in, dim, false, 0);
}
ql_err ql_product_nan(ql_array *out, const ql_array in, const int dim, const double nanval) {
    return reduceAlong<ql_mul_t>(out, in, dim, true, nanval);
}
ql_err ql_min(ql_array *out, const ql_array in, const int dim) {
    return reduceAlong<ql_min_t>(out, in, dim, false, 0);
}
ql_err ql_max(ql_array *out, const ql_array in, const int dim) {
    return reduceAlong<ql_max_t>(out, in, dim, false, 0);
}
ql_err ql_all_true(ql_array *out, const ql_array in, const int dim) {
    return reduceAlong<ql_and_t>(out, in, dim, false, 0);
}
ql_err ql_any_true(ql_array *out, const ql_array in, const int dim) {
    return reduceAlong<ql_or_t>(out, in, dim, false, 0);
}
// Counting is an ordinary reduction with ql_notzero_t, so it shares the checks of the others and
// is not refused for an empty input.
ql_err ql_count(ql_array *out, const ql_array in, const int dim) {
    return reduceAlong<ql_notzero_t>(out, in, dim, false, 0);
}

// From here on the same operations run over the whole array; imag matters only where the result
// type is complex.
ql_err ql_sum_all(double *real, double *imag, const ql_array in) {
    return reduceWhole<ql_add_t>(real, imag, in, false, 0);
}
ql_err ql_sum_nan_all(double *real, double *imag, const ql_array in, const double nanval) {
    return reduceWhole<ql_add_t>(real, imag, in, true, nanval);
}
ql_err ql_product_all(double *real, double *imag, const ql_array in) {
    return reduceWhole<ql_mul_t>(real, imag, in, false, 0);
}
ql_err ql_product_nan_all(double *real, double *imag, const ql_array in, const double nanval) {
    return reduceWhole<ql_mul_t>(real, imag, in, true, nanval);
}
ql_err ql_min_all(double *real, double *imag, const ql_array in) {
    return reduceWhole<ql_min_t>(real, imag, in, false, 0);
}
ql_err ql_max_all(double *real, double *imag, const ql_array in) {
    return reduceWhole<ql_max_t>(real, imag, in, false, 0);
}
ql_err ql_all_true_all(double *real, double *imag, const ql_array in) {
    return reduceWhole<ql_and_t>(real, imag, in, false, 0);
}
ql_err ql_any_true_all(double *real, double *imag, const ql_array in) {
    return reduceWhole<ql_or_t>(real, imag, in, false, 0);
}
ql_err ql_count_all(double *real, double *imag, const ql_array in) {
    return reduceWhole<ql_notzero_t>(real, imag, in, false, 0);
}
