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

// The seed and the generator steps (random.hpp) draw from the active
// device's states, at most 64 blocks of 256 threads, one state per thread.
// The seed is the active device's (0 until set); setting it seeds the
// device's states again at once when the seed differs from theirs.

}  // namespace kernel

namespace testing {
// Forgets every device's seed and states (without releasing the states:
// they belonged to a device state that tests have replaced), so the next use
// makes them afresh.
void forgetRandomStates();
}  // namespace testing

}  // namespace cuda
