// Linear solves and the inverse of both backends: triangular solves over
// trsm, square systems over getrf and getrs, tall ones by least squares and
// wide ones by the minimum-norm solution, both over geqrf and unmqr.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <array/identity.hpp>
#include <linalg/layout.hpp>
#include <array/transpose.hpp>

#include <algorithm>
#include <limits>
#include <vector>

namespace QL_BACKEND {
namespace {

template <typename T>
Array<T> zeros(dim_t rows, dim_t cols) {
    Array<T> out = constantArray<T>(ql::dim4(rows, cols, 1, 1), fromReal<T>(0.0));
    out.eval();
    return out;
}

template <typename T>
Array<T> triangleSolve(const Array<T> &a, const Array<T> &b, ql_mat_prop options) {
    Array<T> B = copyArray<T>(b);
    if (B.elements() == 0) return B;
    const Array<T> A = columnMajor(a);
    blas::trsm<T>(A, B, QL_MAT_NONE, (options & QL_MAT_UPPER) != 0, true,
                  (options & QL_MAT_UNIT_DIAG) != 0);
    return B;
}

template <typename T>
Array<T> generalSolve(const Array<T> &a, const Array<T> &b) {
    Array<T> B = copyArray<T>(b);
    if (B.elements() == 0) return B;
    Array<T> A = copyArray<T>(a);
    const dim_t n = A.dims()[0];
    Array<int> pivot = emptyArray<int>(ql::dim4(n, 1, 1, 1));
    // An exactly singular matrix has no solution: every element of the
    // answer is NaN rather than what the substitution made of a zero pivot.
    if (lapack::getrf<T>(A, pivot) > 0) {
        Array<T> none =
            constantArray<T>(b.dims(), fromReal<T>(std::numeric_limits<double>::quiet_NaN()));
        none.eval();
        return none;
    }
    lapack::getrs<T>(A, pivot, B);
    return B;
}

template <typename T>
Array<T> leastSquares(const Array<T> &a, const Array<T> &b) {
    const dim_t M = a.dims()[0], N = a.dims()[1], NRHS = b.dims()[1];
    if (M == 0 || N == 0 || NRHS == 0 || a.elements() == 0) return zeros<T>(N, NRHS);
    if (M > N) {
        // x = R^-1 (Q^H b), from the first N rows.
        Array<T> A = copyArray<T>(a);
        Array<T> B = copyArray<T>(b);
        Array<T> tau = emptyArray<T>(ql::dim4(N, 1, 1, 1));
        lapack::geqrf<T>(A, tau);
        lapack::unmqr<T>(QL_MAT_CTRANS, A, tau, static_cast<int>(N), B);
        const Array<T> R = leadingBlock(A, N, N);
        Array<T> X = leadingBlock(B, N, NRHS);
        blas::trsm<T>(R, X, QL_MAT_NONE, true, true, false);
        return X;
    }
    // a^H = Q R: x = Q [R^-H b; 0], the solution of least norm.
    Array<T> A = transpose<T>(a, true);
    Array<T> B = padArray<T, T>(b, ql::dim4(N, NRHS, 1, 1), fromReal<T>(0.0), 1.0);
    Array<T> tau = emptyArray<T>(ql::dim4(M, 1, 1, 1));
    lapack::geqrf<T>(A, tau);
    const Array<T> R = leadingBlock(A, M, M);
    Array<T> Y = leadingBlock(B, M, NRHS);
    blas::trsm<T>(R, Y, QL_MAT_CTRANS, true, true, false);
    lapack::unmqr<T>(QL_MAT_NONE, A, tau, static_cast<int>(M), B);
    return B;
}

}  // namespace

template <typename T>
Array<T> solve(const Array<T> &a, const Array<T> &b, ql_mat_prop options) {
    if (options & (QL_MAT_UPPER | QL_MAT_LOWER)) return triangleSolve<T>(a, b, options);
    if (a.dims()[0] == a.dims()[1]) return generalSolve<T>(a, b);
    return leastSquares<T>(a, b);
}

template <typename T>
Array<T> solveLU(const Array<T> &a, const Array<int> &pivot, const Array<T> &b, ql_mat_prop) {
    const dim_t n = a.dims()[0];
    // getrs takes the pivots as row numbers: each must name a row of a.
    QL_ARG_ASSERT(2, pivot.elements() >= n);
    const Array<int> P = columnMajor(pivot);
    std::vector<int> rows(static_cast<size_t>(pivot.elements()));
    if (!rows.empty()) copyData(rows.data(), P);
    for (dim_t i = 0; i < n; ++i) QL_ARG_ASSERT(2, rows[size_t(i)] >= 1 && rows[size_t(i)] <= n);
    Array<T> B = copyArray<T>(b);
    if (B.elements() == 0) return B;
    const Array<T> A = columnMajor(a);
    lapack::getrs<T>(A, P, B);
    return B;
}

template <typename T>
Array<T> inverse(const Array<T> &in) {
    return solve<T>(in, identity<T>(in.dims()), QL_MAT_NONE);
}

QL_INSTANCES(solve, QL_LAPACK_TYPES)
QL_INSTANCES(solveLU, QL_LAPACK_TYPES)
QL_INSTANCES(inverse, QL_LAPACK_TYPES)

}  // namespace QL_BACKEND
