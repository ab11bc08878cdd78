// In-place scaling, and the converting copies from the 8- and 16-bit integer types.
#include "copy_convert.hpp"

namespace opencl {

#define QL_INSTANTIATE_SCALE(T) template void scaleArrayInPlace<T>(Array<T> &, double);
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_SCALE)
#undef QL_INSTANTIATE_SCALE

#define QL_COPY_IN char
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN uchar
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN short
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN
#define QL_COPY_IN ushort
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_COPY_PAIR)
#undef QL_COPY_IN

}  // namespace opencl
