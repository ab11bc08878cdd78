// Vector and matrix norms (linalg/linalg.hpp). A failure after the checks of
// the input leaves 0 in *out.
#include "linalg/linalg_entry.hpp"

// A null out, a batch or a non-floating input fails before out is touched, while an unsupported
// norm type fails after it was set to 0.
ql_err ql_norm(double *out, const ql_array in, const ql_norm_type type, const double p,
               const double q) {
    return frame([&] {
        QL_ARG_ASSERT(0, out != nullptr);
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, linalg::kSolveBatch);
        QL_ARG_ASSERT(1, i_info.isFloating());
        *out = 0;
        const int kind = enumArg(type);
        // Accepts the enum's range from QL_NORM_VECTOR_1 to QL_NORM_MATRIX_L_PQ except
        // QL_NORM_MATRIX_2 inside it, so a new enumerator placed within that range would pass this
        // test.
        if (kind < QL_NORM_VECTOR_1 || kind > QL_NORM_MATRIX_L_PQ || kind == QL_NORM_MATRIX_2)
            QL_ERROR("This type of norm is not supported in Quelor\n", QL_ERR_NOT_SUPPORTED);
        *out = dispatchType<linalg::Types>(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return detail::norm<T>(asArray<T>(in), static_cast<ql_norm_type>(kind), p, q);
        });
    });
}
