/*
 * Builds a rearranged copy of an array: the output extents are worked out from the input's and
 * rdims, then the shape kernel fills the new array.
 */
#include "reorder.hpp"

#include "kernel/shape.hpp"

#include <shape_rules.hpp>
#include <shape_types.hpp>

namespace opencl {

template <typename T>
Array<T> reorder(const Array<T> &in, const ql::dim4 &rdims) {
    Array<T> out = emptyArray<T>(common::reorderedDims(in.dims(), rdims));
    if (out.elements() == 0) return out;
    const Param src = in;
    // The kernel gets the same rdims that gave the output its extents.
    kernel::reorder<T>(out, src, rdims.get());
    return out;
}

#define QL_INSTANTIATE_TYPE(T) template Array<T> reorder<T>(const Array<T> &, const ql::dim4 &);
#define QL_INSTANTIATE(D) QL_INSTANTIATE_TYPE(TypeOf<D>)
QL_SHAPE_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE
#undef QL_INSTANTIATE_TYPE

}  // namespace opencl
