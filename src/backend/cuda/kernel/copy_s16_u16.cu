// Converting copy kernels from the 16-bit types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_INSTANTIATE_COPIES_FROM_REAL(short)
QL_INSTANTIATE_COPIES_FROM_REAL(ushort)
}  // namespace kernel
}  // namespace cuda
