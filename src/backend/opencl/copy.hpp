// Dense copies of OpenCL arrays, and reading an array back to the host.
#pragma once

#include "Array.hpp"

namespace opencl {

// A new ready owner array with the elements of src in dense order; a linear
// source is copied device to device, any other through the strided kernel.
template <typename T>
Array<T> copyArray(const Array<T> &src);

}  // namespace opencl
