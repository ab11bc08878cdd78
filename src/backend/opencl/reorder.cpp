#include "reorder.hpp"

#include "kernel/shape.hpp"

#include <shape_rules.hpp>

namespace opencl {

template <typename T>
Array<T> reorder(const Array<T> &in, const ql::dim4 &rdims) {
    Array<T> out = emptyArray<T>(common::reorderedDims(in.dims(), rdims));
    if (out.elements() == 0) return out;
    const Param src = in;
    kernel::reorder<T>(out, src, rdims.get());
    return out;
}

#define INSTANTIATE(T) template Array<T> reorder<T>(const Array<T> &, const ql::dim4 &);
QL_OPENCL_FOR_EACH_TYPE(INSTANTIATE)
#undef INSTANTIATE

}  // namespace opencl
