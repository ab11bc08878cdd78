// Scan instances: double intl uintl inputs.
#include <kernel/scan_instances.hpp>

namespace cuda {
QL_CUDA_SCAN_INSTANCE(ql_add_t, double, double)
QL_CUDA_SCAN_INSTANCE(ql_add_t, intl, intl)
QL_CUDA_SCAN_INSTANCE(ql_add_t, uintl, uintl)
}  // namespace cuda
