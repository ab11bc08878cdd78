// The converting copies from the complex and the 64-bit integer types.
#include "copy_convert.hpp"

namespace opencl {

QL_INSTANTIATE_COPIES_FROM(c64)
QL_INSTANTIATE_COPIES_FROM(c32)
QL_INSTANTIATE_COPIES_FROM(s64)
QL_INSTANTIATE_COPIES_FROM(u64)

}  // namespace opencl
