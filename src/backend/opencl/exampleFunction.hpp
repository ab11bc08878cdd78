// The sample operation of the OpenCL backend: the smallest complete backend
// operation (entry, launcher, kernel program). It returns a copy of its input.
#pragma once

#include "Array.hpp"

#include <ql/array.h>

namespace opencl {

// A new array of in's shape holding in's elements; method passes unchanged
// to the kernel. Instances: QL_EXAMPLE_TYPES.
template <typename T>
Array<T> exampleFunction(const Array<T> &in, const ql_someenum_t method);

}  // namespace opencl
