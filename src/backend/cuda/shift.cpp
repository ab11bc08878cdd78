/*
 * Allocates an output with the input's own dims and has kernel::shift fill it by sdims, leaving
 * the input as it was.
 */
#include <shift.hpp>

#include <kernel/shape.hpp>

namespace cuda {

template<typename T>
Array<T> shift(const Array<T> &in, const int *sdims) {
    Array<T> out        = emptyArray<T>(in.dims());
    const CParam<T> src = in;
    kernel::shift<T>(out, src, sdims);
    return out;
}

#define INSTANTIATE(T) template Array<T> shift<T>(const Array<T> &, const int *);
QL_CUDA_TYPES(INSTANTIATE)
#undef INSTANTIATE

}  // namespace cuda
