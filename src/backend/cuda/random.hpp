// Uniform and normal random arrays and the per-device seed, CUDA backend.
#pragma once

#include <Array.hpp>

namespace cuda {

// A new array of dims: floating types (both parts of complex ones) uniform
// in (0, 1], b8 1 when a uniform draw exceeds 0.5, other integer types one
// 32-bit draw cut to their width (64-bit types zero-extended).
template<typename T>
Array<T> randu(const ql::dim4 &dims);

// A new array of standard normal values (f32, f64, c32, c64).
template<typename T>
Array<T> randn(const ql::dim4 &dims);

// The active device's seed (0 until set) and its setting: the device's states
// are seeded again at once when the seed differs from the one they carry.
unsigned long long getSeed();
void setSeed(unsigned long long seed);

}  // namespace cuda
