/*
 * Transposes into a new array or within the input's own buffer. The run-time conjugate flag picks
 * one of two kernel instances, so the choice is made once per call on the host.
 */
#include <transpose.hpp>

#include <kernel/shape.hpp>
#include <shape_rules.hpp>
#include <shape_types.hpp>

namespace cuda {

template <typename T>
Array<T> transpose(const Array<T> &in, const bool conjugate) {
    Array<T> out = emptyArray<T>(common::transposedDims(in.dims()));
    const CParam<T> src = in;
    if (conjugate)
        kernel::transpose<T, true>(out, src);
    else
        kernel::transpose<T, false>(out, src);
    return out;
}

template <typename T>
void transpose_inplace(Array<T> &in, const bool conjugate) {
    // Nothing here changes the dims of in, so a matrix must be square, say 4 by 4, to come out as
    // its transpose.
    const Param<T> p = in;
    if (conjugate)
        kernel::transpose_inplace<T, true>(p);
    else
        kernel::transpose_inplace<T, false>(p);
}

#define QL_INSTANTIATE_TYPE(T)                                    \
    template Array<T> transpose<T>(const Array<T> &, const bool); \
    template void transpose_inplace<T>(Array<T> &, const bool);
#define QL_INSTANTIATE(D) QL_INSTANTIATE_TYPE(TypeOf<D>)
QL_SHAPE_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE
#undef QL_INSTANTIATE_TYPE

}  // namespace cuda
