// The CUDA reduction kernels, their launchers, the one- and two-pass drivers
// and the whole-array reduction. Included only by the per-operator device
// sources (kernel/array/reduce_*.cu), which instantiate it for their type pairs,
// and by the index reductions (kernel/array/ireduce_kernels.hpp), which share its
// grid, temporaries and host copy.
//
// Geometry (reduce_geometry.hpp): a dimension-0 block is threads_x wide (32
// to 256, a template argument so the halving tree unrolls) and 256 /
// threads_x rows high; an other-dimension block is 32 wide and threads_y (1
// to 8) high. Grid x carries the blocks along dimension 0 times the extent
// of dimension 2; grid y carries the row blocks times dimension 3 and is cut
// at the device limit of 65535, each block then stepping over the rest.
#pragma once

#include <array/reduce.hpp>

#include <kernel/block_tree.hpp>

#include <device_manager.hpp>
#include <err_cuda.hpp>
#include <kernel/launch.hpp>
#include <kernel/unroll.hpp>
#include <memory.hpp>

#include <plans/reduce_geometry.hpp>
#include <array/reduce_ops.hpp>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace cuda {
namespace kernel {

// Values a warp shuffle can move whole: the shuffle tail of the halving tree
// serves these; the others halve through shared memory to the end.
template <typename T>
constexpr bool shufflable() {
    return std::is_same<T, char>::value || std::is_same<T, uchar>::value ||
           std::is_same<T, int>::value || std::is_same<T, uint>::value ||
           std::is_same<T, float>::value || std::is_same<T, double>::value ||
           std::is_same<T, intl>::value || std::is_same<T, uintl>::value;
}

template <typename T>
__device__ __forceinline__ T shuffleDown(T v, unsigned delta) {
    if constexpr (sizeof(T) == 1) {
        return static_cast<T>(__shfl_down_sync(0xffffffffu, static_cast<int>(v), delta));
    } else {
        return __shfl_down_sync(0xffffffffu, v, delta);
    }
}

// The last five halving steps (16, 8, 4, 2, 1) of one row's slice s, run by
// the row's first warp (tx < 32, a whole warp since rows are at least 32
// wide); the result is valid in lane 0. The same slots combine in the same
// order in either form.
template <typename To, ql_op_t op>
struct WarpReduce {
    __device__ __forceinline__ To operator()(To *s, unsigned tx) const {
        using Op = common::ReduceOp<op, To, To>;
        To v = s[tx];
        if constexpr (shufflable<To>()) {
            QL_UNROLL
            for (unsigned k = 16; k > 0; k /= 2) v = Op::binOp(v, shuffleDown(v, k));
        } else {
            QL_UNROLL
            for (unsigned k = 16; k > 0; k /= 2) {
                if (tx < k) s[tx] = Op::binOp(s[tx], s[tx + k]);
                __syncwarp();
            }
            v = s[0];
        }
        return v;
    }
};

// The combine of two partial results in the block tree (kernel/block_tree.hpp).
template <ql_op_t op, typename To>
struct TreeCombine {
    __device__ __forceinline__ To operator()(const To &a, const To &b) const {
        return common::ReduceOp<op, To, To>::binOp(a, b);
    }
};

// Where one thread row of a dimension-0 block works in row group gy: block
// bx along dimension 0 and zid along dimension 2 come from grid x, wid along
// dimension 3 and the row block from gy; xid is the thread's first position
// along dimension 0, yid its row; inside says whether that row exists.
struct FirstPassRow {
    unsigned bx, zid, wid;
    dim_t xid, yid;
    bool inside;

    // The start of the row in a buffer of the given strides.
    template <typename Strides>
    __device__ __forceinline__ dim_t rowOffset(const Strides &strides) const {
        return wid * strides[3] + zid * strides[2] + yid * strides[1];
    }
};

template <unsigned threads_x, typename Dims>
__device__ __forceinline__ FirstPassRow firstPassRow(const Dims &dims, unsigned gy,
                                                     unsigned blocks_x, unsigned blocks_y,
                                                     unsigned repeat) {
    constexpr unsigned threads_y = common::kReduceBlockThreads / threads_x;
    FirstPassRow r;
    r.zid = blockIdx.x / blocks_x;
    r.bx = blockIdx.x - r.zid * blocks_x;
    r.wid = gy / blocks_y;
    const unsigned by = gy - r.wid * blocks_y;
    r.xid = static_cast<dim_t>(r.bx) * threads_x * repeat + threadIdx.x;
    r.yid = static_cast<dim_t>(by) * threads_y + threadIdx.y;
    r.inside = r.yid < dims[1] && r.zid < dims[2] && r.wid < dims[3];
    return r;
}

// The row groups grid y carries for a dimension-0 pass over dims.
template <typename Dims>
__device__ __forceinline__ unsigned firstPassRowGroups(const Dims &dims, unsigned blocks_y) {
    return blocks_y * static_cast<unsigned>(dims[3]);
}

// Where one thread of a block of a pass along dim (1 to 3) works in row group
// gy: ids are its positions in the four dimensions (along dim the first one
// it folds, b * threads_y + ty for block b along dim), outBlock is b, out the
// offset of the value the block writes (index b along dim, out's strides),
// inside whether the thread's column exists in the input.
struct DimPassColumn {
    dim_t ids[4];
    dim_t outBlock, out;
    bool inside;

    // The offset of the thread's first element in a buffer of the given
    // strides (unit stride along dimension 0).
    template <typename Strides>
    __device__ __forceinline__ dim_t offset(const Strides &strides) const {
        return ids[3] * strides[3] + ids[2] * strides[2] + ids[1] * strides[1] + ids[0];
    }
};

template <int dim, unsigned threads_y, typename InDims, typename OutStrides>
__device__ __forceinline__ DimPassColumn dimPassColumn(const InDims &inDims,
                                                       const OutStrides &outStrides, unsigned gy,
                                                       unsigned blocks_x, unsigned blocks_y) {
    const unsigned zid = blockIdx.x / blocks_x;
    const unsigned bx = blockIdx.x - zid * blocks_x;
    const unsigned wid = gy / blocks_y;
    const unsigned by = gy - wid * blocks_y;
    DimPassColumn c{
        {static_cast<dim_t>(bx) * common::kReduceDimWidth + threadIdx.x, by, zid, wid}, 0, 0, true};
    c.outBlock = c.ids[dim];
    c.out = c.offset(outStrides);
    c.ids[dim] = c.ids[dim] * threads_y + threadIdx.y;
    QL_UNROLL
    for (int k = 0; k < 4; k++)
        if (k != dim) c.inside = c.inside && c.ids[k] < inDims[k];
    return c;
}

// The row groups grid y carries for a pass along dim: along dimension 3 the
// blocks of that pass, else the extent of dimension 3.
template <int dim, typename Dims>
__device__ __forceinline__ unsigned dimPassRowGroups(const Dims &dims, unsigned blocks_y,
                                                     unsigned dim_blocks) {
    return blocks_y * (dim == 3 ? dim_blocks : static_cast<unsigned>(dims[3]));
}

// One pass along dimension 0: each row of a block folds threads_x * repeat
// consecutive elements of one input row, from element bx * threads_x *
// repeat on, and writes one value at position bx of its output row. Every
// block has kReduceBlockThreads threads, which the bound tells the device
// compiler (it may then use more registers than a 1024-thread block allows).
// The stand-in gets no bound: it records bounds in a patch area that the
// host linker cannot keep for a template instance that several sources
// share.
#if defined(__CUDACC__)
#define QL_REDUCE_FIRST_BOUND __launch_bounds__(common::kReduceBlockThreads)
#else
#define QL_REDUCE_FIRST_BOUND
#endif
template <typename Ti, typename To, ql_op_t op, unsigned threads_x>
__global__ void QL_REDUCE_FIRST_BOUND reduce_first_kernel(Param<To> out, CParam<Ti> in,
                                                          unsigned blocks_x, unsigned blocks_y,
                                                          unsigned repeat, bool change_nan,
                                                          To nanval) {
    using Op = common::ReduceOp<op, Ti, To>;
    QL_CUDA_SHARED(To, s_val, [common::kReduceBlockThreads]);

    const unsigned tx = threadIdx.x;
    const unsigned ylimit = firstPassRowGroups(in.dims, blocks_y);
    To *s = s_val + threadIdx.y * threads_x;

    for (unsigned gy = blockIdx.y; gy < ylimit; gy += gridDim.y) {
        const FirstPassRow r = firstPassRow<threads_x>(in.dims, gy, blocks_x, blocks_y, repeat);

        To acc = Op::init();
        if (r.inside) {
            // An offset, not a pointer: an input without elements may have no
            // buffer at all, and null plus an offset is no address.
            const dim_t row = r.rowOffset(in.strides);
            const dim_t end = r.xid + static_cast<dim_t>(repeat) * threads_x;
            const dim_t lim = end < in.dims[0] ? end : in.dims[0];
            for (dim_t id = r.xid; id < lim; id += threads_x)
                acc = Op::binOp(Op::load(in.pointer[row + id], change_nan, nanval), acc);
        }
        blockTree<threads_x / 2, 32>(s, tx, tx, 1, acc, TreeCombine<op, To>());
        if (tx < 32) {
            const To v = WarpReduce<To, op>()(s, tx);
            if (r.inside && tx == 0) out.pointer[r.rowOffset(out.strides) + r.bx] = v;
        }
        // The next row group reuses the shared slots.
        __syncthreads();
    }
}

// One pass along dimension dim (1 to 3): thread row ty of block b folds the
// positions b * threads_y + ty + j * dim_blocks * threads_y of its column,
// and the block writes one value at index b along dim of the output.
template <typename Ti, typename To, ql_op_t op, int dim, unsigned threads_y>
__global__ void reduce_dim_kernel(Param<To> out, CParam<Ti> in, unsigned blocks_x,
                                  unsigned blocks_y, unsigned dim_blocks, bool change_nan,
                                  To nanval) {
    using Op = common::ReduceOp<op, Ti, To>;
    constexpr unsigned width = common::kReduceDimWidth;
    QL_CUDA_SHARED(To, s_val, [width * threads_y]);

    const unsigned tx = threadIdx.x;
    const unsigned ty = threadIdx.y;
    const unsigned ylimit = dimPassRowGroups<dim>(in.dims, blocks_y, dim_blocks);
    const dim_t step = static_cast<dim_t>(dim_blocks) * threads_y;

    for (unsigned gy = blockIdx.y; gy < ylimit; gy += gridDim.y) {
        const DimPassColumn c =
            dimPassColumn<dim, threads_y>(in.dims, out.strides, gy, blocks_x, blocks_y);

        To acc = Op::init();
        if (c.inside) {
            dim_t i = c.offset(in.strides);
            for (dim_t p = c.ids[dim]; p < in.dims[dim]; p += step, i += step * in.strides[dim])
                acc = Op::binOp(Op::load(in.pointer[i], change_nan, nanval), acc);
        }
        blockTree<threads_y / 2>(s_val, ty * width + tx, ty, width, acc, TreeCombine<op, To>());
        if (ty == 0 && c.inside && c.outBlock < out.dims[dim]) out.pointer[c.out] = s_val[tx];
        __syncthreads();
    }
}

// Rows of at most kReduceShortRow elements along dimension 0: the general
// pass gives each row a 32-wide thread row, so that for such rows most of a
// warp reads nothing and a warp's loads cover a fraction of a cache line.
// Here each row gets threads_x (1, 4 or 16) consecutive lanes of one warp,
// each lane reading at most one element, and a block of kReduceBlockThreads
// threads covers kReduceBlockThreads / threads_x rows, counted over
// dimensions 1 to 3 together, so a warp reads the rows it covers as one run
// when they are contiguous. The lanes combine in the halving order of the
// general pass (which pads a row with start values, combining them as
// identities), so the results are the same bit for bit.
constexpr dim_t kReduceShortRow = 16;

template <typename Ti, typename To, ql_op_t op, unsigned threads_x>
__global__ void QL_REDUCE_FIRST_BOUND reduce_short_kernel(Param<To> out, CParam<Ti> in,
                                                          unsigned rows, bool change_nan,
                                                          To nanval) {
    using Op = common::ReduceOp<op, Ti, To>;
    using Tree = common::ReduceOp<op, To, To>;
    constexpr unsigned threads_y = common::kReduceBlockThreads / threads_x;

    const unsigned tx = threadIdx.x;
    const unsigned row = blockIdx.x * threads_y + threadIdx.y;
    const bool inside = row < rows;
    const unsigned d1 = static_cast<unsigned>(in.dims[1]);
    const unsigned d2 = static_cast<unsigned>(in.dims[2]);
    unsigned y = 0, z = 0, w = 0;
    if (inside) {
        const unsigned zw = row / d1;
        y = row - zw * d1;
        w = zw / d2;
        z = zw - w * d2;
    }

    To acc = Op::init();
    if (inside && tx < in.dims[0]) {
        const dim_t i = w * in.strides[3] + z * in.strides[2] + y * in.strides[1] + tx;
        acc = Op::binOp(Op::load(in.pointer[i], change_nan, nanval), acc);
    }
    if constexpr (threads_x > 1) {
        // The lanes of a row lie in one warp (threads_x divides 32), and
        // lane 0 of a row reads only lanes of its own row.
        if constexpr (shufflable<To>()) {
            QL_UNROLL
            for (unsigned k = threads_x / 2; k > 0; k /= 2)
                acc = Tree::binOp(acc, shuffleDown(acc, k));
        } else {
            // Declared here, so that the shuffling instances hold no shared
            // array (on the stand-in, each is thread-local storage).
            QL_CUDA_SHARED(To, s_val, [common::kReduceBlockThreads]);
            To *s = s_val + threadIdx.y * threads_x;
            s[tx] = acc;
            __syncwarp();
            QL_UNROLL
            for (unsigned k = threads_x / 2; k > 0; k /= 2) {
                if (tx < k) s[tx] = Tree::binOp(s[tx], s[tx + k]);
                __syncwarp();
            }
            acc = s[0];
        }
    }
    if (inside && tx == 0)
        out.pointer[w * out.strides[3] + z * out.strides[2] + y * out.strides[1]] = acc;
}

// The short-row pass of in into out (one value per row); in.dims[0] is at
// most kReduceShortRow and in holds fewer than 2^31 elements.
template <typename Ti, typename To, ql_op_t op>
void reduce_short_launcher(Param<To> out, CParam<Ti> in, bool change_nan, double nanval) {
    const dim_t rows = in.dims[1] * in.dims[2] * in.dims[3];
    const unsigned threads_x = in.dims[0] <= 1 ? 1u : in.dims[0] <= 4 ? 4u : 16u;
    const unsigned threads_y = common::kReduceBlockThreads / threads_x;
    const LaunchGeometry geometry =
        exactGrid(dim3(common::reduceDivup(rows, threads_y), 1, 1), dim3(threads_x, threads_y, 1));
    const To nv = common::scalar<To>(nanval);
    switch (threads_x) {
#define QL_REDUCE_SHORT_CASE(TX)                                              \
    case TX:                                                                  \
        QL_CUDA_RUN((reduce_short_kernel<Ti, To, op, TX>), geometry, out, in, \
                    static_cast<unsigned>(rows), change_nan, nv);             \
        break;
        QL_REDUCE_SHORT_CASE(1)
        QL_REDUCE_SHORT_CASE(4)
        QL_REDUCE_SHORT_CASE(16)
#undef QL_REDUCE_SHORT_CASE
        default:
            break;
    }
}

// The kernels step over row groups beyond the grid's y limit themselves.
inline LaunchGeometry reduceGrid(unsigned x, unsigned y, dim3 threads) {
    return exactGrid(dim3(x, std::min(y, kMaxGridYZ), 1), threads);
}

template <typename Ti, typename To, ql_op_t op>
void reduce_first_launcher(Param<To> out, CParam<Ti> in, unsigned blocks_x, unsigned blocks_y,
                           unsigned threads_x, bool change_nan, double nanval) {
    const LaunchGeometry geometry = reduceGrid(
        blocks_x * static_cast<unsigned>(in.dims[2]), blocks_y * static_cast<unsigned>(in.dims[3]),
        dim3(threads_x, common::kReduceBlockThreads / threads_x, 1));
    const unsigned repeat = common::firstDimRepeat(in.dims[0], blocks_x, threads_x);
    const To nv = common::scalar<To>(nanval);
    switch (threads_x) {
#define QL_REDUCE_FIRST_CASE(TX)                                                                  \
    case TX:                                                                                      \
        QL_CUDA_RUN((reduce_first_kernel<Ti, To, op, TX>), geometry, out, in, blocks_x, blocks_y, \
                    repeat, change_nan, nv);                                                      \
        break;
        QL_REDUCE_FIRST_CASE(32)
        QL_REDUCE_FIRST_CASE(64)
        QL_REDUCE_FIRST_CASE(128)
        QL_REDUCE_FIRST_CASE(256)
#undef QL_REDUCE_FIRST_CASE
        default:
            break;
    }
}

template <typename Ti, typename To, ql_op_t op, int dim>
void reduce_dim_launcher(Param<To> out, CParam<Ti> in, unsigned threads_y,
                         const unsigned *blocks_dim, bool change_nan, double nanval) {
    const LaunchGeometry geometry =
        reduceGrid(blocks_dim[0] * blocks_dim[2], blocks_dim[1] * blocks_dim[3],
                   dim3(common::kReduceDimWidth, threads_y, 1));
    const To nv = common::scalar<To>(nanval);
    switch (threads_y) {
#define QL_REDUCE_DIM_CASE(TY)                                                                  \
    case TY:                                                                                    \
        QL_CUDA_RUN((reduce_dim_kernel<Ti, To, op, dim, TY>), geometry, out, in, blocks_dim[0], \
                    blocks_dim[1], blocks_dim[dim], change_nan, nv);                            \
        break;
        QL_REDUCE_DIM_CASE(1)
        QL_REDUCE_DIM_CASE(2)
        QL_REDUCE_DIM_CASE(4)
        QL_REDUCE_DIM_CASE(8)
#undef QL_REDUCE_DIM_CASE
        default:
            break;
    }
}

// The partial results of a first pass: a compact device buffer of out's
// extents with `blocks` along dim, owned here alone and given back to the
// memory manager on every exit (the stream orders later users after the
// passes that use it).
template <typename To>
class Partials {
    Param<To> param_;

  public:
    Partials(const dim_t *outDims, int dim, unsigned blocks) {
        common::partialsLayout(outDims, dim, blocks, param_.dims, param_.strides);
        param_.pointer = allocDeviceMemory<To>(common::elementCount(param_.dims));
    }
    ~Partials() { freeDeviceMemory<To>(param_.pointer); }
    Partials(const Partials &) = delete;
    Partials &operator=(const Partials &) = delete;

    const Param<To> &param() const { return param_; }
    dim_t elements() const { return common::elementCount(param_.dims); }
};

template <typename Ti, typename To, ql_op_t op>
void reduce_first(Param<To> out, CParam<Ti> in, bool change_nan, double nanval) {
    if (in.dims[0] <= kReduceShortRow) {
        reduce_short_launcher<Ti, To, op>(out, in, change_nan, nanval);
        return;
    }
    const common::FirstDimGeometry g = common::firstDimGeometry(in.dims);
    if (g.blocks_x == 1) {
        reduce_first_launcher<Ti, To, op>(out, in, 1, g.blocks_y, g.threads_x, change_nan, nanval);
        return;
    }
    Partials<To> tmp(out.dims, 0, g.blocks_x);
    reduce_first_launcher<Ti, To, op>(tmp.param(), in, g.blocks_x, g.blocks_y, g.threads_x,
                                      change_nan, nanval);
    // The partials combine without a NaN substitute: only input elements
    // that are NaN are replaced, never a sum formed of them.
    reduce_first_launcher<To, To, common::partialsOp<op>()>(out, CParam<To>(tmp.param()), 1,
                                                            g.blocks_y, g.threads_x, false, 0);
}

template <typename Ti, typename To, ql_op_t op, int dim>
void reduce_dim(Param<To> out, CParam<Ti> in, bool change_nan, double nanval) {
    common::OtherDimGeometry g = common::otherDimGeometry(in.dims, dim);
    if (g.blocks[dim] == 1) {
        reduce_dim_launcher<Ti, To, op, dim>(out, in, g.threads_y, g.blocks, change_nan, nanval);
        return;
    }
    Partials<To> tmp(out.dims, dim, g.blocks[dim]);
    reduce_dim_launcher<Ti, To, op, dim>(tmp.param(), in, g.threads_y, g.blocks, change_nan,
                                         nanval);
    g.blocks[dim] = 1;
    reduce_dim_launcher<To, To, common::partialsOp<op>(), dim>(out, CParam<To>(tmp.param()),
                                                               g.threads_y, g.blocks, false, 0);
}

template <typename Ti, typename To, ql_op_t op>
void reduce(Param<To> out, CParam<Ti> in, int dim, bool change_nan, double nanval) {
    switch (dim) {
        case 0:
            return reduce_first<Ti, To, op>(out, in, change_nan, nanval);
        case 1:
            return reduce_dim<Ti, To, op, 1>(out, in, change_nan, nanval);
        case 2:
            return reduce_dim<Ti, To, op, 2>(out, in, change_nan, nanval);
        case 3:
            return reduce_dim<Ti, To, op, 3>(out, in, change_nan, nanval);
        default:
            return;
    }
}

template <typename T>
void copyToHost(T *dst, const T *src, std::int64_t count) {
    cudaStream_t stream = deviceStream(activeDeviceIndex());
    QL_CUDA_CHECK(cudaMemcpyAsync(dst, src, count * sizeof(T), cudaMemcpyDeviceToHost, stream));
    QL_CUDA_CHECK(cudaStreamSynchronize(deviceStream(activeDeviceIndex())));
}

template <typename Ti, typename To, ql_op_t op>
To reduce_all(CParam<Ti> in, bool change_nan, double nanval) {
    const std::int64_t n = common::elementCount(in.dims);
    if (n == 0) return common::ReduceOp<op, Ti, To>::init();
    const common::WholeArrayPlan plan = common::wholeArrayPlan(in.dims, in.strides);
    if (plan.onHost) {
        std::vector<Ti> host(static_cast<size_t>(n));
        copyToHost(host.data(), in.pointer, n);
        return common::hostReduce<op, Ti, To>(host.data(), n, change_nan, nanval);
    }
    const CParam<Ti> src(in.pointer, plan.dims, plan.strides);
    const common::FirstDimGeometry g = common::firstDimGeometry(src.dims);
    std::vector<To> host;
    {
        Partials<To> tmp(src.dims, 0, g.blocks_x);
        if (src.dims[0] <= kReduceShortRow)
            reduce_short_launcher<Ti, To, op>(tmp.param(), src, change_nan, nanval);
        else
            reduce_first_launcher<Ti, To, op>(tmp.param(), src, g.blocks_x, g.blocks_y, g.threads_x,
                                              change_nan, nanval);
        host.resize(static_cast<size_t>(tmp.elements()));
        copyToHost(host.data(), tmp.param().pointer, tmp.elements());
    }
    return common::hostCombinePartials<op, To>(host.data(), static_cast<std::int64_t>(host.size()));
}

}  // namespace kernel
}  // namespace cuda
