// Converting copy kernels from the 32-bit integer types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_INSTANTIATE_COPIES_FROM_REAL(s32)
QL_INSTANTIATE_COPIES_FROM_REAL(u32)
}  // namespace kernel
}  // namespace cuda
