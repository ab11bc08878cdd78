// Host references of the linear-algebra suite: matrices in column-major
// order held as complex doubles whatever the element type under test, the
// products and norms the residual checks need, and the transfer to and from
// arrays of each floating type.
#pragma once

#include "api/api_test_util.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace linalgtest {

using apitest::CDouble;
using apitest::CFloat;
using apitest::Handle;
using Z = std::complex<double>;

template <typename T>
constexpr bool isComplex() {
    return std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>;
}

// The tolerance of a residual scaled by the matrix size: a small multiple
// of the unit roundoff of T's precision.
template <typename T>
double epsilon() {
    return std::is_same_v<T, float> || std::is_same_v<T, CFloat> ? 1.2e-7 : 2.3e-16;
}

struct Matrix {
    dim_t rows = 0, cols = 0;
    std::vector<Z> v;
    Matrix() = default;
    Matrix(dim_t r, dim_t c) : rows(r), cols(c), v(size_t(r * c)) {}
    Z &operator()(dim_t i, dim_t j) { return v[size_t(i + j * rows)]; }
    Z operator()(dim_t i, dim_t j) const { return v[size_t(i + j * rows)]; }
};

inline Matrix random(dim_t rows, dim_t cols, unsigned seed, bool complexValues) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    Matrix m(rows, cols);
    for (Z &z : m.v) z = Z(d(gen), complexValues ? d(gen) : 0.0);
    return m;
}

inline Matrix identity(dim_t n) {
    Matrix m(n, n);
    for (dim_t i = 0; i < n; ++i) m(i, i) = 1;
    return m;
}

inline Matrix hilbert(dim_t n) {
    Matrix m(n, n);
    for (dim_t i = 0; i < n; ++i)
        for (dim_t j = 0; j < n; ++j) m(i, j) = 1.0 / double(i + j + 1);
    return m;
}

inline Matrix adjoint(const Matrix &a) {
    Matrix t(a.cols, a.rows);
    for (dim_t i = 0; i < a.rows; ++i)
        for (dim_t j = 0; j < a.cols; ++j) t(j, i) = std::conj(a(i, j));
    return t;
}

inline Matrix transposed(const Matrix &a) {
    Matrix t(a.cols, a.rows);
    for (dim_t i = 0; i < a.rows; ++i)
        for (dim_t j = 0; j < a.cols; ++j) t(j, i) = a(i, j);
    return t;
}

inline Matrix product(const Matrix &a, const Matrix &b) {
    Matrix c(a.rows, b.cols);
    for (dim_t j = 0; j < b.cols; ++j)
        for (dim_t k = 0; k < a.cols; ++k) {
            const Z bkj = b(k, j);
            for (dim_t i = 0; i < a.rows; ++i) c(i, j) += a(i, k) * bkj;
        }
    return c;
}

inline Matrix minus(const Matrix &a, const Matrix &b) {
    Matrix c = a;
    for (size_t i = 0; i < c.v.size(); ++i) c.v[i] -= b.v[i];
    return c;
}

// The Frobenius norm.
inline double frobenius(const Matrix &a) {
    double s = 0;
    for (const Z &z : a.v) s += std::norm(z);
    return std::sqrt(s);
}

// ||a - b|| / ||a||, or ||a - b|| when a is zero.
inline double relativeDifference(const Matrix &a, const Matrix &b) {
    const double scale = frobenius(a);
    const double d = frobenius(minus(a, b));
    return scale > 0 ? d / scale : d;
}

// Rows of a taken in the order of perm: row i of the result is row perm[i].
inline Matrix permuteRows(const Matrix &a, const std::vector<int> &perm) {
    Matrix p(a.rows, a.cols);
    for (dim_t i = 0; i < a.rows; ++i)
        for (dim_t j = 0; j < a.cols; ++j) p(i, j) = a(perm[size_t(i)], j);
    return p;
}

template <typename T>
std::vector<T> toHost(const Matrix &m) {
    std::vector<T> out(m.v.size());
    for (size_t i = 0; i < m.v.size(); ++i) {
        if constexpr (std::is_same_v<T, CFloat>)
            out[i] = CFloat{float(m.v[i].real()), float(m.v[i].imag())};
        else if constexpr (std::is_same_v<T, CDouble>)
            out[i] = CDouble{m.v[i].real(), m.v[i].imag()};
        else
            out[i] = T(m.v[i].real());
    }
    return out;
}

// The matrix as the element type T holds it (rounded to T's precision).
template <typename T>
Matrix rounded(const Matrix &m) {
    Matrix r(m.rows, m.cols);
    const std::vector<T> h = toHost<T>(m);
    for (size_t i = 0; i < h.size(); ++i) {
        if constexpr (isComplex<T>())
            r.v[i] = Z(h[i].re, h[i].im);
        else
            r.v[i] = Z(h[i], 0);
    }
    return r;
}

// The matrix as an array of T; an empty one (which the creation entry
// points refuse) is made by the backend.
template <typename T>
Handle upload(const Matrix &m) {
    if (m.v.empty()) {
        using B = typename apitest::HostType<T>::backend;
        return Handle(makeHandle<B>(detail::emptyArray<B>(ql::dim4(m.rows, m.cols, 1, 1))));
    }
    return apitest::hostArray<T>(toHost<T>(m), {m.rows, m.cols});
}

template <typename T>
Matrix download(ql_array arr) {
    const std::vector<dim_t> d = apitest::dimsOf(arr);
    Matrix m(d[0], d[1] * d[2] * d[3]);
    if (m.v.empty()) return m;
    const std::vector<T> h = apitest::readBack<T>(arr);
    for (size_t i = 0; i < h.size(); ++i) {
        if constexpr (isComplex<T>())
            m.v[i] = Z(h[i].re, h[i].im);
        else
            m.v[i] = Z(h[i], 0);
    }
    return m;
}

inline std::vector<int> downloadInts(ql_array arr) { return apitest::readBack<int>(arr); }

inline bool lapackAvailable() {
    bool available = false;
    EXPECT_EQ(QL_SUCCESS, ql_is_lapack_available(&available));
    return available;
}

#define QL_REQUIRE_LAPACK()                                                          \
    do {                                                                             \
        if (!::linalgtest::lapackAvailable())                                        \
            GTEST_SKIP() << "this library has no linear algebra routines (BLAS and " \
                            "LAPACK) yet: ql_is_lapack_available reports false";     \
    } while (0)

using FloatingTypes = ::testing::Types<float, CFloat, double, CDouble>;

}  // namespace linalgtest
