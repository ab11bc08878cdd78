// Scan instances: the input types f64, s64, u64.
#include <kernel/array/scan_instances.hpp>

namespace cuda {
QL_CUDA_SCAN_INSTANCE(f64)
QL_CUDA_SCAN_INSTANCE(s64)
QL_CUDA_SCAN_INSTANCE(u64)
}  // namespace cuda
