// Instances of the CUDA minimum and maximum with index for b8, u8, s16 and u16.
#include <kernel/array/ireduce_kernels.hpp>

namespace cuda {
namespace kernel {

QL_CUDA_IREDUCE_INSTANTIATE(b8)
QL_CUDA_IREDUCE_INSTANTIATE(u8)
QL_CUDA_IREDUCE_INSTANTIATE(s16)
QL_CUDA_IREDUCE_INSTANTIATE(u16)

}  // namespace kernel
}  // namespace cuda
