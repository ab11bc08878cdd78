// Scan instances: the input types c64, c32.
#include <kernel/array/scan_instances.hpp>

namespace cuda {
QL_CUDA_SCAN_INSTANCE(c64)
QL_CUDA_SCAN_INSTANCE(c32)
}  // namespace cuda
