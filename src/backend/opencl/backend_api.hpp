// Everything of the OpenCL backend that the function interface may call, and
// the alias `detail` through which it calls it: the interface layer is
// written once and compiled against the backend of the library being built,
// whose folder is on the include path.
#pragma once

#include "Array.hpp"
#include "jit/creators.hpp"
#include "copy.hpp"
#include "index.hpp"
#include "err_opencl.hpp"
#include "info.hpp"
#include "interop.hpp"
#include "memory.hpp"
#include "memory_array.hpp"
#include "platform.hpp"
#include "reduce.hpp"
#include "ireduce.hpp"
#include "types.hpp"

namespace opencl {
// The cl_mem of the array's buffer (its offset not added), after evaluating
// it: the handle callers of the interface use for device memory.
template <typename T>
void *rawDevicePointer(const Array<T> &arr) {
    cl::Buffer *buffer = arr.get();
    return buffer ? static_cast<void *>((*buffer)()) : nullptr;
}
}  // namespace opencl

// The backend the interface layer calls.
namespace detail = opencl;
