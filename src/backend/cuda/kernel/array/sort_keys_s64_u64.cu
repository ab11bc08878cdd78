#include <kernel/array/sort_keys_impl.hpp>

namespace cuda {
namespace kernel {
QL_SORT_KEYS_INSTANTIATE(long long)
QL_SORT_KEYS_INSTANTIATE(unsigned long long)
}  // namespace kernel
}  // namespace cuda
