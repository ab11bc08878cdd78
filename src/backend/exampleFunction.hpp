// The sample operation of both backends: the smallest complete backend
// operation (entry, launcher, kernel). It returns a copy of its input.
#pragma once

#include <Array.hpp>

#include <ql/array.h>

namespace QL_BACKEND {

// A new array of in's shape holding in's elements; method passes unchanged
// to the kernel. Instances: QL_EXAMPLE_TYPES.
template <typename T>
Array<T> exampleFunction(const Array<T> &in, const ql_someenum_t method);

}  // namespace QL_BACKEND
