// Instances of the CUDA minimum and maximum with index for f64, s64 and u64.
#include <kernel/ireduce_kernels.hpp>

namespace cuda {
namespace kernel {

QL_CUDA_IREDUCE_INSTANTIATE(double)
QL_CUDA_IREDUCE_INSTANTIATE(intl)
QL_CUDA_IREDUCE_INSTANTIATE(uintl)

}  // namespace kernel
}  // namespace cuda
