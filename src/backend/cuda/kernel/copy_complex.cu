// Converting copy kernels from the complex types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_CUDA_PAIRS_FROM_COMPLEX(cdouble, QL_INSTANTIATE_COPY)
QL_CUDA_PAIRS_FROM_COMPLEX(cfloat, QL_INSTANTIATE_COPY)
}  // namespace kernel
}  // namespace cuda
