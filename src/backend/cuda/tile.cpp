/*
 * Allocates an array of the dims common::tiledDims gives and has kernel::tile fill it; an empty
 * input or result is an error raised before the allocation.
 */
#include <tile.hpp>

#include <err_common.hpp>
#include <kernel/shape.hpp>
#include <shape_rules.hpp>
#include <shape_types.hpp>

namespace cuda {

template<typename T>
Array<T> tile(const Array<T> &in, const ql::dim4 &tileDims) {
    const ql::dim4 outDims = common::tiledDims(in.dims(), tileDims);
    if (in.dims().elements() == 0 || outDims.elements() == 0)
        QL_ERROR("Elements are 0", QL_ERR_INVALID_SIZE);
    Array<T> out        = emptyArray<T>(outDims);
    const CParam<T> src = in;
    // The kernel is not handed tileDims, so the repeats have to follow from out and src.
    kernel::tile<T>(out, src);
    return out;
}

#define QL_INSTANTIATE_TYPE(T) template Array<T> tile<T>(const Array<T> &, const ql::dim4 &);
#define QL_INSTANTIATE(D) QL_INSTANTIATE_TYPE(TypeOf<D>)
QL_SHAPE_TYPES(QL_INSTANTIATE)
#undef QL_INSTANTIATE
#undef QL_INSTANTIATE_TYPE

}  // namespace cuda
