// First and second differences along one dimension.
#include <ql/data.h>

#include "handle.hpp"

#include <array/diff.hpp>

namespace {

// The frame of both orders: the dimension (checked before the handle is
// read), the device, the length along dim (at least order + 1), then the
// backend difference of the input's type.
template <bool isDiff2>
ql_err difference(ql_array *out, const ql_array in, const int dim) {
    return answer(out, [&] {
        QL_ARG_ASSERT(2, ((dim >= 0) && (dim < 4)));
        const common::ArrayInfo &info = getInfo(in);
        const ql::dim4 in_dims = info.dims();
        if (isDiff2)
            QL_DIM_ASSERT(1, in_dims[dim] >= 3);
        else
            QL_DIM_ASSERT(1, in_dims[dim] >= 2);
        return dispatchType(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            const auto &array = asArray<T>(in);
            return makeHandle<T>(isDiff2 ? detail::diff2<T>(array, dim)
                                         : detail::diff1<T>(array, dim));
        });
    });
}

}  // namespace

ql_err ql_diff1(ql_array *out, const ql_array in, const int dim) {
    return difference<false>(out, in, dim);
}

ql_err ql_diff2(ql_array *out, const ql_array in, const int dim) {
    return difference<true>(out, in, dim);
}
