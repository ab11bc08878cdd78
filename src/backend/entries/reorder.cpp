// Reorder, written once for both backends: compiled into each backend
// library in its namespace (QL_BACKEND).
#include <reorder.hpp>

#include <kernel/shape.hpp>
#include <plans/shape_rules.hpp>
#include <shape_types.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> reorder(const Array<T> &in, const ql::dim4 &rdims) {
    Array<T> out = emptyArray<T>(common::reorderedDims(in.dims(), rdims));
    if (out.elements() == 0) return out;
    const InParam<T> src = in;
    kernel::reorder<T>(out, src, rdims.get());
    return out;
}

#define QL_INSTANTIATE_REORDER_TYPE(T) \
    template Array<T> reorder<T>(const Array<T> &, const ql::dim4 &);
#define QL_INSTANTIATE_REORDER(D) QL_INSTANTIATE_REORDER_TYPE(TypeOf<D>)
QL_SHAPE_TYPES(QL_INSTANTIATE_REORDER)
#undef QL_INSTANTIATE_REORDER
#undef QL_INSTANTIATE_REORDER_TYPE

}  // namespace QL_BACKEND
