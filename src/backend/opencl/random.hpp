// Uniform and normal random arrays and the process-wide seed, OpenCL backend.
#pragma once

#include "Array.hpp"

namespace opencl {

// A new array of dims: floating types (both parts of complex ones) uniform
// in [0, 1], b8 0 or 1, other integer types a 32-bit word cut to their width
// (64-bit types zero-extended).
template <typename T>
Array<T> randu(const ql::dim4 &dims);

// A new array of standard normal values (f32, f64, c32, c64), all finite.
template <typename T>
Array<T> randn(const ql::dim4 &dims);

// The seed (0 until set) and its setting, which also restarts the launch
// counter: the same seed and the same calls give the same arrays.
unsigned long long getSeed();
void setSeed(unsigned long long seed);

}  // namespace opencl
