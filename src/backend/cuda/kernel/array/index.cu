// The general gather and assignment kernels and their launchers, one
// instance per element type.
#include <kernel/array/index.hpp>
#include <tables/instances.hpp>

#include <kernel/array/tile.hpp>
#include <kernel/array/trim_index.hpp>
#include <tables/type_table.hpp>

namespace cuda {
namespace kernel {

// The position along dimension d that coordinate g selects in an array of
// extent len.
__device__ __forceinline__ dim_t walkPosition(const IndexKernelParam_t &p, int d, dim_t g,
                                              dim_t len) {
    if (p.isSeq[d]) return trimIndex(p.offs[d] + g * p.steps[d], len);
    return trimIndex(static_cast<int>(p.ptr[d][g]), len);
}

template <typename T>
__global__ void indexKernel(Param<T> out, CParam<T> in, IndexKernelParam_t p, BlockGrid grid,
                            int nBBS0, int nBBS1) {
    dim_t g[4];
    if (!tileCoordinates(out.dims, grid, nBBS0, nBBS1, g)) return;
    dim_t src = 0, dst = 0;
    for (int d = 0; d < 4; d++) {
        src += walkPosition(p, d, g[d], in.dims[d]) * in.strides[d];
        dst += g[d] * out.strides[d];
    }
    out.pointer[dst] = in.pointer[src];
}

template <typename T>
__global__ void assignKernel(Param<T> out, CParam<T> in, AssignKernelParam_t p, BlockGrid grid,
                             int nBBS0, int nBBS1) {
    dim_t g[4];
    if (!tileCoordinates(in.dims, grid, nBBS0, nBBS1, g)) return;
    dim_t src = 0, dst = 0;
    for (int d = 0; d < 4; d++) {
        src += g[d] * in.strides[d];
        dst += walkPosition(p, d, g[d], out.dims[d]) * out.strides[d];
    }
    out.pointer[dst] = in.pointer[src];
}

IndexKernelParam_t indexRecord(const common::IndexWalk &walk, const IndexParams &idx) {
    IndexKernelParam_t p{};
    for (int d = 0; d < 4; d++) {
        p.offs[d] = walk.offs[d];
        p.steps[d] = walk.steps[d];
        p.isSeq[d] = walk.isSeq[d];
        p.ptr[d] = walk.isSeq[d] ? nullptr : idx[d].pointer;
    }
    return p;
}

template <typename T>
void index(Param<T> out, CParam<T> in, const common::IndexWalk &walk, const IndexParams &idx) {
    const IndexKernelParam_t p = indexRecord(walk, idx);
    const TileGeometry t = tileGeometry(out.dims);
    QL_CUDA_RUN(indexKernel<T>, t.launch, out, in, p, t.launch.grid, t.nBBS0, t.nBBS1);
}

template <typename T>
void assign(Param<T> out, CParam<T> in, const common::IndexWalk &walk, const IndexParams &idx) {
    const AssignKernelParam_t p = indexRecord(walk, idx);
    const TileGeometry t = tileGeometry(in.dims);
    QL_CUDA_RUN(assignKernel<T>, t.launch, out, in, p, t.launch.grid, t.nBBS0, t.nBBS1);
}

QL_INSTANCES(index, QL_TYPE_TABLE)
QL_INSTANCES(assign, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace cuda
