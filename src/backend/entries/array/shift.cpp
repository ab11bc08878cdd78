// Shift, written once for both backends: compiled into each backend library
// in its namespace (QL_BACKEND).
#include <array/shift.hpp>
#include <tables/instances.hpp>

#include <array/shape_types.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> shift(const Array<T> &in, const int *sdims) {
    Array<T> out = emptyArray<T>(in.dims());
    if (out.elements() == 0) return out;
    const InParam<T> src = in;
    kernel::shift<T>(out, src, sdims);
    return out;
}

QL_INSTANCES(shift, QL_SHAPE_TYPES)

}  // namespace QL_BACKEND
