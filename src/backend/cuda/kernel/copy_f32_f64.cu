// Converting copy kernels from the floating types.
#include <kernel/memcopy_kernels.hpp>

namespace cuda {
namespace kernel {
QL_INSTANTIATE_COPIES_FROM_REAL(f32)
QL_INSTANTIATE_COPIES_FROM_REAL(f64)
}  // namespace kernel
}  // namespace cuda
