// Converting copy kernels from the 64-bit integer types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_INSTANTIATE_COPIES_FROM_REAL(s64)
QL_INSTANTIATE_COPIES_FROM_REAL(u64)
}  // namespace kernel
}  // namespace cuda
