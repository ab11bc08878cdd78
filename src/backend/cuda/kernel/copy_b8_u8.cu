// Converting copy kernels from the 8-bit types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_INSTANTIATE_COPIES_FROM_REAL(b8)
QL_INSTANTIATE_COPIES_FROM_REAL(u8)
}  // namespace kernel
}  // namespace cuda
