// ql::timer, a stopwatch over the steady high-resolution clock, and
// ql::timeit, the best time per call of a function that launches device work.
#pragma once

#include <ql/defines.h>

namespace ql {

struct QL_API timer {
    // Clock reading in nanoseconds when the timer was started.
    long long counter;

    // Starts a timer; it also becomes the last start.
    static timer start();
    // Seconds between the start and now (never negative).
    static double stop(timer start);
    // Seconds since the last start.
    static double stop();
};

// The best time per call of fn in seconds, the device waited for: three single
// runs, then batches filling about one second in all.
QL_API double timeit(void (*fn)());

}  // namespace ql
