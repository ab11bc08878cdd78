// QR factorization of both backends, over the geqrf and unmqr seams: Q is
// formed by applying the reflectors to an identity.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <backend_api.hpp>
#include <identity.hpp>
#include <linalg/layout.hpp>
#include <triangle.hpp>

#include <algorithm>

namespace QL_BACKEND {

template <typename T>
void qr(Array<T> &q, Array<T> &r, Array<T> &tau, const Array<T> &in) {
    const dim_t M = in.dims()[0], N = in.dims()[1], K = std::min(M, N), X = std::max(M, N);
    Array<T> A = copyArray<T>(in);
    tau = emptyArray<T>(ql::dim4(K, 1, 1, 1));
    if (K > 0) lapack::geqrf<T>(A, tau);
    r = emptyArray<T>(ql::dim4(M, N, 1, 1));
    triangle<T, true, false>(r, A);
    // Q [I_M | 0] for a wide matrix; its first M columns are Q.
    Array<T> full = identity<T>(ql::dim4(M, X, 1, 1));
    if (K > 0) lapack::unmqr<T>(QL_MAT_NONE, A, tau, static_cast<int>(K), full);
    q = M == X ? full : leadingBlock(full, M, M);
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
