// The random generators' device states and launchers. Each device has one
// buffer of 64 x 256 XORWOW states, seeded from the device's seed; the
// generator kernels draw from them and write them back advanced, so calls
// continue the streams.
#pragma once

#include <types.hpp>

struct curandStateXORWOW;

namespace cuda {
namespace kernel {

// The active device's states: allocated and seeded (with the device's seed)
// on first use, seeded again when the device's seed has changed since.
curandStateXORWOW *getCurandState();

// The active device's seed (0 until set), and its setting, which seeds the
// device's states again at once when the seed differs from theirs.
unsigned long long getSeed();
void setSeed(unsigned long long seed);

// Fill out[0, elements) with uniform or standard normal values from the
// active device's states (at most 64 blocks of 256 threads, one state per
// thread). No elements launch nothing.
template <typename T>
void randu(T *out, unsigned long long elements);
template <typename T>
void randn(T *out, unsigned long long elements);

}  // namespace kernel

namespace testing {
// Forgets every device's seed and states (without releasing the states:
// they belonged to a device state that tests have replaced), so the next use
// makes them afresh.
void forgetRandomStates();
}  // namespace testing

}  // namespace cuda
