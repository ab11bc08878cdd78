// Tile, written once for both backends: compiled into each backend library
// in its namespace (QL_BACKEND).
#include <tile.hpp>

#include <core/err_common.hpp>
#include <kernel/shape.hpp>
#include <plans/shape_rules.hpp>
#include <shape_types.hpp>

namespace QL_BACKEND {

template <typename T>
Array<T> tile(const Array<T> &in, const ql::dim4 &tileDims) {
    const ql::dim4 outDims = common::tiledDims(in.dims(), tileDims);
    if (in.dims().elements() == 0 || outDims.elements() == 0)
        QL_ERROR("Elements are 0", QL_ERR_INVALID_SIZE);
    Array<T> out = emptyArray<T>(outDims);
    const InParam<T> src = in;
    kernel::tile<T>(out, src);
    return out;
}

#define QL_INSTANTIATE_TILE_TYPE(T) template Array<T> tile<T>(const Array<T> &, const ql::dim4 &);
#define QL_INSTANTIATE_TILE(D) QL_INSTANTIATE_TILE_TYPE(TypeOf<D>)
QL_SHAPE_TYPES(QL_INSTANTIATE_TILE)
#undef QL_INSTANTIATE_TILE
#undef QL_INSTANTIATE_TILE_TYPE

}  // namespace QL_BACKEND
