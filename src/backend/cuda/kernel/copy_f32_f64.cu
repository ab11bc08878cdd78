// Converting copy kernels from the floating types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_INSTANTIATE_COPIES_FROM_REAL(float)
QL_INSTANTIATE_COPIES_FROM_REAL(double)
}  // namespace kernel
}  // namespace cuda
