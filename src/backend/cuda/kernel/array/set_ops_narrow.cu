#include <kernel/array/set_ops_impl.hpp>

namespace cuda {
namespace kernel {
QL_SET_OPS_INSTANTIATE(char)
QL_SET_OPS_INSTANTIATE(unsigned char)
QL_SET_OPS_INSTANTIATE(short)
QL_SET_OPS_INSTANTIATE(unsigned short)
QL_SET_OPS_INSTANTIATE(int)
}  // namespace kernel
}  // namespace cuda
