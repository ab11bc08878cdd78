// The QR factorization entry points.
#include "linalg/linalg_entry.hpp"

// The input may be rectangular. Its three results become new handles in the order q, r, tau, which
// makeHandles and answer must both keep.
ql_err ql_qr(ql_array *q, ql_array *r, ql_array *tau, const ql_array in) {
    return answer(q, r, tau, [&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, "qr can not be used in batch mode");
        QL_ARG_ASSERT(3, i_info.isFloating());
        return dispatchType<linalg::Types>(i_info.getType(), 3, [&](auto tag) {
            using T = typename decltype(tag)::type;
            detail::Array<T> qa = detail::emptyArray<T>(ql::dim4(0, 0, 0, 0));
            // Both start as copies of the empty qa, just to have objects that detail::qr can fill.
            detail::Array<T> ra = qa, ta = qa;
            detail::qr<T>(qa, ra, ta, asArray<T>(in));
            return makeHandles<T, T, T>(qa, ra, ta);
        });
    });
}

// Overwrites the array behind in and returns only tau through a new handle.
ql_err ql_qr_inplace(ql_array *tau, ql_array in) {
    return frame([&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, "qr can not be used in batch mode");
        QL_ARG_ASSERT(1, i_info.isFloating());
        dispatchType<linalg::Types>(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            const detail::Array<T> t = detail::qr_inplace<T>(asArray<T>(in));
            // A null tau is allowed: the factorization still takes place and no handle is made
            // that the caller would have to release.
            if (tau) *tau = makeHandle<T>(t);
        });
    });
}
