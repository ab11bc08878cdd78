// The numerical rank: the rows of R (from the QR factorization) that hold an
// element of magnitude above the tolerance, compared in the input's real
// type. The magnitude, the comparison and the row flags are one fused
// kernel under the row reduction. An empty matrix has rank 0.
#include "linalg/linalg_entry.hpp"

#include <array/reduce.hpp>

namespace {

template <typename T>
unsigned rankOf(const detail::Array<T> &in, double tol) {
    using R = detail::RealOf<T>;
    if (in.elements() == 0) return 0;
    detail::Array<T> q = detail::emptyArray<T>(ql::dim4(0, 0, 0, 0));
    detail::Array<T> r = q, tau = q;
    detail::qr<T>(q, r, tau, in);
    const detail::Array<R> magnitude = detail::unaryOp<R, T, ql_abs_t>(r);
    const detail::Array<R> tolerance =
        detail::constantArray<R>(magnitude.dims(), static_cast<R>(tol));
    const detail::Array<char> above =
        detail::binaryOp<char, R, ql_gt_t>(magnitude, tolerance, tolerance.dims());
    const detail::Array<char> rows = detail::reduce<ql_or_t, char, char>(above, 1);
    return detail::reduce_all<ql_notzero_t, char, unsigned>(rows);
}

}  // namespace

ql_err ql_rank(unsigned *rank, const ql_array in, const double tol) {
    return answer(rank, [&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, linalg::kSolveBatch);
        QL_ARG_ASSERT(1, i_info.isFloating());
        return dispatchType<linalg::Types>(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return rankOf<T>(asArray<T>(in), tol);
        });
    });
}
