// The first derivatives of an image along dims 0 and 1 (ql_gradient).
#include <ql/image.h>

#include "handle.hpp"

#include <image/gradient.hpp>

#include <ql/dim4.hpp>

ql_err ql_gradient(ql_array *grad0, ql_array *grad1, const ql_array in) {
    return answer(grad0, grad1, [&] {
        const common::ArrayInfo &info = getInfo(in);
        QL_DIM_ASSERT(2, info.elements() > 0);
        // The type decides before anything is made, so that a refused call
        // leaves no arrays behind.
        return dispatchType<QL_TYPE_LIST(QL_GRADIENT_TYPES)>(info.getType(), 2, [&](auto tag) {
            using T = typename decltype(tag)::type;
            detail::Array<T> g0 = detail::emptyArray<T>(info.dims());
            detail::Array<T> g1 = detail::emptyArray<T>(info.dims());
            detail::gradient<T>(g0, g1, asArray<T>(in));
            return makeHandles<T, T>(g0, g1);
        });
    });
}
