// The launchers of the general gather and assignment kernels (declared in
// index.hpp).
#include <kernel/array/index.hpp>
#include <tables/instances.hpp>

#include <tables/type_table.hpp>

namespace opencl {
namespace kernel {

IndexKernelParam_t indexRecord(const common::IndexWalk &walk, const IndexParams &idx,
                               IndexBuffers &buffers) {
    IndexKernelParam_t p{};
    buffers.fill(nullptr);
    for (int d = 0; d < 4; d++) {
        p.offs[d] = walk.offs[d];
        p.steps[d] = walk.steps[d];
        p.isSeq[d] = walk.isSeq[d] ? 1 : 0;
        if (walk.isSeq[d]) continue;
        p.idxOffs[d] = idx[d].info.offset;
        buffers[d] = idx[d].data ? (*idx[d].data)() : nullptr;
    }
    return p;
}

// out(g) = in(positions of g) over every element of out.
template <typename T>
void index(Param out, const Param in, const common::IndexWalk &walk, const IndexParams &idx) {
    IndexBuffers buffers;
    const IndexKernelParam_t p = indexRecord(walk, idx, buffers);
    const TileRange t = tileRange(out.info);
    launch(indexProgramKernel("indexKernel", BuildOptions().type<T>()), t.global,
           cl::NDRange(kTileX, kTileY), out, in, p, buffers[0], buffers[1], buffers[2], buffers[3],
           t.nBBS0, t.nBBS1);
}

// out(positions of g) = in(g) over every element of in.
template <typename T>
void assign(Param out, const Param in, const common::IndexWalk &walk, const IndexParams &idx) {
    IndexBuffers buffers;
    const AssignKernelParam_t p = indexRecord(walk, idx, buffers);
    const TileRange t = tileRange(in.info);
    launch(indexProgramKernel("assignKernel", BuildOptions().type<T>()), t.global,
           cl::NDRange(kTileX, kTileY), out, in, p, buffers[0], buffers[1], buffers[2], buffers[3],
           t.nBBS0, t.nBBS1);
}

QL_INSTANCES(index, QL_TYPE_TABLE)
QL_INSTANCES(assign, QL_TYPE_TABLE)

}  // namespace kernel
}  // namespace opencl
