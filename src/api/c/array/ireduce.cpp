// The minimum and maximum with index: along a dimension into a values array
// and a u32 positions array, and over the whole array into host values.
#include <ql/ireduce.h>

#include <ql/array.h>

#include "handle.hpp"
#include <array/ireduce.hpp>

#include <array/ireduce_ops.hpp>
#include <array/reduce_ops.hpp>

#include <type_traits>
#include <utility>

namespace {

// Shared body of ql_imin and ql_imax, with op fixing the comparison at compile time. The lambda
// yields two handles as a pair, values first and positions second, in the order in which out and
// idx go to answer. Both arrays have the input's extents with dim collapsed to 1.
template <ql_op_t op>
ql_err ireduce_common(ql_array *out, ql_array *idx, const ql_array in, const int dim) {
    return answer(out, idx, [&] {
        QL_ARG_ASSERT(3, dim >= 0);
        QL_ARG_ASSERT(3, dim < 4);
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 dims = info.dims();
        // The range check above allows dim up to 3 whatever the input's shape, so a dim at or past
        // ndims() still gets a valid answer here.
        if (dim >= static_cast<int>(dims.ndims())) {
            // Nothing to reduce: the input is its own answer, every position 0.
            HandleGuard zeros(makeHandle<unsigned>(detail::constantArray<unsigned>(dims, 0u)));
            // The guard holds the zeros while retain runs, so they are released if retain throws;
            // take() gives them up only once both handles exist.
            const ql_array same = retain(in);
            return std::pair{same, zeros.take()};
        }
        // A 5x3 input reduced along dim 0 gives two 1x3 arrays, one result per column.
        ql::dim4 odims = dims;
        odims[dim] = 1;
        return dispatchType(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            detail::Array<T> val = detail::emptyArray<T>(odims);
            detail::Array<unsigned> loc = detail::emptyArray<unsigned>(odims);
            // The backend fills val and loc together, so both must already have the reduced
            // extents.
            detail::ireduce<op, T>(val, loc, asArray<T>(in), dim);
            return makeHandles(val, loc);
        });
    });
}

// Shared body of ql_imin_all and ql_imax_all, which answer through host pointers instead of
// handles. real_val is required, while imag_val may be null unless the element type is complex.
template <ql_op_t op>
ql_err ireduce_all_common(double *real_val, double *imag_val, unsigned *idx, const ql_array in) {
    return frame([&] {
        const common::ArrayInfo &info = getInfo(in);
        QL_ARG_ASSERT(0, real_val != NULL);
        *real_val = 0;
        // A real input never writes imag_val again, so this zero is what the caller reads as its
        // imaginary part.
        if (imag_val) *imag_val = 0;
        dispatchType(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // The extreme value is returned, while its position goes out through idx.
            const T value = detail::ireduce_all<op, T>(idx, asArray<T>(in));
            if constexpr (common::isComplexType<T>()) {
                // Whether an imaginary part exists is known only once T is, so this check sits
                // inside the dispatch. It comes after the reduction, and on refusal real_val stays
                // 0.
                QL_ARG_ASSERT(1, imag_val != NULL);
                *real_val = common::ComplexTraits<T>::re(value);
                *imag_val = common::ComplexTraits<T>::im(value);
            } else if constexpr (std::is_same<T, char>::value) {
                // b8 elements compare as truth values and are reported as one.
                *real_val = value != 0 ? 1.0 : 0.0;
            } else {
                *real_val = static_cast<double>(value);
            }
        });
    });
}

}  // namespace

ql_err ql_imin(ql_array *out, ql_array *idx, const ql_array in, const int dim) {
    return ireduce_common<ql_min_t>(out, idx, in, dim);
}
ql_err ql_imax(ql_array *out, ql_array *idx, const ql_array in, const int dim) {
    return ireduce_common<ql_max_t>(out, idx, in, dim);
}
ql_err ql_imin_all(double *real_val, double *imag_val, unsigned *idx, const ql_array in) {
    return ireduce_all_common<ql_min_t>(real_val, imag_val, idx, in);
}
ql_err ql_imax_all(double *real_val, double *imag_val, unsigned *idx, const ql_array in) {
    return ireduce_all_common<ql_max_t>(real_val, imag_val, idx, in);
}
