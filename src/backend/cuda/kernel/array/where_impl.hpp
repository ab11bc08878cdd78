// The launcher of where on the CUDA backend (declared in where.hpp). The
// per-element counts are never broadcast: the index kernel adds the count of
// the blocks before its own.
#pragma once

#include <array/where.hpp>

#include <kernel/array/scan_first.hpp>

#include <err_cuda.hpp>

namespace cuda {
namespace kernel {

template <typename T>
__global__ void get_out_idx(uint *out, CParam<uint> otmp, CParam<uint> rtmp, CParam<T> in,
                            unsigned blocks_x, unsigned blocks_y, unsigned lim, BlockGrid grid) {
    const ScanRow r = scanRow(grid, blocks_x, blocks_y);
    if (!r.inside) return;
    const unsigned bx = r.bx, yid = r.yid, zid = r.zid, wid = r.wid;
    if (wid >= otmp.dims[3] || yid >= otmp.dims[1] || zid >= otmp.dims[2]) return;

    // otmp is dense over in's extents: its row start is the row's first
    // linear index.
    const uint off =
        static_cast<uint>(wid * otmp.strides[3] + zid * otmp.strides[2] + yid * otmp.strides[1]);
    const uint bid = static_cast<uint>(bx + yid * rtmp.strides[1] + zid * rtmp.strides[2] +
                                       wid * rtmp.strides[3]);
    const T *row = in.pointer + wid * in.strides[3] + zid * in.strides[2] + yid * in.strides[1];
    const uint before = bid == 0 ? 0u : rtmp.pointer[bid - 1];
    const unsigned first = bx * lim * blockDim.x;
    const unsigned segmentEnd = first + lim * blockDim.x;
    const unsigned end =
        segmentEnd < otmp.dims[0] ? segmentEnd : static_cast<unsigned>(otmp.dims[0]);
    const unsigned step = kScanItems * blockDim.x;
    // kScanItems unit-stride chunks of the row at a time: the loads of the
    // elements and of their counts are independent of each other.
    for (unsigned base = first + threadIdx.x; base < end; base += step) {
        bool keep[kScanItems];
        uint count[kScanItems];
        QL_UNROLL
        for (unsigned j = 0; j < kScanItems; j++) {
            const unsigned id = base + j * blockDim.x;
            keep[j] = id < end && scanIsNonZero(row[id]);
            count[j] = keep[j] ? otmp.pointer[off + id] : 0u;
        }
        QL_UNROLL
        for (unsigned j = 0; j < kScanItems; j++) {
            const unsigned id = base + j * blockDim.x;
            if (keep[j]) out[before + count[j] - 1] = off + id;
        }
    }
}

// Fills out (a new buffer, dims (count, 1, 1, 1)) with the positions; out
// stays empty when a step fails.
template <typename T>
void whereInto(Param<uint> &out, CParam<T> in) {
    const common::ScanPlan plan = common::scanPlan(in.dims, 0);
    dim_t tdims[4];
    plan.totalsDims(tdims);
    DeviceTotals<uint> rtmp(tdims);
    DeviceTotals<uint> otmp(in.dims);

    scan_first_launcher<T, uint, ql_notzero_t, false>(otmp.param, rtmp.param, in, plan);

    // All block totals in linear order, scanned in place.
    const dim_t n = tdims[0] * tdims[1] * tdims[2] * tdims[3];
    const dim_t fdims[4] = {n, 1, 1, 1};
    const dim_t fstr[4] = {1, n, n, n};
    const Param<uint> flat(rtmp.param.pointer, fdims, fstr);
    scan_first<uint, uint, ql_add_t>(flat, flat);

    cudaStream_t stream = deviceStream(activeDeviceIndex());
    uint count = 0;
    QL_CUDA_CHECK(cudaMemcpyAsync(&count, rtmp.param.pointer + (n - 1), sizeof(uint),
                                  cudaMemcpyDeviceToHost, stream));
    QL_CUDA_CHECK(cudaStreamSynchronize(stream));

    const dim_t c = count;
    const dim_t odims[4] = {c, 1, 1, 1};
    const dim_t ostrides[4] = {1, c, c, c};
    uint *buffer = allocDeviceMemory<uint>(c);
    out = Param<uint>(buffer, odims, ostrides);
    if (count == 0) return;
    try {
        const LaunchGeometry geometry = scanGeometry(plan);
        QL_CUDA_RUN((get_out_idx<T>), geometry, buffer, otmp.param, rtmp.param, in, plan.blocks[0],
                    plan.blocks[1], plan.lim(), geometry.grid);
    } catch (...) {
        freeDeviceMemory<uint>(buffer);
        out = Param<uint>();
        throw;
    }
}

template <typename T>
Array<uint> where(CParam<T> in) {
    Param<uint> out;
    whereInto<T>(out, in);
    return arrayFromParam<uint>(out);
}

}  // namespace kernel
}  // namespace cuda

#define QL_CUDA_WHERE_INSTANCE(D)                                          \
    template cuda::Array<cuda::uint> cuda::kernel::where<cuda::TypeOf<D>>( \
        cuda::CParam<cuda::TypeOf<D>>);
