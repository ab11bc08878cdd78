// The variances of the CPU forms (run here whichever forms the process
// chose), whose squared deviations and their sums are compensated: within
// eight roundings of the result type of the exact variance (nine for
// complex data, whose squared magnitude adds one), however long the line,
// the bound docs/architecture.md states.
#include "api/array/statistics_util.hpp"

#include <platform.hpp>

#include <gtest/gtest.h>

using namespace stattest;

namespace {

TEST(VarianceBoundOfCpuForms, EightRoundingsWhateverTheLength) {
    opencl::setKernelFormsForTesting(opencl::KernelForms::cpu);
    expectVariancesWithin([](dim_t, bool complex) { return complex ? 9.0 : 8.0; }, "CPU forms");
    opencl::setKernelFormsForTesting(opencl::KernelForms::device);
}

}  // namespace
