// Scan instances: the input types s32, u32, f32.
#include <kernel/array/scan_instances.hpp>

namespace cuda {
QL_CUDA_SCAN_INSTANCE(s32)
QL_CUDA_SCAN_INSTANCE(u32)
QL_CUDA_SCAN_INSTANCE(f32)
}  // namespace cuda
