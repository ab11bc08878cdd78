// Hooks of the FFT stand-in for tests: a planning call that fails with a
// chosen result, and counts of the plans made and alive.
#pragma once

#include <cufft.h>

// Declared visible: the stand-in's libraries are built with hidden visibility.
#pragma GCC visibility push(default)

namespace cudahost {
namespace fft {

// The next cufftPlanMany (after skip successful ones) returns result and
// makes no plan.
void failNextPlan(cufftResult result, int skip = 0);
// Successful cufftPlanMany calls since the process started.
long plansMade();
// Plans made and not yet destroyed.
long plansAlive();

}  // namespace fft
}  // namespace cudahost

#pragma GCC visibility pop
