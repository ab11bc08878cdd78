// Small pieces every benchmark of the interface uses.
#pragma once

#include <quelor.h>

#include <benchmark/benchmark.h>

#include <chrono>

namespace qlbench {

using Clock = std::chrono::steady_clock;

// Marks the benchmark as failed when a call of the interface fails.
inline void check(ql_err err, benchmark::State &state) {
    if (err != QL_SUCCESS) state.SkipWithError("a function of the interface failed");
}

inline double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace qlbench
