// Transpose, written once for both backends.
#include <transpose.hpp>

#include <plans/shape_rules.hpp>
#include <shape_types.hpp>

namespace QL_BACKEND {

// Writes into a new array with the first two dimensions swapped, 5 x 3 becoming 3 x 5, so in keeps
// its values.
template <typename T>
Array<T> transpose(const Array<T> &in, const bool conjugate) {
    Array<T> out = emptyArray<T>(common::transposedDims(in.dims()));
    if (out.elements() == 0) return out;
    const InParam<T> src = in;
    const OutParam<T> dst = out;
    kernel::transpose<T>(dst, src, conjugate);
    return out;
}

// Source and destination are the same array and its dimensions stay as they are, so the result
// fits only when the first two are equal.
template <typename T>
void transpose_inplace(Array<T> &in, const bool conjugate) {
    if (in.elements() == 0) return;
    const OutParam<T> p = in;
    kernel::transpose_inplace<T>(p, conjugate);
}

// A type added to QL_SHAPE_TYPES gets both forms.
#define QL_INSTANTIATE_TRANSPOSE(D)                                                       \
    template Array<TypeOf<D>> transpose<TypeOf<D>>(const Array<TypeOf<D>> &, const bool); \
    template void transpose_inplace<TypeOf<D>>(Array<TypeOf<D>> &, const bool);
QL_SHAPE_TYPES(QL_INSTANTIATE_TRANSPOSE)
#undef QL_INSTANTIATE_TRANSPOSE

}  // namespace QL_BACKEND
