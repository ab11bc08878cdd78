// Transpose, written once for both backends.
#include <array/transpose.hpp>
#include <tables/instances.hpp>

#include <plans/shape_rules.hpp>
#include <array/shape_types.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> transpose(const Array<T> &in, const bool conjugate) {
    // The result gets its own storage, shaped by the transposed extents, so the input is left
    // unmodified.
    Array<T> out = emptyArray<T>(common::transposedDims(in.dims()));
    if (out.elements() == 0) return out;
    const InParam<T> src = in;
    const OutParam<T> dst = out;
    kernel::transpose<T>(dst, src, conjugate);
    return out;
}

template <typename T>
void transpose_inplace(Array<T> &in, const bool conjugate) {
    // An empty array returns before any launch. Otherwise one array is both source and destination
    // and keeps its dims, so its first two extents must already match.
    if (in.elements() == 0) return;
    const OutParam<T> p = in;
    kernel::transpose_inplace<T>(p, conjugate);
}

QL_INSTANCES(transpose, QL_SHAPE_TYPES)
QL_INSTANCES(transpose_inplace, QL_SHAPE_TYPES)

}  // namespace QL_BACKEND
