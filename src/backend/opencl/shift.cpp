#include "shift.hpp"

#include "kernel/shape.hpp"

namespace opencl {

template <typename T>
Array<T> shift(const Array<T> &in, const int *sdims) {
    Array<T> out = emptyArray<T>(in.dims());
    if (out.elements() == 0) return out;
    const Param src = in;
    kernel::shift<T>(out, src, sdims);
    return out;
}

#define INSTANTIATE(T) template Array<T> shift<T>(const Array<T> &, const int *);
QL_OPENCL_FOR_EACH_TYPE(INSTANTIATE)
#undef INSTANTIATE

}  // namespace opencl
