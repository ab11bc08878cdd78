// The CUDA minimum and maximum with index: the line walker, the block-tree
// kernels along dimension 0 and along dimensions 1 to 3 with their
// launchers, the one- and two-pass drivers and the whole-array reduction.
// Included only by the per-type device sources (kernel/array/ireduce_*.cu).
//
// A slot is a (value, index) pair under the combine rule of ireduce_ops.hpp;
// a thread that reads nothing holds the empty slot, which every full slot
// beats, so the trees need no notion of which slots are full. A first pass
// counts positions itself; a second pass reduces the first pass's per-block
// slots and carries the positions it finds beside them (index buffers share
// the element offsets of their value buffers). The geometry is the
// reductions' (reduce_geometry.hpp); grid y is cut at the device limit and
// each block steps over the row groups beyond it.
#pragma once

#include <array/ireduce.hpp>
#include <kernel/array/reduce_kernels.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>

#include <array/ireduce_ops.hpp>
#include <plans/reduce_geometry.hpp>

#include <cstdint>
#include <vector>

namespace cuda {
namespace kernel {

// The candidate (v, i) and the held slot (*val, *idx): the winner stays.
template <ql_op_t op, typename T>
__device__ __forceinline__ void ireduceFold(T &val, uint &idx, const T &v, uint i) {
    if (common::ireduceBetter<op>(v, i, val, idx)) {
        val = v;
        idx = i;
    }
}

// The block-tree step of both kernels: the thread's slot (val, idx) goes to
// shared slot s, then for k = half, half / 2, ..., 1 the threads whose lane
// is below k fold in slot s + k * spacing; a block-wide barrier follows each
// step, which every thread of the block reaches.
template <ql_op_t op, unsigned half, typename T>
__device__ __forceinline__ void ireduceTree(T *sv, uint *si, unsigned s, unsigned lane,
                                            unsigned spacing, T &val, uint &idx) {
    sv[s] = val;
    si[s] = idx;
    __syncthreads();
    blockHalving<half>(lane, [&](unsigned k) {
        ireduceFold<op>(val, idx, sv[s + k * spacing], si[s + k * spacing]);
        sv[s] = val;
        si[s] = idx;
    });
}

// One thread per output element t walks its line of in in order: n elements
// stride apart. The line's extent and stride come as values: picking them out
// of the parameters by a run-time dimension would copy them to local memory.
template <typename T, ql_op_t op>
__global__ void ireduce_line_kernel(Param<T> out, Param<uint> loc, CParam<T> in, dim_t n,
                                    dim_t stride, dim_t count) {
    const dim_t t = static_cast<dim_t>(blockIdx.x) * blockDim.x + threadIdx.x;
    if (t >= count) return;
    dim_t ids[4];
    dim_t rest = t;
    for (int k = 0; k < 4; k++) {
        ids[k] = rest % out.dims[k];
        rest /= out.dims[k];
    }
    const T *line = in.pointer + ids[0] * in.strides[0] + ids[1] * in.strides[1] +
                    ids[2] * in.strides[2] + ids[3] * in.strides[3];
    T val = common::reduceInit<op, T>();
    uint idx = common::kNoIndex;
    for (dim_t p = 0; p < n; p++) ireduceFold<op>(val, idx, line[p * stride], uint(p));
    const dim_t o = ids[0] * out.strides[0] + ids[1] * out.strides[1] + ids[2] * out.strides[2] +
                    ids[3] * out.strides[3];
    out.pointer[o] = val;
    loc.pointer[ids[0] * loc.strides[0] + ids[1] * loc.strides[1] + ids[2] * loc.strides[2] +
                ids[3] * loc.strides[3]] = idx;
}

// One pass along dimension 0. Each row of a block (threads_x wide, 256 /
// threads_x rows high) takes threads_x * repeat consecutive positions of one
// input row, from bx * threads_x * repeat on, every thread each threads_x-th
// of them; the row halves its slots to one and writes it at position bx of
// its output row. With is_first false the positions come from ilptr. Blocks
// have kReduceBlockThreads threads, which the bound tells the device compiler
// (as for the reduction's first pass).
template <typename T, ql_op_t op, bool is_first, unsigned threads_x>
__global__ void QL_REDUCE_FIRST_BOUND ireduce_first_kernel(Param<T> out, uint *olptr, CParam<T> in,
                                                           const uint *ilptr, unsigned blocks_x,
                                                           unsigned blocks_y, unsigned repeat) {
    QL_CUDA_SHARED(T, s_val, [common::kReduceBlockThreads]);
    QL_CUDA_SHARED(uint, s_idx, [common::kReduceBlockThreads]);

    const unsigned tx = threadIdx.x;
    const unsigned ylimit = firstPassRowGroups(in.dims, blocks_y);
    T *sv = s_val + threadIdx.y * threads_x;
    uint *si = s_idx + threadIdx.y * threads_x;

    for (unsigned gy = blockIdx.y; gy < ylimit; gy += gridDim.y) {
        const FirstPassRow row = firstPassRow<threads_x>(in.dims, gy, blocks_x, blocks_y, repeat);

        T val = common::reduceInit<op, T>();
        uint idx = common::kNoIndex;
        if (row.inside) {
            const dim_t r = row.rowOffset(in.strides);
            const dim_t end = row.xid + static_cast<dim_t>(repeat) * threads_x;
            const dim_t lim = end < in.dims[0] ? end : in.dims[0];
            for (dim_t id = row.xid; id < lim; id += threads_x) {
                if constexpr (is_first)
                    ireduceFold<op>(val, idx, in.pointer[r + id], uint(id));
                else
                    ireduceFold<op>(val, idx, in.pointer[r + id], ilptr[r + id]);
            }
        }
        ireduceTree<op, threads_x / 2>(sv, si, tx, tx, 1, val, idx);
        if (row.inside && tx == 0) {
            const dim_t o = row.rowOffset(out.strides) + row.bx;
            out.pointer[o] = sv[0];
            olptr[o] = si[0];
        }
        // The next row group reuses the shared slots.
        __syncthreads();
    }
}

// One pass along dimension dim (1 to 3). A block is 32 columns wide and
// threads_y high; thread row ty of block b along dim takes the positions
// b * threads_y + ty + j * dim_blocks * threads_y of its column, the block
// halves its rows per column and writes one slot at index b along dim.
template <typename T, ql_op_t op, int dim, bool is_first, unsigned threads_y>
__global__ void ireduce_dim_kernel(Param<T> out, uint *olptr, CParam<T> in, const uint *ilptr,
                                   unsigned blocks_x, unsigned blocks_y, unsigned dim_blocks) {
    constexpr unsigned width = common::kReduceDimWidth;
    QL_CUDA_SHARED(T, s_val, [width * threads_y]);
    QL_CUDA_SHARED(uint, s_idx, [width * threads_y]);

    const unsigned tx = threadIdx.x;
    const unsigned ty = threadIdx.y;
    const unsigned ylimit = dimPassRowGroups<dim>(in.dims, blocks_y, dim_blocks);
    const dim_t step = static_cast<dim_t>(dim_blocks) * threads_y;
    const unsigned s = ty * width + tx;

    for (unsigned gy = blockIdx.y; gy < ylimit; gy += gridDim.y) {
        const DimPassColumn c =
            dimPassColumn<dim, threads_y>(in.dims, out.strides, gy, blocks_x, blocks_y);

        T val = common::reduceInit<op, T>();
        uint idx = common::kNoIndex;
        if (c.inside) {
            dim_t i = c.offset(in.strides);
            for (dim_t p = c.ids[dim]; p < in.dims[dim]; p += step, i += step * in.strides[dim]) {
                if constexpr (is_first)
                    ireduceFold<op>(val, idx, in.pointer[i], uint(p));
                else
                    ireduceFold<op>(val, idx, in.pointer[i], ilptr[i]);
            }
        }
        ireduceTree<op, threads_y / 2>(s_val, s_idx, s, ty, width, val, idx);
        if (ty == 0 && c.inside && c.outBlock < out.dims[dim]) {
            out.pointer[c.out] = s_val[tx];
            olptr[c.out] = s_idx[tx];
        }
        __syncthreads();
    }
}

template <typename T, ql_op_t op, bool is_first>
void ireduce_first_launcher(Param<T> out, uint *olptr, CParam<T> in, const uint *ilptr,
                            unsigned blocks_x, unsigned blocks_y, unsigned threads_x) {
    const LaunchGeometry geometry = reduceGrid(
        blocks_x * static_cast<unsigned>(in.dims[2]), blocks_y * static_cast<unsigned>(in.dims[3]),
        dim3(threads_x, common::kReduceBlockThreads / threads_x, 1));
    const unsigned repeat = common::firstDimRepeat(in.dims[0], blocks_x, threads_x);
    switch (threads_x) {
#define QL_IREDUCE_FIRST_CASE(TX)                                                                 \
    case TX:                                                                                      \
        QL_CUDA_RUN((ireduce_first_kernel<T, op, is_first, TX>), geometry, out, olptr, in, ilptr, \
                    blocks_x, blocks_y, repeat);                                                  \
        break;
        QL_IREDUCE_FIRST_CASE(32)
        QL_IREDUCE_FIRST_CASE(64)
        QL_IREDUCE_FIRST_CASE(128)
        QL_IREDUCE_FIRST_CASE(256)
#undef QL_IREDUCE_FIRST_CASE
        default:
            break;
    }
}

template <typename T, ql_op_t op, int dim, bool is_first>
void ireduce_dim_launcher(Param<T> out, uint *olptr, CParam<T> in, const uint *ilptr,
                          unsigned threads_y, const unsigned *blocks_dim) {
    const LaunchGeometry geometry =
        reduceGrid(blocks_dim[0] * blocks_dim[2], blocks_dim[1] * blocks_dim[3],
                   dim3(common::kReduceDimWidth, threads_y, 1));
    switch (threads_y) {
#define QL_IREDUCE_DIM_CASE(TY)                                                               \
    case TY:                                                                                  \
        QL_CUDA_RUN((ireduce_dim_kernel<T, op, dim, is_first, TY>), geometry, out, olptr, in, \
                    ilptr, blocks_dim[0], blocks_dim[1], blocks_dim[dim]);                    \
        break;
        QL_IREDUCE_DIM_CASE(1)
        QL_IREDUCE_DIM_CASE(2)
        QL_IREDUCE_DIM_CASE(4)
        QL_IREDUCE_DIM_CASE(8)
#undef QL_IREDUCE_DIM_CASE
        default:
            break;
    }
}

// The temporaries go back to the memory manager on every exit, right after
// the last launch that uses them (the stream orders later users after it).
template <typename T>
using IndexPartials = common::IndexPartials<Partials, T>;

template <typename T, ql_op_t op>
void ireduce_first(Param<T> out, uint *loc, CParam<T> in) {
    const common::FirstDimGeometry g = common::firstDimGeometry(in.dims);
    if (g.blocks_x == 1) {
        ireduce_first_launcher<T, op, true>(out, loc, in, nullptr, 1, g.blocks_y, g.threads_x);
        return;
    }
    IndexPartials<T> tmp(out.dims, 0, g.blocks_x);
    ireduce_first_launcher<T, op, true>(tmp.val.param(), tmp.idx.param().pointer, in, nullptr,
                                        g.blocks_x, g.blocks_y, g.threads_x);
    ireduce_first_launcher<T, op, false>(out, loc, CParam<T>(tmp.val.param()),
                                         tmp.idx.param().pointer, 1, g.blocks_y, g.threads_x);
}

template <typename T, ql_op_t op, int dim>
void ireduce_dim(Param<T> out, uint *loc, CParam<T> in) {
    common::OtherDimGeometry g = common::otherDimGeometry(in.dims, dim);
    if (g.blocks[dim] == 1) {
        ireduce_dim_launcher<T, op, dim, true>(out, loc, in, nullptr, g.threads_y, g.blocks);
        return;
    }
    IndexPartials<T> tmp(out.dims, dim, g.blocks[dim]);
    ireduce_dim_launcher<T, op, dim, true>(tmp.val.param(), tmp.idx.param().pointer, in, nullptr,
                                           g.threads_y, g.blocks);
    g.blocks[dim] = 1;
    ireduce_dim_launcher<T, op, dim, false>(out, loc, CParam<T>(tmp.val.param()),
                                            tmp.idx.param().pointer, g.threads_y, g.blocks);
}

template <typename T, ql_op_t op>
void ireduce_lines(Param<T> out, Param<uint> loc, CParam<T> in, int dim) {
    constexpr unsigned threads = 256;
    const dim_t count = common::elementCount(out.dims);
    const LaunchGeometry geometry = blocksOver(dim3(threads, 1, 1), divUp(count, threads));
    QL_CUDA_RUN((ireduce_line_kernel<T, op>), geometry, out, loc, in, in.dims[dim], in.strides[dim],
                count);
}

// loc has out's layout (both are fresh packed arrays of one shape), so the
// passes address it with out's offsets.
template <typename T, ql_op_t op>
void ireduce(Param<T> out, Param<uint> loc, CParam<T> in, int dim) {
    switch (dim) {
        case 0:
            return ireduce_first<T, op>(out, loc.pointer, in);
        case 1:
            return ireduce_dim<T, op, 1>(out, loc.pointer, in);
        case 2:
            return ireduce_dim<T, op, 2>(out, loc.pointer, in);
        case 3:
            return ireduce_dim<T, op, 3>(out, loc.pointer, in);
        default:
            return;
    }
}

// Small contiguous inputs are finished on the host after one copy; the rest
// after one pass along dimension 0 (a contiguous input as one row) into one
// slot per block and row.
template <typename T, ql_op_t op>
common::IndexSlot<T> ireduce_all(CParam<T> in) {
    const std::int64_t n = common::elementCount(in.dims);
    const common::WholeArrayPlan plan = common::wholeArrayPlan(in.dims, in.strides);
    if (plan.onHost) {
        std::vector<T> host(static_cast<size_t>(n));
        copyToHost(host.data(), in.pointer, n);
        return common::hostIReduce<op, T>(host.data(), n);
    }
    const CParam<T> src(in.pointer, plan.dims, plan.strides);
    const common::FirstDimGeometry g = common::firstDimGeometry(src.dims);
    std::vector<T> vals;
    std::vector<uint> idx;
    {
        IndexPartials<T> tmp(src.dims, 0, g.blocks_x);
        ireduce_first_launcher<T, op, true>(tmp.val.param(), tmp.idx.param().pointer, src, nullptr,
                                            g.blocks_x, g.blocks_y, g.threads_x);
        const std::int64_t m = tmp.val.elements();
        vals.resize(static_cast<size_t>(m));
        idx.resize(static_cast<size_t>(m));
        copyToHost(vals.data(), tmp.val.param().pointer, m);
        copyToHost(idx.data(), tmp.idx.param().pointer, m);
    }
    return common::hostIReducePartials<op, T>(
        vals.data(), idx.data(), static_cast<std::int64_t>(vals.size()), g.blocks_x, src.dims[0]);
}

}  // namespace kernel
}  // namespace cuda

// The instances of one element type code, both operators.
#define QL_CUDA_IREDUCE_INSTANTIATE_OP(D, OP) \
    QL_INSTANCE(ireduce_lines, TypeOf<D>, OP) \
    QL_INSTANCE(ireduce, TypeOf<D>, OP)       \
    QL_INSTANCE(ireduce_all, TypeOf<D>, OP)
#define QL_CUDA_IREDUCE_INSTANTIATE(D) \
    QL_CUDA_IREDUCE_INSTANTIATE_OP(D, ql_min_t) QL_CUDA_IREDUCE_INSTANTIATE_OP(D, ql_max_t)
