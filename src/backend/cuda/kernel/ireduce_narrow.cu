// Instances of the CUDA minimum and maximum with index for b8, u8, s16 and u16.
#include <kernel/ireduce_kernels.hpp>

namespace cuda {
namespace kernel {

QL_CUDA_IREDUCE_INSTANTIATE(char)
QL_CUDA_IREDUCE_INSTANTIATE(uchar)
QL_CUDA_IREDUCE_INSTANTIATE(short)
QL_CUDA_IREDUCE_INSTANTIATE(ushort)

}  // namespace kernel
}  // namespace cuda
