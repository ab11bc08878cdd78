// Converting copy kernels from the complex types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_INSTANTIATE_COPIES_FROM_COMPLEX(c64)
QL_INSTANTIATE_COPIES_FROM_COMPLEX(c32)
}  // namespace kernel
}  // namespace cuda
