// The lookup of slices along one dimension, written once for both backends.
#include <array/index.hpp>
#include <tables/instances.hpp>

#include <contract.hpp>
#include <core/err_common.hpp>
#include <array/index_types.hpp>
#include <core/indexer.hpp>
#include <tables/type_table.hpp>

namespace QL_BACKEND {

template <typename in_t, typename idx_t>
Array<in_t> lookup(const Array<in_t> &in, const Array<idx_t> &indices, const unsigned dim) {
    const ql::dim4 &iDims = in.dims();
    ql::dim4 oDims = iDims;
    oDims[dim] = indices.elements();
    common::checkPositionsExist(oDims, iDims);

    // The kernels read the index values as one dense run.
    indices.eval();
    const Array<idx_t> dense = indices.isLinear() ? indices : copyArray<idx_t>(indices);
    Array<in_t> out = emptyArray<in_t>(oDims);
    const InParam<idx_t> idxParam = dense;
    const InParam<in_t> inParam = in;
    const OutParam<in_t> outParam = out;
    kernel::lookup<in_t, idx_t>(outParam, inParam, idxParam, dim, static_cast<int>(iDims.ndims()));
    return out;
}

QL_INSTANCES_PAIRS(lookup, QL_CODES(QL_TYPE_TABLE), QL_CODES(QL_INDEX_ARRAY_TYPES))

}  // namespace QL_BACKEND
