// ql_shift: a circular shift along all four dimensions at once.
#include <ql/shape.h>

#include "handle.hpp"
#include "shape_family.hpp"

#include <array/shift.hpp>

namespace {

// Does the work for the public overload below, with one shift per dimension in sdims. Elements
// pushed past one end come back at the other.
ql_err ql_shift(ql_array *out, const ql_array in, const int sdims[]) {
    return answer(out, [&] {
        const common::ArrayInfo &info = getInfo(in);
        // An empty array is refused rather than returned as it is.
        QL_DIM_ASSERT(1, info.elements() > 0);
        return dispatchType<ShapeTypes>(info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return makeHandle<T>(detail::shift<T>(asArray<T>(in), sdims));
        });
    });
}

}  // namespace

ql_err ql_shift(ql_array *out, const ql_array in, const int x, const int y, const int z,
                const int w) {
    // Packed in dimension order: x shifts dimension 0 and w dimension 3.
    const int sdims[4] = {x, y, z, w};
    return ql_shift(out, in, sdims);
}
