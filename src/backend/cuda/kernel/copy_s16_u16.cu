// Converting copy kernels from the 16-bit types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_INSTANTIATE_COPIES_FROM_REAL(s16)
QL_INSTANTIATE_COPIES_FROM_REAL(u16)
}  // namespace kernel
}  // namespace cuda
