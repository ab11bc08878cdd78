/*
 * Makes a new array of the input's extents and has the shape kernel fill it with the input shifted
 * by sdims.
 */
#include "shift.hpp"

#include "kernel/shape.hpp"
#include <shape_types.hpp>

namespace opencl {

template <typename T>
Array<T> shift(const Array<T> &in, const int *sdims) {
    Array<T> out = emptyArray<T>(in.dims());
    // Nothing is launched for an empty array, and sdims is not read.
    if (out.elements() == 0) return out;
    const Param src = in;
    kernel::shift<T>(out, src, sdims);
    return out;
}

#define QL_INSTANTIATE_TYPE(T) template Array<T> shift<T>(const Array<T> &, const int *);
#define QL_INSTANTIATE(D) QL_INSTANTIATE_TYPE(TypeOf<D>)
QL_SHAPE_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE
#undef QL_INSTANTIATE_TYPE

}  // namespace opencl
