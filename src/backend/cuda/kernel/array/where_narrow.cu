// where instances: b8 and the integer types up to 32 bits.
#include <kernel/array/where_impl.hpp>

namespace cuda {
QL_CUDA_WHERE_INSTANCE(b8)
QL_CUDA_WHERE_INSTANCE(u8)
QL_CUDA_WHERE_INSTANCE(s16)
QL_CUDA_WHERE_INSTANCE(u16)
QL_CUDA_WHERE_INSTANCE(s32)
QL_CUDA_WHERE_INSTANCE(u32)
}  // namespace cuda
