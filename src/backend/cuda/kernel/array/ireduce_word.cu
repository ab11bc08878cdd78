// Instances of the CUDA minimum and maximum with index for s32, u32 and f32.
#include <kernel/array/ireduce_kernels.hpp>

namespace cuda {
namespace kernel {

QL_CUDA_IREDUCE_INSTANTIATE(s32)
QL_CUDA_IREDUCE_INSTANTIATE(u32)
QL_CUDA_IREDUCE_INSTANTIATE(f32)

}  // namespace kernel
}  // namespace cuda
