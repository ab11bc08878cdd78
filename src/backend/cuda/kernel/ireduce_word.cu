// Instances of the CUDA minimum and maximum with index for s32, u32 and f32.
#include <kernel/ireduce_kernels.hpp>

namespace cuda {
namespace kernel {

QL_CUDA_IREDUCE_INSTANTIATE(int)
QL_CUDA_IREDUCE_INSTANTIATE(uint)
QL_CUDA_IREDUCE_INSTANTIATE(float)

}  // namespace kernel
}  // namespace cuda
