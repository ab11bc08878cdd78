// Everything of the CUDA backend that the function interface may call
// through the `detail` alias.
#pragma once

#include "memory.hpp"
#include "platform.hpp"

#include <cuda_runtime.h>

namespace cuda {
// The complex element types of the function interface.
using cfloat = float2;
using cdouble = double2;
}  // namespace cuda
