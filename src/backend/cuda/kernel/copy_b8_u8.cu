// Converting copy kernels from the 8-bit types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_INSTANTIATE_COPIES_FROM_REAL(char)
QL_INSTANTIATE_COPIES_FROM_REAL(uchar)
}  // namespace kernel
}  // namespace cuda
