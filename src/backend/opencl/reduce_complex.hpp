// The OpenCL complex types (cl_float2, cl_double2) as the shared reduction
// operators see them.
#pragma once

#include "types.hpp"

#include <array/reduce_ops.hpp>

namespace common {
QL_REDUCE_COMPLEX_TRAITS(opencl::cfloat, float, v.s[0], v.s[1], (opencl::cfloat{{re, im}}))
QL_REDUCE_COMPLEX_TRAITS(opencl::cdouble, double, v.s[0], v.s[1], (opencl::cdouble{{re, im}}))
}  // namespace common
