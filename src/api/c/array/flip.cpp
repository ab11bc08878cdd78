// ql_flip: the input read backwards along one dimension, as a view with a
// negative stride there, packed into a new array by the sub-array copy.
#include <ql/shape.h>

#include "handle.hpp"
#include "shape_family.hpp"

#include <vector>

namespace {

template <typename T>
ql_array flipHandle(const ql_array in, const unsigned dim) {
    const detail::Array<T> &input = asArray<T>(in);
    const ql_seq span{1, 1, 0};
    std::vector<ql_seq> index(4, span);
    index[dim] = ql_seq{static_cast<double>(input.dims()[dim] - 1), 0, -1};
    return makeHandle<T>(detail::subArray<T>(input, index, true));
}

}  // namespace

ql_err ql_flip(ql_array *out, const ql_array in, const unsigned dim) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        if (dim >= info.ndims()) return retain(in);
        return dispatchType<ShapeTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return flipHandle<T>(in, dim);
        });
    });
}
