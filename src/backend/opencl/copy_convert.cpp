// In-place scaling, and the converting copies from the 8- and 16-bit integer types.
#include "copy_convert.hpp"
#include <tables/instances.hpp>

namespace opencl {

QL_INSTANCES(scaleArrayInPlace, QL_TYPE_TABLE)

QL_INSTANTIATE_COPIES_FROM(b8)
QL_INSTANTIATE_COPIES_FROM(u8)
QL_INSTANTIATE_COPIES_FROM(s16)
QL_INSTANTIATE_COPIES_FROM(u16)

}  // namespace opencl
