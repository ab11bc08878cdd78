// Launcher of the sample kernel.
#pragma once

#include <Param.hpp>
#include <types.hpp>

#include <ql/array.h>

// The element types of the sample operation, in family order.
#define QL_CUDA_EXAMPLE_TYPES(X) \
    X(char)                      \
    X(uchar)                     \
    X(int)                       \
    X(uint)                      \
    X(float)                     \
    X(double)                    \
    X(cdouble)                   \
    X(cfloat)

namespace cuda {
namespace kernel {

// Copies in into out (of the same dims) in blocks of 16 x 16 threads over
// dimensions 0 and 1; on the active device's stream, not waited for except in
// synchronous mode. An output without elements launches nothing.
template<typename T>
void exampleFunc(Param<T> out, CParam<T> in, ql_someenum_t method);

}  // namespace kernel
}  // namespace cuda
