#include <kernel/array/sort_keys_impl.hpp>

namespace cuda {
namespace kernel {
QL_SORT_KEYS_INSTANTIATE(short)
QL_SORT_KEYS_INSTANTIATE(unsigned short)
}  // namespace kernel
}  // namespace cuda
