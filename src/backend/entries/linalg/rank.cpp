// The numerical rank of both backends, composed of the QR factorization and
// a row reduction: the magnitude, the comparison and the row flags are one
// fused kernel under the reduction.
#include <linalg/linalg.hpp>
#include <tables/instances.hpp>

#include <array/reduce.hpp>
#include <contract.hpp>

namespace QL_BACKEND {

template <typename T>
unsigned rank(const Array<T> &in, double tol) {
    using R = RealOf<T>;
    if (in.elements() == 0) return 0;
    Array<T> q = emptyArray<T>(ql::dim4(0, 0, 0, 0));
    Array<T> r = q, tau = q;
    qr<T>(q, r, tau, in);
    const Array<R> magnitude = unaryOp<R, T, ql_abs_t>(r);
    const Array<R> tolerance = constantArray<R>(magnitude.dims(), static_cast<R>(tol));
    const Array<char> above = binaryOp<char, R, ql_gt_t>(magnitude, tolerance, tolerance.dims());
    const Array<char> rows = reduce<ql_or_t, char, char>(above, 1);
    return reduce_all<ql_notzero_t, char, unsigned>(rows);
}

QL_INSTANCES(rank, QL_LAPACK_TYPES)

}  // namespace QL_BACKEND
