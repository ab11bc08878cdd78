// The Cholesky factorization entry points. A matrix that is not positive
// definite is no error: info reports it.
#include "linalg/linalg_entry.hpp"

// Leaves the input's handle alone and answers with a new handle for the factor plus the status.
// The batch test comes first because the square test compares just the first two extents.
ql_err ql_cholesky(ql_array *out, int *info, const ql_array in, const bool is_upper) {
    return answer(out, info, [&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, "cholesky can not be used in batch mode");
        QL_ARG_ASSERT(2, i_info.isFloating());
        QL_DIM_ASSERT_SAY(1, i_info.dims()[0] == i_info.dims()[1], linalg::notSquare(i_info));
        return dispatchType<linalg::Types>(i_info.getType(), 2, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // The factorization writes its outcome through this pointer. A nonzero status still
            // returns normally, together with the factor's handle.
            int status = 0;
            const ql_array factor =
                makeHandle<T>(detail::cholesky<T>(&status, asArray<T>(in), is_upper));
            // The pair's order must match answer(out, info): handle first, status second.
            return std::pair<ql_array, int>(factor, status);
        });
    });
}

// No handle is created here: the factorization works on the array behind in, and its return value
// becomes info. Callers who still need the original matrix must copy it beforehand.
ql_err ql_cholesky_inplace(int *info, ql_array in, const bool is_upper) {
    return answer(info, [&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, "cholesky can not be used in batch mode");
        QL_ARG_ASSERT(1, i_info.isFloating());
        QL_DIM_ASSERT_SAY(1, i_info.dims()[0] == i_info.dims()[1], linalg::notSquare(i_info));
        return dispatchType<linalg::Types>(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return detail::cholesky_inplace<T>(asArray<T>(in), is_upper);
        });
    });
}
