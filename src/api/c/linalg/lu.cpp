// The LU factorization entry points.
#include "linalg/linalg_entry.hpp"

ql_err ql_lu(ql_array *lower, ql_array *upper, ql_array *pivot, const ql_array in) {
    return linalg::frame([&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, "lu can not be used in batch mode");
        QL_ARG_ASSERT(3, i_info.isFloating());
        QL_ARG_ASSERT(0, lower != nullptr);
        QL_ARG_ASSERT(1, upper != nullptr);
        QL_ARG_ASSERT(2, pivot != nullptr);
        dispatchType<linalg::Types>(i_info.getType(), 3, [&](auto tag) {
            using T = typename decltype(tag)::type;
            detail::Array<T> l = detail::emptyArray<T>(ql::dim4(0, 0, 0, 0));
            detail::Array<T> u = detail::emptyArray<T>(ql::dim4(0, 0, 0, 0));
            detail::Array<int> p = detail::emptyArray<int>(ql::dim4(0, 0, 0, 0));
            detail::lu<T>(l, u, p, asArray<T>(in));
            HandleGuard lh(makeHandle<T>(l)), uh(makeHandle<T>(u));
            *pivot = makeHandle<int>(p);
            *lower = lh.take();
            *upper = uh.take();
        });
    });
}

ql_err ql_lu_inplace(ql_array *pivot, ql_array in, const bool lapack_pivots) {
    return linalg::frame([&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, "lu can not be used in batch mode");
        QL_ARG_ASSERT(1, i_info.isFloating());
        dispatchType<linalg::Types>(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            detail::Array<int> p = detail::lu_inplace<T>(asArray<T>(in), !lapack_pivots);
            if (pivot) *pivot = makeHandle<int>(p);
        });
    });
}

ql_err ql_is_lapack_available(bool *out) {
    return answer(out, [] { return detail::isLAPACKAvailable(); });
}
