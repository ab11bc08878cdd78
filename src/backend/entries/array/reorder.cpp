// Reorder, written once for both backends: compiled into each backend
// library in its namespace (QL_BACKEND).
#include <array/reorder.hpp>
#include <tables/instances.hpp>

#include <plans/shape_rules.hpp>
#include <array/shape_types.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> reorder(const Array<T> &in, const ql::dim4 &rdims) {
    Array<T> out = emptyArray<T>(common::reorderedDims(in.dims(), rdims));
    if (out.elements() == 0) return out;
    const InParam<T> src = in;
    kernel::reorder<T>(out, src, rdims.get());
    return out;
}

QL_INSTANCES(reorder, QL_SHAPE_TYPES)

}  // namespace QL_BACKEND
