// where instances: the floating, complex and 64-bit integer types.
#include <kernel/array/where_impl.hpp>

namespace cuda {
QL_CUDA_WHERE_INSTANCE(f32)
QL_CUDA_WHERE_INSTANCE(f64)
QL_CUDA_WHERE_INSTANCE(c64)
QL_CUDA_WHERE_INSTANCE(c32)
QL_CUDA_WHERE_INSTANCE(s64)
QL_CUDA_WHERE_INSTANCE(u64)
}  // namespace cuda
