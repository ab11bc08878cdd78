// The singular value decomposition entry points. Both decompose one matrix:
// an input of more dimensions is refused, and the in-place form takes every
// shape (a wide matrix is decomposed as its conjugate transpose).
#include "linalg/linalg_entry.hpp"

#include <tuple>

namespace {

// U, the singular values and V^H (in the order of the entries' outputs).
template <typename T, typename Decompose>
std::tuple<ql_array, ql_array, ql_array> decompose(const common::ArrayInfo &info, Decompose &&run) {
    using R = detail::RealOf<T>;
    const dim_t M = info.dims()[0], N = info.dims()[1], k = M < N ? M : N;
    detail::Array<R> sa = detail::emptyArray<R>(ql::dim4(k, 1, 1, 1));
    detail::Array<T> ua = detail::emptyArray<T>(ql::dim4(M, M, 1, 1));
    detail::Array<T> vta = detail::emptyArray<T>(ql::dim4(N, N, 1, 1));
    run(sa, ua, vta);
    return makeHandles<T, R, T>(ua, sa, vta);
}

// The checks of both entries on the input, in order.
const common::ArrayInfo &checkInput(const ql_array in) {
    const common::ArrayInfo &info = getInfo(in);
    const ql::dim4 &dims = info.dims();
    QL_ARG_ASSERT(3, (dims.ndims() >= 0 && dims.ndims() <= 3) && dims[3] == 1);
    if (linalg::isBatch(info)) QL_ERROR("svd can not be used in batch mode", QL_ERR_INVALID_BATCH);
    return info;
}

}  // namespace

ql_err ql_svd(ql_array *u, ql_array *s, ql_array *vt, const ql_array in) {
    return answer(u, s, vt, [&] {
        const common::ArrayInfo &info = checkInput(in);
        return dispatchType<linalg::Types>(info.getType(), 3, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return decompose<T>(info, [&](auto &sa, auto &ua, auto &vta) {
                detail::svd<T>(sa, ua, vta, asArray<T>(in));
            });
        });
    });
}

ql_err ql_svd_inplace(ql_array *u, ql_array *s, ql_array *vt, ql_array in) {
    return answer(u, s, vt, [&] {
        const common::ArrayInfo &info = checkInput(in);
        return dispatchType<linalg::Types>(info.getType(), 3, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return decompose<T>(info, [&](auto &sa, auto &ua, auto &vta) {
                detail::svdInPlace<T>(sa, ua, vta, asArray<T>(in));
            });
        });
    });
}
