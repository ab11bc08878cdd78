// Everything of the CUDA backend that the function interface may call, and
// the alias `detail` through which it calls it: the interface layer is
// written once and compiled against the backend of the library being built,
// whose folder is on the include path.
#pragma once

#include "Array.hpp"
#include "arith.hpp"
#include "cast.hpp"
#include "unary.hpp"
#include "copy.hpp"
#include "index.hpp"
#include "memory.hpp"
#include "memory_array.hpp"
#include "platform.hpp"
#include "reduce.hpp"
#include "ireduce.hpp"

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

// The backend the interface layer calls.
namespace detail = cuda;
