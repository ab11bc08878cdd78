// Instances of the CUDA minimum and maximum with index for c32 and c64.
#include <kernel/ireduce_kernels.hpp>

namespace cuda {
namespace kernel {

QL_CUDA_IREDUCE_INSTANTIATE(cfloat)
QL_CUDA_IREDUCE_INSTANTIATE(cdouble)

}  // namespace kernel
}  // namespace cuda
