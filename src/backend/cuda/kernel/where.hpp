// The device side of where on the CUDA backend.
#pragma once

#include <Param.hpp>
#include <types.hpp>

namespace cuda {
namespace kernel {

// Fills out (a new buffer, dims (count, 1, 1, 1)) with the linear indices,
// ascending, of in's non-zero elements (in has elements). Waits once for the
// device: the count sizes the output.
template <typename T>
void where(Param<uint> &out, CParam<T> in);

}  // namespace kernel
}  // namespace cuda
