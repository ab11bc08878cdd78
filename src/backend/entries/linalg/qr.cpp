// QR factorization of both backends: the factors over the geqrfWithQ seam,
// which forms Q in the zero-padded copy of the matrix; the compact form in
// place over the geqrf seam.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <array/identity.hpp>
#include <array/join.hpp>
#include <linalg/layout.hpp>
#include <array/triangle.hpp>

#include <algorithm>

namespace QL_BACKEND {

template <typename T>
void qr(Array<T> &q, Array<T> &r, Array<T> &tau, const Array<T> &in) {
    const dim_t M = in.dims()[0], N = in.dims()[1], K = std::min(M, N), X = std::max(M, N);
    tau = emptyArray<T>(ql::dim4(K, 1, 1, 1));
    r = emptyArray<T>(ql::dim4(M, N, 1, 1));
    if (K == 0) {
        q = identity<T>(ql::dim4(M, M, 1, 1));
        return;
    }
    // The matrix with zero columns behind it up to a square: room for all
    // M columns of Q. A single column gains a dimension, which the pad copy
    // refuses: the zero columns are joined behind it instead.
    Array<T> A = N == 1 && M > 1
                     ? join<T>(1, in, constantArray<T>(ql::dim4(M, M - 1, 1, 1), fromReal<T>(0.0)))
                     : padArray<T, T>(in, ql::dim4(M, X, 1, 1), fromReal<T>(0.0), 1.0);
    lapack::geqrfWithQ<T>(A, r, tau);
    q = M == X ? A : leadingBlock(A, M, M);
}

template <typename T>
Array<T> qr_inplace(Array<T> &in) {
    const dim_t K = std::min(in.dims()[0], in.dims()[1]);
    Array<T> tau = emptyArray<T>(ql::dim4(K, 1, 1, 1));
    if (K > 0) {
        InPlaceMatrix<T> matrix(in);
        lapack::geqrf<T>(matrix.get(), tau);
        matrix.commit();
    }
    return tau;
}

QL_INSTANCES(qr, QL_LAPACK_TYPES)
QL_INSTANCES(qr_inplace, QL_LAPACK_TYPES)

}  // namespace QL_BACKEND
