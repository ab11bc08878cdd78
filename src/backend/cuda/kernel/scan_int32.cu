// Scan instances: int uint float inputs.
#include <kernel/scan_instances.hpp>

namespace cuda {
QL_CUDA_SCAN_INSTANCE(ql_add_t, int, int)
QL_CUDA_SCAN_INSTANCE(ql_add_t, uint, uint)
QL_CUDA_SCAN_INSTANCE(ql_add_t, float, float)
}  // namespace cuda
