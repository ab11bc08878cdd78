// Instances of the CUDA minimum and maximum with index for f64, s64 and u64.
#include <kernel/array/ireduce_kernels.hpp>

namespace cuda {
namespace kernel {

QL_CUDA_IREDUCE_INSTANTIATE(f64)
QL_CUDA_IREDUCE_INSTANTIATE(s64)
QL_CUDA_IREDUCE_INSTANTIATE(u64)

}  // namespace kernel
}  // namespace cuda
