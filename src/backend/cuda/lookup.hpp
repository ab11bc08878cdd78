// The lookup entry, defined here for the lookup_*.cu units that instantiate
// it per index type.
#pragma once

#include <index.hpp>

#include <copy.hpp>
#include <err_common.hpp>
#include <indexer.hpp>
#include <kernel/lookup.hpp>

namespace cuda {

// The result keeps in's extents except along dim, which becomes the number of indices: a 5 x 4
// input with 3 indices along dim 1 gives 5 x 3. The index array counts by its elements alone,
// whatever its shape.
template <typename in_t, typename idx_t>
Array<in_t> lookup(const Array<in_t> &in, const Array<idx_t> &indices, const unsigned dim) {
    const ql::dim4 &iDims = in.dims();
    ql::dim4 oDims = iDims;
    oDims[dim] = indices.elements();
    common::checkPositionsExist(oDims, iDims);

    // The kernels read the index values as one dense run.
    indices.eval();
    // Indices that are not linear are copied into a compact array first; dense stays in scope
    // through the launch, so the buffer idxParam refers to is still held then.
    const Array<idx_t> dense = indices.isLinear() ? indices : copyArray<idx_t>(indices);
    Array<in_t> out = emptyArray<in_t>(oDims);
    const CParam<idx_t> idxParam = dense;
    const CParam<in_t> inParam = in;
    const Param<in_t> outParam = out;
    const int ndims = static_cast<int>(iDims.ndims());
    // The kernel takes the dimension as a template argument, so the run-time value has to pick one
    // of four instantiations.
    switch (dim) {
        case 0:
            kernel::lookup<in_t, idx_t, 0>(outParam, inParam, idxParam, ndims);
            break;
        case 1:
            kernel::lookup<in_t, idx_t, 1>(outParam, inParam, idxParam, ndims);
            break;
        case 2:
            kernel::lookup<in_t, idx_t, 2>(outParam, inParam, idxParam, ndims);
            break;
        case 3:
            kernel::lookup<in_t, idx_t, 3>(outParam, inParam, idxParam, ndims);
            break;
        default:
            QL_ERROR("Invalid dimension", QL_ERR_INVALID_ARGUMENT);
    }
    return out;
}

// Expand this inside namespace cuda, since its names are unqualified.
#define QL_CUDA_LOOKUP_INSTANCE(in_t, idx_t)                                            \
    template Array<in_t> lookup<in_t, idx_t>(const Array<in_t> &, const Array<idx_t> &, \
                                             const unsigned);

}  // namespace cuda
