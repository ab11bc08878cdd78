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

// Lines of 4096 (256 lines side by side, so that each is one block) whose
// first 16 values, one in each lane of the rows kernel, are +-2^20 and
// whose others are +-0.0037: four of those squares are below half the last
// place of a lane's running sum, so only the lanes' errors keep them, and a
// join of the lanes that dropped those errors would lose about 26
// roundings.
TEST(VarianceBoundOfCpuForms, SmallSquaresOfEveryLaneAreKept) {
    opencl::setKernelFormsForTesting(opencl::KernelForms::cpu);
    const dim_t n = 4096, lines = 256;
    std::vector<double> x(size_t(n * lines));
    for (dim_t l = 0; l < lines; l++)
        for (dim_t i = 0; i < n; i++)
            x[size_t(l * n + i)] =
                i < 16 ? (i % 2 ? -0x1p20 : 0x1p20) : ((i / 16) % 2 ? 0.0037 : -0.0037);
    const std::vector<V> line = toVs(std::vector<double>(x.begin(), x.begin() + n));
    Handle in = hostArray(x, {n, lines});
    const double u = std::ldexp(1.0, -53);
    for (bool biased : {true, false}) {
        const long double want = exactLineVariance(line, biased);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_var(out.out(), in, biased, 0)) << lastError();
        for (const V &v : readAsV(out))
            EXPECT_LE(double(std::fabs(v.re - want) / (want * u)), 8.0)
                << (biased ? "biased" : "sample") << ": got " << v.re << ", want " << double(want);
    }
    opencl::setKernelFormsForTesting(opencl::KernelForms::device);
}

}  // namespace
