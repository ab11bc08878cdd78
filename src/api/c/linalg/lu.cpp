// The LU factorization entry points.
#include "linalg/linalg_entry.hpp"

// Accepts rectangular matrices, as there is no square check, and yields three new handles.
ql_err ql_lu(ql_array *lower, ql_array *upper, ql_array *pivot, const ql_array in) {
    return answer(lower, upper, pivot, [&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, "lu can not be used in batch mode");
        QL_ARG_ASSERT(3, i_info.isFloating());
        return dispatchType<linalg::Types>(i_info.getType(), 3, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // Empty placeholders that detail::lu receives to fill with its results. The pivot
            // array holds int whatever T is, hence the separate type in makeHandles, whose order
            // must follow lower, upper, pivot.
            detail::Array<T> l = detail::emptyArray<T>(ql::dim4(0, 0, 0, 0));
            detail::Array<T> u = detail::emptyArray<T>(ql::dim4(0, 0, 0, 0));
            detail::Array<int> p = detail::emptyArray<int>(ql::dim4(0, 0, 0, 0));
            detail::lu<T>(l, u, p, asArray<T>(in));
            return makeHandles<T, T, int>(l, u, p);
        });
    });
}

// Uses frame rather than answer because pivot may be null.
ql_err ql_lu_inplace(ql_array *pivot, ql_array in, const bool lapack_pivots) {
    return frame([&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, "lu can not be used in batch mode");
        QL_ARG_ASSERT(1, i_info.isFloating());
        dispatchType<linalg::Types>(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // The flag is inverted on the way down: lapack_pivots true reaches detail::lu_inplace
            // as false.
            detail::Array<int> p = detail::lu_inplace<T>(asArray<T>(in), !lapack_pivots);
            // With a null pivot the factorization has already been done on the input, and only the
            // pivots are dropped.
            if (pivot) *pivot = makeHandle<int>(p);
        });
    });
}

ql_err ql_is_lapack_available(bool *out) {
    return answer(out, [] { return detail::isLAPACKAvailable(); });
}
