// Launcher of the sample kernel.
#pragma once

#include <Param.hpp>
#include <types.hpp>

#include <ql/array.h>

namespace cuda {
namespace kernel {

// Copies in into out (of the same dims) in blocks of 16 x 16 threads over
// dimensions 0 and 1; on the active device's stream, not waited for except in
// synchronous mode. An output without elements launches nothing.
template <typename T>
void exampleFunc(Param<T> out, CParam<T> in, ql_someenum_t method);

}  // namespace kernel
}  // namespace cuda
