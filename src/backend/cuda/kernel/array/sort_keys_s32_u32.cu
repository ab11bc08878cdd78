#include <kernel/array/sort_keys_impl.hpp>

namespace cuda {
namespace kernel {
QL_SORT_KEYS_INSTANTIATE(int)
QL_SORT_KEYS_INSTANTIATE(unsigned)
}  // namespace kernel
}  // namespace cuda
