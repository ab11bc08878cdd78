// The determinant: the product of the diagonal of the LU factor of a copy,
// its sign from the row interchanges, formed on the host in the element
// type. A singular matrix gives 0 (its factor has a zero on the diagonal).
#include "linalg/linalg_entry.hpp"

#include <array/diagonal.hpp>

#include <vector>

namespace {

template <typename T>
T product(const T &a, const T &b) {
    using Traits = common::ComplexTraits<T>;
    if constexpr (Traits::isComplex) {
        return Traits::make(Traits::re(a) * Traits::re(b) - Traits::im(a) * Traits::im(b),
                            Traits::re(a) * Traits::im(b) + Traits::im(a) * Traits::re(b));
    } else {
        return a * b;
    }
}

template <typename T>
T determinant(const ql_array in) {
    const detail::Array<T> &input = asArray<T>(in);
    const dim_t n = input.dims()[0];
    T value = detail::fromReal<T>(1.0);
    if (n == 0) return value;  // the empty product
    detail::Array<T> packed = detail::copyArray<T>(input);
    const detail::Array<int> pivot = detail::lu_inplace<T>(packed, false);
    std::vector<int> pivots(static_cast<size_t>(n));
    std::vector<T> diagonal(static_cast<size_t>(n));
    detail::copyData(pivots.data(), pivot);
    detail::copyData(diagonal.data(), detail::diagExtract<T>(packed, 0));
    bool negative = false;
    for (dim_t i = 0; i < n; ++i) {
        value = product(value, diagonal[size_t(i)]);
        negative = negative != (pivots[size_t(i)] != i + 1);
    }
    return negative ? product(value, detail::fromReal<T>(-1.0)) : value;
}

}  // namespace

ql_err ql_det(double *det_real, double *det_imag, const ql_array in) {
    // 0 is stored in both places once the input has passed its checks, so a
    // failure of the factorization leaves 0 there.
    return frame([&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, linalg::kSolveBatch);
        QL_DIM_ASSERT(1, i_info.dims()[0] == i_info.dims()[1]);
        QL_ARG_ASSERT(1, i_info.isFloating());
        QL_ARG_ASSERT(0, det_real != nullptr);
        QL_ARG_ASSERT(1, det_imag != nullptr);
        *det_real = 0;
        *det_imag = 0;
        dispatchType<linalg::Types>(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            using Traits = common::ComplexTraits<T>;
            const T value = determinant<T>(in);
            if constexpr (Traits::isComplex) {
                *det_real = static_cast<double>(Traits::re(value));
                *det_imag = static_cast<double>(Traits::im(value));
            } else {
                *det_real = static_cast<double>(value);
            }
        });
    });
}
