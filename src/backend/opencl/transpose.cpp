/*
 * Transposes arrays through the shape kernels, either into a newly allocated array or within the
 * input's own storage, optionally conjugating.
 */
#include "transpose.hpp"

#include "kernel/shape.hpp"

#include <shape_rules.hpp>
#include <shape_types.hpp>

namespace opencl {

template <typename T>
Array<T> transpose(const Array<T> &in, const bool conjugate) {
    Array<T> out = emptyArray<T>(common::transposedDims(in.dims()));
    // An empty result still carries the transposed dims; no kernel is launched for it.
    if (out.elements() == 0) return out;
    const Param src = in;
    kernel::transpose<T>(out, src, conjugate);
    return out;
}

template <typename T>
void transpose_inplace(Array<T> &in, const bool conjugate) {
    if (in.elements() == 0) return;
    kernel::transpose_inplace<T>(in, conjugate);
}

#define QL_INSTANTIATE_TYPE(T)                                    \
    template Array<T> transpose<T>(const Array<T> &, const bool); \
    template void transpose_inplace<T>(Array<T> &, const bool);
#define QL_INSTANTIATE(D) QL_INSTANTIATE_TYPE(TypeOf<D>)
// A type left out of this list gets neither function, and its callers fail to link.
QL_SHAPE_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE
#undef QL_INSTANTIATE_TYPE

}  // namespace opencl
