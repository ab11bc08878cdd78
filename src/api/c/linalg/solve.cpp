// The linear solve entry points and the inverse.
#include "linalg/linalg_entry.hpp"
#include "type_util.hpp"

// Checks the arguments of a linear solve, an LU solve and an inverse, then makes one typed backend
// call whose result becomes the new handle. Each entry runs inside answer, reads the array infos
// first and refuses batches, bad types, shapes and options before dispatchType picks T. That order
// matters: asArray<T> is applied to every floating operand with the same T, so the operand types
// must already agree. The entries differ in the options they let through: ql_solve takes
// triangular ones, while the other two take only QL_MAT_NONE.
ql_err ql_solve(ql_array *x, const ql_array a, const ql_array b, const ql_mat_prop optionsArg) {
    return answer(x, [&] {
        const int options = enumArg(optionsArg);
        const common::ArrayInfo &a_info = getInfo(a);
        const common::ArrayInfo &b_info = getInfo(b);
        if (linalg::isBatch(a_info) || linalg::isBatch(b_info))
            QL_ERROR(linalg::kSolveBatch, QL_ERR_INVALID_BATCH);
        QL_ARG_ASSERT(1, a_info.isFloating());
        QL_ARG_ASSERT(2, b_info.isFloating());
        if (a_info.getType() != b_info.getType())
            refuseTypeMismatch(a_info.getType(), b_info.getType());
        const ql::dim4 &adims = a_info.dims();
        const ql::dim4 &bdims = b_info.dims();
        QL_DIM_ASSERT_SAY(1, bdims[0] == adims[0], linalg::rowsDiffer(adims, bdims));
        QL_DIM_ASSERT(1, bdims[2] == adims[2]);
        QL_DIM_ASSERT(1, bdims[3] == adims[3]);
        const bool triangular = (options & (QL_MAT_UPPER | QL_MAT_LOWER)) != 0;
        // Bits that name no property are refused as well.
        constexpr int known = QL_MAT_TRANS | QL_MAT_CTRANS | QL_MAT_CONJ | QL_MAT_UPPER |
                              QL_MAT_LOWER | QL_MAT_UNIT_DIAG;
        if ((options != QL_MAT_NONE && !triangular) || (options & ~known) != 0)
            QL_ERROR("Using this property is not yet supported in solve", QL_ERR_NOT_SUPPORTED);
        if (triangular) {
            QL_DIM_ASSERT_SAY(1, adims[0] == adims[1], linalg::notSquare(a_info));
            if (options & (QL_MAT_TRANS | QL_MAT_CTRANS))
                QL_ERROR("Using QL_MAT_TRANS is not yet supported in solve", QL_ERR_NOT_SUPPORTED);
        }
        return dispatchType<linalg::Types>(a_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(
                detail::solve<T>(asArray<T>(a), asArray<T>(b), static_cast<ql_mat_prop>(options)));
        });
    });
}

// Solves from an existing factorisation: a holds the LU factors and piv the row exchanges, so
// unlike ql_solve the matrix must be square whatever the options are.
ql_err ql_solve_lu(ql_array *x, const ql_array a, const ql_array piv, const ql_array b,
                   const ql_mat_prop optionsArg) {
    return answer(x, [&] {
        const int options = enumArg(optionsArg);
        const common::ArrayInfo &a_info = getInfo(a);
        const common::ArrayInfo &b_info = getInfo(b);
        if (linalg::isBatch(a_info) || linalg::isBatch(b_info))
            QL_ERROR("solveLU can not be used in batch mode", QL_ERR_INVALID_BATCH);
        QL_ARG_ASSERT(1, a_info.isFloating());
        QL_ARG_ASSERT(2, b_info.isFloating());
        // One T reads both a and b below, so f32 factors with an f64 right side are refused here
        // instead of being converted.
        if (a_info.getType() != b_info.getType())
            refuseTypeMismatch(a_info.getType(), b_info.getType());
        const ql::dim4 &adims = a_info.dims();
        const ql::dim4 &bdims = b_info.dims();
        QL_DIM_ASSERT_SAY(1, adims[0] == adims[1], linalg::notSquare(a_info));
        // The right side needs one row per row of a: with a 4x4 a, a 4x2 b passes and a 3x2 b is
        // refused.
        QL_DIM_ASSERT_SAY(1, bdims[0] == adims[0], linalg::rowsDiffer(adims, bdims));
        QL_DIM_ASSERT(1, bdims[2] == adims[2]);
        QL_DIM_ASSERT(1, bdims[3] == adims[3]);
        // Stricter than ql_solve: the triangular bits are refused too, which is why the backend
        // call can pass the constant QL_MAT_NONE.
        if (options != QL_MAT_NONE)
            QL_ERROR("Using this property is not yet supported in solveLU", QL_ERR_NOT_SUPPORTED);
        // The pivots are read as row numbers: an s32 column of this device
        // with an entry from 1 to n for each of the n rows.
        const common::ArrayInfo &piv_info = getInfo(piv);
        QL_ARG_ASSERT(2, piv_info.getType() == s32 && !linalg::isVectorBatch(piv_info));
        return dispatchType<linalg::Types>(a_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(
                detail::solveLU<T>(asArray<T>(a), asArray<int>(piv), asArray<T>(b), QL_MAT_NONE));
        });
    });
}

// Follows the pattern of the solves with a single operand. Checks run in the order batch, options,
// shape, type, so a non-square integer matrix is reported for its shape and not for its type.
ql_err ql_inverse(ql_array *out, const ql_array in, const ql_mat_prop optionsArg) {
    return answer(out, [&] {
        const int options = enumArg(optionsArg);
        const common::ArrayInfo &i_info = getInfo(in);
        // Shares the batch message of ql_solve, so a change to kSolveBatch shows in both entries.
        linalg::refuseBatch(i_info, linalg::kSolveBatch);
        if (options != QL_MAT_NONE)
            QL_ERROR("Using this property is not yet supported in inverse", QL_ERR_NOT_SUPPORTED);
        QL_DIM_ASSERT_SAY(1, i_info.dims()[0] == i_info.dims()[1], linalg::notSquare(i_info));
        QL_ARG_ASSERT(1, i_info.isFloating());
        return dispatchType<linalg::Types>(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(detail::inverse<T>(asArray<T>(in)));
        });
    });
}
