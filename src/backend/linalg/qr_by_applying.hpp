// The QR with its Q formed, written over the geqrf and unmqr seams: Q is
// the reflectors applied to an identity. The form of the libraries (and
// paths) that have no generation of Q of their own.
#pragma once

#include <array/identity.hpp>
#include <linalg/layout.hpp>
#include <linalg/library.hpp>
#include <array/triangle.hpp>

#include <algorithm>

namespace QL_BACKEND {
namespace lapack {

// lapack::geqrfWithQ in terms of geqrf and unmqr.
template <typename T>
int geqrfWithQByApplying(Array<T> &A, Array<T> &r, Array<T> &tau) {
    const dim_t M = A.dims()[0], X = A.dims()[1], N = r.dims()[1], K = std::min(M, N);
    Array<T> matrix = leadingBlock(A, M, N);
    const int info = geqrf<T>(matrix, tau);
    triangle<T, true, false>(r, matrix);
    // Q [I_M | 0] for a wide matrix; its first M columns are Q.
    Array<T> full = identity<T>(ql::dim4(M, X, 1, 1));
    unmqr<T>(QL_MAT_NONE, matrix, tau, static_cast<int>(K), full);
    A = full;
    return info;
}

}  // namespace lapack
}  // namespace QL_BACKEND
