/*
 * Allocates an array of the shape common::reorderedDims derives from rdims, then has
 * kernel::reorder fill it from the input, which stays unchanged.
 */
#include <reorder.hpp>

#include <kernel/shape.hpp>
#include <shape_rules.hpp>

namespace cuda {

template<typename T>
Array<T> reorder(const Array<T> &in, const ql::dim4 &rdims) {
    Array<T> out         = emptyArray<T>(common::reorderedDims(in.dims(), rdims));
    const CParam<T> src  = in;
    kernel::reorder<T>(out, src, rdims.get());
    return out;
}

#define INSTANTIATE(T) template Array<T> reorder<T>(const Array<T> &, const ql::dim4 &);
QL_CUDA_TYPES(INSTANTIATE)
#undef INSTANTIATE

}  // namespace cuda
