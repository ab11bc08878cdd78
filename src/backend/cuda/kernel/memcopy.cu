// The strided packing kernels, one per element type.
#include <kernel/memcopy_kernels.hpp>
#include <tables/instances.hpp>

namespace cuda {
namespace kernel {
QL_INSTANCES(memcopy, QL_TYPE_TABLE)
}  // namespace kernel
}  // namespace cuda
