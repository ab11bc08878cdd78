// The sample operation of both backends: the smallest complete backend
// operation (entry, launcher, kernel). It returns a copy of its input.
#pragma once

#include <contract.hpp>

#include <ql/array.h>

namespace QL_BACKEND {

// A new array of in's shape holding in's elements; method passes unchanged
// to the kernel. Instances: QL_EXAMPLE_TYPES.
template <typename T>
Array<T> exampleFunction(const Array<T> &in, const ql_someenum_t method);

namespace kernel {

// Copies in into out (of the same dims) in blocks of 16 x 16 over dimensions
// 0 and 1; on the active stream or queue, not waited for. An output without
// elements launches nothing.
template <typename T>
void exampleFunc(OutParam<T> out, InParam<T> in, ql_someenum_t method);

}  // namespace kernel

}  // namespace QL_BACKEND
