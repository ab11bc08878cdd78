// The matrix and dot product entry points.
#include "type_util.hpp"
#include "linalg/linalg_entry.hpp"

#include <string>

namespace {

// The detail of a product whose inner extents differ: both shapes as given,
// each operand's transposition, and the two extents that had to agree.
std::string innerExtents(const common::ArrayInfo &lhs, int optLhs, const common::ArrayInfo &rhs,
                         int optRhs, int aColDim, int bRowDim) {
    // Any option other than QL_MAT_NONE is labelled transposed, so the text doesn't tell one kind
    // of transposition from another. The shape printed is the one stored, before the option is
    // applied.
    const auto operand = [](const common::ArrayInfo &info, int opt) {
        return common::shapeText(info.dims()) + (opt == QL_MAT_NONE ? "" : " (transposed)");
    };
    // A 2x3 lhs and a 4x5 rhs, both untransposed, arrive with aColDim 1 and bRowDim 0, so the
    // message ends with inner extents 3 and 4.
    return operand(lhs, optLhs) + " times " + operand(rhs, optRhs) + ": inner extents " +
           std::to_string(lhs.dims()[aColDim]) + " and " + std::to_string(rhs.dims()[bRowDim]) +
           " differ";
}

}  // namespace

// Checks run from options to batch, element types and inner extents, and the first failure decides
// the error reported. Only then is the product computed, in the element type both operands share.
ql_err ql_matmul(ql_array *out, const ql_array lhs, const ql_array rhs, const ql_mat_prop lhsArg,
                 const ql_mat_prop rhsArg) {
    return answer(out, [&] {
        const int optLhs = enumArg(lhsArg), optRhs = enumArg(rhsArg);
        const common::ArrayInfo &lhsInfo = getInfo(lhs);
        const common::ArrayInfo &rhsInfo = getInfo(rhs);
        // Tests the raw integer, so a value outside 0 to 2 is refused here, before it can be cast
        // back to ql_mat_prop below.
        const auto unsupported = [](int opt) { return opt < 0 || opt > 2; };
        if (unsupported(optLhs) || unsupported(optRhs))
            QL_ERROR("Using this property is not yet supported in matmul", QL_ERR_NOT_SUPPORTED);
        // The extent check below looks at dimensions 0 and 1 alone, so operands with further
        // extents have to be gone by then.
        if (linalg::isBatch(lhsInfo) || linalg::isBatch(rhsInfo))
            QL_ERROR("matmul can not be used in batch mode", QL_ERR_INVALID_BATCH);
        // The dispatch takes T from lhs and reads rhs as the same T, which holds only if both
        // element types agree.
        if (lhsInfo.getType() != rhsInfo.getType())
            refuseTypeMismatch(lhsInfo.getType(), rhsInfo.getType());
        // Transposing swaps which stored dimension is the inner one. For a 2x3 lhs as it is and a
        // 4x3 rhs transposed, aColDim and bRowDim are both 1, the extents 3 and 3 agree, and the
        // product is 2x4.
        const int aColDim = optLhs == QL_MAT_NONE ? 1 : 0;
        const int bRowDim = optRhs == QL_MAT_NONE ? 0 : 1;
        QL_DIM_ASSERT_SAY(1, lhsInfo.dims()[aColDim] == rhsInfo.dims()[bRowDim],
                          innerExtents(lhsInfo, optLhs, rhsInfo, optRhs, aColDim, bRowDim));
        return dispatchType<linalg::Types>(lhsInfo.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(detail::matmul<T>(asArray<T>(lhs), asArray<T>(rhs),
                                                   static_cast<ql_mat_prop>(optLhs),
                                                   static_cast<ql_mat_prop>(optRhs)));
        });
    });
}

// Both operands must be column vectors of equal length and type. The only options accepted are
// QL_MAT_NONE and QL_MAT_CONJ, since a transposition has no meaning for this product.
ql_err ql_dot(ql_array *out, const ql_array lhs, const ql_array rhs, const ql_mat_prop lhsArg,
              const ql_mat_prop rhsArg) {
    return answer(out, [&] {
        const int optLhs = enumArg(lhsArg), optRhs = enumArg(rhsArg);
        const common::ArrayInfo &lhsInfo = getInfo(lhs);
        const common::ArrayInfo &rhsInfo = getInfo(rhs);
        if ((optLhs != QL_MAT_NONE && optLhs != QL_MAT_CONJ) ||
            (optRhs != QL_MAT_NONE && optRhs != QL_MAT_CONJ))
            QL_ERROR("Using this property is not yet supported in dot", QL_ERR_NOT_SUPPORTED);
        // Lengths are compared before the batch test, so a batch whose first extents differ is
        // reported as a length mismatch.
        QL_DIM_ASSERT_SAY(1, lhsInfo.dims()[0] == rhsInfo.dims()[0],
                          "The vectors' lengths " + std::to_string(lhsInfo.dims()[0]) + " and " +
                              std::to_string(rhsInfo.dims()[0]) + " differ");
        // A row vector counts as a batch too: two 1x5 operands pass the length check with 1 and 1,
        // then are refused here because their second extent is 5.
        if (linalg::isVectorBatch(lhsInfo) || linalg::isVectorBatch(rhsInfo))
            QL_ERROR("dot can not be used in batch mode", QL_ERR_INVALID_BATCH);
        if (lhsInfo.getType() != rhsInfo.getType())
            refuseTypeMismatch(lhsInfo.getType(), rhsInfo.getType());
        return dispatchType<linalg::Types>(lhsInfo.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(detail::dot<T>(asArray<T>(lhs), asArray<T>(rhs),
                                                static_cast<ql_mat_prop>(optLhs),
                                                static_cast<ql_mat_prop>(optRhs)));
        });
    });
}
