// The stopwatch and the best-time measurement of the class interface.
#include <ql/device.h>
#include <ql/timer.hpp>

#include "error.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ql {

namespace {

// The last start, shared by every thread without a lock.
long long lastStart = 0;

long long now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double secondsBetween(long long a, long long b) {
    const long long diff = a > b ? a - b : b - a;
    return static_cast<double>(diff) * 1e-9;
}

void syncActive() { QL_THROW_ON_ERR(ql_sync(-1)); }

}  // namespace

timer timer::start() {
    timer t;
    t.counter = now();
    lastStart = t.counter;
    return t;
}

double timer::stop(timer start) { return secondsBetween(now(), start.counter); }

double timer::stop() { return secondsBetween(now(), lastStart); }

double timeit(void (*fn)()) {
    double best = 1e99;
    for (int run = 0; run < 3; ++run) {
        syncActive();
        const timer t0 = timer::start();
        fn();
        syncActive();
        best = std::min(best, timer::stop(t0));
    }
    // A clock too coarse to see one call gives 0: count that as one
    // nanosecond, so the batch count stays finite.
    best = std::max(best, 1e-9);
    const double budget = std::max(best, 1.0);
    double elapsed = 0;
    while (budget > elapsed + best) {
        const int n = static_cast<int>(std::ceil(static_cast<float>((budget - elapsed) / best)));
        const timer t0 = timer::start();
        for (int i = 0; i < n; ++i) fn();
        syncActive();
        const double t = timer::stop(t0);
        elapsed += t;
        best = std::min(best, t / n);
    }
    return best;
}

}  // namespace ql
