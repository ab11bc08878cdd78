// where instances: the floating, complex and 64-bit integer types.
#include <kernel/where_impl.hpp>

namespace cuda {
QL_CUDA_FLOAT_TYPES(QL_CUDA_WHERE_INSTANCE)
QL_CUDA_COMPLEX_TYPES(QL_CUDA_WHERE_INSTANCE)
QL_CUDA_WIDE_INTEGER_TYPES(QL_CUDA_WHERE_INSTANCE)
}  // namespace cuda
