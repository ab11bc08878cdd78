// Everything of the CUDA backend that the function interface may call
// through the `detail` alias.
#pragma once

#include "Array.hpp"
#include "copy.hpp"
#include "index.hpp"
#include "memory.hpp"
#include "memory_array.hpp"
#include "platform.hpp"
#include "reduce.hpp"

#include <cuda_runtime.h>

namespace cuda {
// The complex element types of the function interface.
using cfloat = float2;
using cdouble = double2;

// The start of the array's device buffer (its offset not added), after
// evaluating it: the address callers of the interface use for device memory.
template <typename T>
void *rawDevicePointer(const Array<T> &arr) {
    return const_cast<T *>(arr.get(false));
}
}  // namespace cuda
