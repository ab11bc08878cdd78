// Instances of the CUDA minimum and maximum with index for c32 and c64.
#include <kernel/array/ireduce_kernels.hpp>

namespace cuda {
namespace kernel {

QL_CUDA_IREDUCE_INSTANTIATE(c32)
QL_CUDA_IREDUCE_INSTANTIATE(c64)

}  // namespace kernel
}  // namespace cuda
