// where instances: b8 and the integer types up to 32 bits.
#include <kernel/where_impl.hpp>

namespace cuda {
QL_CUDA_NARROW_INTEGER_TYPES(QL_CUDA_WHERE_INSTANCE)
}  // namespace cuda
