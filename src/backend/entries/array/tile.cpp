// Tile, written once for both backends: compiled into each backend library
// in its namespace (QL_BACKEND).
#include <array/tile.hpp>
#include <tables/instances.hpp>

#include <core/err_common.hpp>
#include <plans/shape_rules.hpp>
#include <array/shape_types.hpp>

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

QL_INSTANCES(tile, QL_SHAPE_TYPES)

}  // namespace QL_BACKEND
