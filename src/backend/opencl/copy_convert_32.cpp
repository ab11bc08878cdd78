// The converting copies from the 32-bit integer types, float and double.
#include "copy_convert.hpp"

namespace opencl {

QL_INSTANTIATE_COPIES_FROM(s32)
QL_INSTANTIATE_COPIES_FROM(u32)
QL_INSTANTIATE_COPIES_FROM(f32)
QL_INSTANTIATE_COPIES_FROM(f64)

}  // namespace opencl
