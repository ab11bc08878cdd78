#include <kernel/array/set_ops_impl.hpp>

namespace cuda {
namespace kernel {
QL_SET_OPS_INSTANTIATE(unsigned)
QL_SET_OPS_INSTANTIATE(float)
QL_SET_OPS_INSTANTIATE(double)
QL_SET_OPS_INSTANTIATE(long long)
QL_SET_OPS_INSTANTIATE(unsigned long long)
}  // namespace kernel
}  // namespace cuda
