// The CUDA minimum and maximum with index along one dimension: one thread per
// output element walks its line in order and keeps the winning slot under
// the shared combine rule of ireduce_ops.hpp.
#include <kernel/ireduce.hpp>

#include <kernel/launch.hpp>
#include <kernel/reduce.hpp>

#include <ireduce_ops.hpp>

namespace cuda {
namespace kernel {

constexpr unsigned kIReduceThreads = 256;

template <typename T, ql_op_t op>
__global__ void ireduceLineKernel(Param<T> out, Param<uint> loc, CParam<T> in, dim_t n,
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
    common::IndexSlot<T> slot{common::reduceInit<op, T>(), common::kNoIndex};
    for (dim_t p = 0; p < n; p++)
        common::ireduceCombine<op>(slot, line[p * stride], static_cast<unsigned>(p));
    if (slot.idx == common::kNoIndex) slot.idx = 0;
    const dim_t o = ids[0] * out.strides[0] + ids[1] * out.strides[1] + ids[2] * out.strides[2] +
                    ids[3] * out.strides[3];
    out.pointer[o] = slot.val;
    loc.pointer[ids[0] * loc.strides[0] + ids[1] * loc.strides[1] + ids[2] * loc.strides[2] +
                ids[3] * loc.strides[3]] = slot.idx;
}

template <typename T, ql_op_t op>
void ireduce(Param<T> out, Param<uint> loc, CParam<T> in, int dim) {
    if (dim < 0 || dim > 3) return;
    const dim_t count = out.dims[0] * out.dims[1] * out.dims[2] * out.dims[3];
    const LaunchGeometry geometry =
        blocksOver(dim3(kIReduceThreads, 1, 1), divUp(count, kIReduceThreads));
    // The line's extent and stride come as values: picking them out of the
    // parameters by the run-time dim would copy them to local memory.
    QL_CUDA_RUN((ireduceLineKernel<T, op>), geometry, out, loc, in, in.dims[dim],
                in.strides[dim], count);
}

#define INSTANTIATE(T)                                                             \
    template void ireduce<T, ql_min_t>(Param<T>, Param<uint>, CParam<T>, int); \
    template void ireduce<T, ql_max_t>(Param<T>, Param<uint>, CParam<T>, int);
QL_IREDUCE_TYPES(INSTANTIATE)
#undef INSTANTIATE

}  // namespace kernel
}  // namespace cuda
