#include <kernel/array/sort_keys_impl.hpp>

namespace cuda {
namespace kernel {
QL_SORT_KEYS_INSTANTIATE(double)
}  // namespace kernel
}  // namespace cuda
