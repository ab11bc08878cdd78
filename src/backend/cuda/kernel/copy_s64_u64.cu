// Converting copy kernels from the 64-bit integer types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_INSTANTIATE_COPIES_FROM_REAL(intl)
QL_INSTANTIATE_COPIES_FROM_REAL(uintl)
}  // namespace kernel
}  // namespace cuda
