// Scan instances: the input types b8, u8, s16, u16.
#include <kernel/array/scan_instances.hpp>

namespace cuda {
QL_CUDA_SCAN_INSTANCE(b8)
QL_CUDA_SCAN_INSTANCE(u8)
QL_CUDA_SCAN_INSTANCE(s16)
QL_CUDA_SCAN_INSTANCE(u16)
}  // namespace cuda
