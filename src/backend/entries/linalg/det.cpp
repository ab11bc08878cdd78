// The determinant of both backends, composed of the LU factorization and the
// extraction of its diagonal.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <array/diagonal.hpp>
#include <array/reduce_ops.hpp>
#include <contract.hpp>

#include <vector>

namespace QL_BACKEND {
namespace {

// Computes a determinant as the product of the diagonal of an LU factorization, negated when the
// number of row interchanges is odd. The product is accumulated on the host, with complex values
// multiplied through their real and imaginary parts.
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

}  // namespace

template <typename T>
T det(const Array<T> &in) {
    const dim_t n = in.dims()[0];
    T value = fromReal<T>(1.0);
    if (n == 0) return value;  // the empty product
    Array<T> packed = copyArray<T>(in);
    // The factorization overwrites its argument, hence the copy. Passing false keeps the raw
    // interchanges, which the sign test below needs instead of a permutation.
    const Array<int> pivot = lu_inplace<T>(packed, false);
    std::vector<int> pivots(static_cast<size_t>(n));
    std::vector<T> diagonal(static_cast<size_t>(n));
    copyData(pivots.data(), pivot);
    copyData(diagonal.data(), diagExtract<T>(packed, 0));
    bool negative = false;
    for (dim_t i = 0; i < n; ++i) {
        value = product(value, diagonal[size_t(i)]);
        // Pivots count from 1, so i + 1 means no swap: pivots {2, 2} flip the sign once, at i = 0.
        negative = negative != (pivots[size_t(i)] != i + 1);
    }
    return negative ? product(value, fromReal<T>(-1.0)) : value;
}

QL_INSTANCES(det, QL_LAPACK_TYPES)

}  // namespace QL_BACKEND
