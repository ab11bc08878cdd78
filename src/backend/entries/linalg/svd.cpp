// Singular value decomposition of both backends over the gesvd seam, which
// takes matrices of at least as many rows as columns: a wide matrix is
// decomposed as its conjugate transpose, whose factors are exchanged and
// conjugate-transposed back.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <backend_api.hpp>
#include <identity.hpp>
#include <linalg/layout.hpp>
#include <transpose.hpp>

namespace QL_BACKEND {
namespace {

// s, u and vt of the tall or square work matrix, whose values are lost.
template <typename T>
void tallSvd(Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt, Array<T> &work) {
    const dim_t M = work.dims()[0], N = work.dims()[1];
    if (M == 0 || N == 0) {
        // Nothing to decompose: the vectors are the unit ones.
        u = identity<T>(ql::dim4(M, M, 1, 1));
        vt = identity<T>(ql::dim4(N, N, 1, 1));
        return;
    }
    InPlaceMatrix<T> matrix(work);
    lapack::gesvd<T>(matrix.get(), s, u, vt);
}

template <typename T>
void wideSvd(Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt, const Array<T> &in) {
    // in^H = U' S V'^H, so in = V' S U'^H: u = V', vt = U'^H.
    Array<T> work = transpose<T>(in, true);
    tallSvd<T>(s, vt, u, work);
    transpose_inplace<T>(vt, true);
    transpose_inplace<T>(u, true);
}

}  // namespace

template <typename T>
void svd(Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt, const Array<T> &in) {
    if (in.dims()[0] < in.dims()[1]) return wideSvd<T>(s, u, vt, in);
    Array<T> work = copyArray<T>(in);
    tallSvd<T>(s, u, vt, work);
}

template <typename T>
void svdInPlace(Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt, Array<T> &in) {
    if (in.dims()[0] < in.dims()[1]) return wideSvd<T>(s, u, vt, in);
    tallSvd<T>(s, u, vt, in);
}

QL_INSTANCES(svd, QL_LAPACK_TYPES)
QL_INSTANCES(svdInPlace, QL_LAPACK_TYPES)

}  // namespace QL_BACKEND
