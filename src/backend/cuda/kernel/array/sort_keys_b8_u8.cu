#include <kernel/array/sort_keys_impl.hpp>

namespace cuda {
namespace kernel {
QL_SORT_KEYS_INSTANTIATE(char)
QL_SORT_KEYS_INSTANTIATE(unsigned char)
}  // namespace kernel
}  // namespace cuda
