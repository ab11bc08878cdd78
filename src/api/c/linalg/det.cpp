// The determinant (linalg/linalg.hpp); 0 is stored in both places once the
// input has passed its checks, so a failure of the factorization leaves 0
// there.
#include "linalg/linalg_entry.hpp"

#include <array/reduce_ops.hpp>

ql_err ql_det(double *det_real, double *det_imag, const ql_array in) {
    return frame([&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, linalg::kSolveBatch);
        QL_DIM_ASSERT_SAY(1, i_info.dims()[0] == i_info.dims()[1], linalg::notSquare(i_info));
        QL_ARG_ASSERT(1, i_info.isFloating());
        QL_ARG_ASSERT(0, det_real != nullptr);
        QL_ARG_ASSERT(1, det_imag != nullptr);
        *det_real = 0;
        *det_imag = 0;
        dispatchType<linalg::Types>(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            using Traits = common::ComplexTraits<T>;
            const T value = detail::det<T>(asArray<T>(in));
            if constexpr (Traits::isComplex) {
                *det_real = static_cast<double>(Traits::re(value));
                *det_imag = static_cast<double>(Traits::im(value));
            } else {
                *det_real = static_cast<double>(value);
            }
        });
    });
}
