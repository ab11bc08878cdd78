// Shift, written once for both backends: compiled into each backend library
// in its namespace (QL_BACKEND).
#include <shift.hpp>

#include <kernel/shape.hpp>
#include <shape_types.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> shift(const Array<T> &in, const int *sdims) {
    Array<T> out = emptyArray<T>(in.dims());
    if (out.elements() == 0) return out;
    const InParam<T> src = in;
    kernel::shift<T>(out, src, sdims);
    return out;
}

#define QL_INSTANTIATE_SHIFT_TYPE(T) template Array<T> shift<T>(const Array<T> &, const int *);
#define QL_INSTANTIATE_SHIFT(D) QL_INSTANTIATE_SHIFT_TYPE(TypeOf<D>)
QL_SHAPE_TYPES(QL_INSTANTIATE_SHIFT)
#undef QL_INSTANTIATE_SHIFT
#undef QL_INSTANTIATE_SHIFT_TYPE

}  // namespace QL_BACKEND
