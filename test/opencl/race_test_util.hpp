// Inputs shared by the race tests of the OpenCL kernels.
#pragma once

#include <kernel/array/line_bands.hpp>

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

// While in scope, the CPU programs that cut lines among work-items run in
// work-groups of `items` work-items: their small inputs would take groups
// of one, and the race checker then never sees two work-items of one group.
class LineGroups {
  public:
    explicit LineGroups(std::size_t items) { opencl::kernel::setLineGroupForTesting(items); }
    ~LineGroups() { opencl::kernel::setLineGroupForTesting(0); }
    LineGroups(const LineGroups &) = delete;
    LineGroups &operator=(const LineGroups &) = delete;
};

}  // namespace racetest
