// Singular value decomposition of both backends over the gesvd seam, which
// takes matrices of at least as many rows as columns: a wide matrix is
// decomposed as its conjugate transpose, whose factors are exchanged and
// conjugate-transposed back. A matrix holding an infinity or a NaN is not
// given to the library, whose iteration need not end on one: its singular
// values and vectors are all NaN.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <array/identity.hpp>
#include <linalg/layout.hpp>
#include <array/reduce.hpp>
#include <array/transpose.hpp>

#include <limits>

namespace QL_BACKEND {
namespace {

// Whether a element holds an infinity or a NaN (a complex one in either
// part: its modulus is then one of them).
template <typename T>
bool holdsNonFinite(const Array<T> &a) {
    using R = RealOf<T>;
    const Array<R> modulus = unaryOp<R, T, ql_abs_t>(a);
    const Array<char> infinite = unaryOp<char, R, ql_isinf_t>(modulus);
    const Array<char> nan = unaryOp<char, R, ql_isnan_t>(modulus);
    const Array<char> either = binaryOp<char, char, ql_or_t>(infinite, nan, a.dims());
    return reduce_all<ql_notzero_t, char, unsigned>(either) != 0;
}

template <typename T>
void fillNaN(Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt) {
    using R = RealOf<T>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    s = constantArray<R>(s.dims(), fromReal<R>(nan));
    u = constantArray<T>(u.dims(), fromReal<T>(nan));
    vt = constantArray<T>(vt.dims(), fromReal<T>(nan));
}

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
    if (holdsNonFinite(work)) return fillNaN<T>(s, u, vt);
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
