// Inputs shared by the race tests of the OpenCL kernels.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace racetest {

// Small integers with repeats, as floats, so that every sum is exact.
inline std::vector<float> smallValues(std::size_t n, unsigned seed) {
    std::vector<float> v(n);
    std::mt19937 gen(seed);
    for (float &x : v) x = float(gen() % 9) - 4.0f;
    return v;
}

}  // namespace racetest
