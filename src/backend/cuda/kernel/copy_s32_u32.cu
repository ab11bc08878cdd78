// Converting copy kernels from the 32-bit integer types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_INSTANTIATE_COPIES_FROM_REAL(int)
QL_INSTANTIATE_COPIES_FROM_REAL(uint)
}  // namespace kernel
}  // namespace cuda
