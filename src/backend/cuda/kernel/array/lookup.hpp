// The lookup kernels and their launcher (declared in index.hpp), defined here
// so that the instances for the nine index types can be spread over several
// translation units (lookup_*.cu). Included by device code only.
#pragma once

#include <array/index.hpp>

#include <core/err_common.hpp>
#include <tables/type_table.hpp>

#include <kernel/array/tile.hpp>
#include <kernel/array/trim_index.hpp>

namespace cuda {
namespace kernel {

// An index value as a 32-bit signed position: floating values toward zero,
// saturated, NaN to 0; integers by their low 32 bits.
template <typename idx_t>
__device__ __forceinline__ int indexValue(idx_t v) {
    return static_cast<int>(v);
}
template <>
__device__ __forceinline__ int indexValue<float>(float v) {
    return __float2int_rz(v);
}
template <>
__device__ __forceinline__ int indexValue<double>(double v) {
    return __double2int_rz(v);
}

constexpr unsigned kLookup1DThreads = 256;
constexpr unsigned kLookup1DPerThread = 4;

// A dense column looked up along dimension 0: each block serves 1024
// consecutive output elements, each thread four of them 256 apart. The
// extents come as values: picking them out of the parameters by a run-time
// dimension would copy the parameters to local memory.
template <typename in_t, typename idx_t>
__global__ void lookup1D(Param<in_t> out, CParam<in_t> in, CParam<idx_t> indices, dim_t n,
                         dim_t len) {
    const dim_t start =
        static_cast<dim_t>(blockIdx.x) * kLookup1DThreads * kLookup1DPerThread + threadIdx.x;
    const dim_t end = start + kLookup1DThreads * kLookup1DPerThread;
    for (dim_t p = start; p < end && p < n; p += kLookup1DThreads) {
        const dim_t pos = trimIndex(indexValue(indices.pointer[p]), len);
        out.pointer[p] = in.pointer[pos];
    }
}

// One thread per output element; the coordinate along dim comes from the
// index array, the others are the thread's own.
template <typename in_t, typename idx_t, unsigned dim>
__global__ void lookupND(Param<in_t> out, CParam<in_t> in, CParam<idx_t> indices, BlockGrid grid,
                         int nBBS0, int nBBS1) {
    dim_t g[4];
    if (!tileCoordinates(out.dims, grid, nBBS0, nBBS1, g)) return;
    dim_t src = 0, dst = 0;
    for (unsigned d = 0; d < 4; d++) {
        const dim_t pos =
            d == dim ? trimIndex(indexValue(indices.pointer[g[d]]), in.dims[d]) : g[d];
        src += pos * in.strides[d];
        dst += g[d] * out.strides[d];
    }
    out.pointer[dst] = in.pointer[src];
}

// Gathers along dim into out. Index values are read as one dense run from
// indices.pointer; ndims is the input's dimension count. An empty output
// launches nothing.
template <typename in_t, typename idx_t, unsigned dim>
void lookupAlong(Param<in_t> out, CParam<in_t> in, CParam<idx_t> indices, int ndims) {
    int vDim = 0;
    while (vDim < 4 && in.dims[vDim] == 1) vDim++;
    if (ndims == 1 && vDim == static_cast<int>(dim) && in.strides[dim] == 1) {
        const LaunchGeometry geometry =
            blocksOver(dim3(kLookup1DThreads, 1, 1),
                       divUp(out.dims[dim], kLookup1DThreads * kLookup1DPerThread));
        QL_CUDA_RUN((lookup1D<in_t, idx_t>), geometry, out, in, indices, out.dims[vDim],
                    in.dims[vDim]);
    } else {
        const TileGeometry t = tileGeometry(out.dims);
        QL_CUDA_RUN((lookupND<in_t, idx_t, dim>), t.launch, out, in, indices, t.launch.grid,
                    t.nBBS0, t.nBBS1);
    }
}

template <typename in_t, typename idx_t>
void lookup(Param<in_t> out, CParam<in_t> in, CParam<idx_t> indices, const unsigned dim,
            const int ndims) {
    switch (dim) {
        case 0:
            lookupAlong<in_t, idx_t, 0>(out, in, indices, ndims);
            break;
        case 1:
            lookupAlong<in_t, idx_t, 1>(out, in, indices, ndims);
            break;
        case 2:
            lookupAlong<in_t, idx_t, 2>(out, in, indices, ndims);
            break;
        case 3:
            lookupAlong<in_t, idx_t, 3>(out, in, indices, ndims);
            break;
        default:
            QL_ERROR("Invalid dimension", QL_ERR_INVALID_ARGUMENT);
    }
}

}  // namespace kernel
}  // namespace cuda
