// Uniform and normal random arrays and the seed, both backends: the
// operations (entries/array/random.cpp) and the generator steps each backend
// defines (cuda/kernel/array/random.cu, opencl/kernel/array/random.cpp). Instances: randu
// for the twelve element types, randn for QL_NORMAL_TYPES.
#pragma once

#include <contract.hpp>

namespace QL_BACKEND {

// A new array of dims. CUDA: floating types (both parts of complex ones)
// uniform in (0, 1], b8 1 when a uniform draw exceeds 0.5, other integer
// types one 32-bit draw cut to their width. OpenCL: floating types uniform in
// [0, 1], b8 0 or 1, other integer types a 32-bit word cut to their width.
// 64-bit integer types are zero-extended in both.
template <typename T>
Array<T> randu(const ql::dim4 &dims);

// A new array of standard normal values (f32, f64, c32, c64); all finite on
// OpenCL.
template <typename T>
Array<T> randn(const ql::dim4 &dims);

// The seed (0 until set) and its setting. CUDA keeps one seed per device: the
// device's states are seeded again at once when the seed differs from the one
// they carry. OpenCL keeps one for the process, and setting it also restarts
// the launch counter: the same seed and the same calls give the same arrays.
unsigned long long getSeed();
void setSeed(unsigned long long seed);

namespace kernel {

// What a draw of element type T needs before its output is allocated. CUDA:
// the active device's states exist and carry the device's seed. OpenCL: the
// device computes in T's precision (refused otherwise).
template <typename T>
void prepareDraw();

// Fill out (a new dense array) with uniform or standard normal values. An
// output without elements launches nothing.
template <typename T>
void randu(OutParam<T> out);

template <typename T>
void randn(OutParam<T> out);

unsigned long long getSeed();
void setSeed(unsigned long long seed);

}  // namespace kernel

}  // namespace QL_BACKEND
