// The correlation coefficient's four sums in one pass over both columns
// (kernel/array/correlation_sums.hpp), in each kernel form: one launch of
// the form's kernel, each sum the value of the sum of its pending product in
// that form, bit for bit, at lengths that one work-group of each width (GPU
// forms) or one band of a row (CPU forms) takes, and at lengths whose
// partials a second pass finishes.
#include "jit_test_util.hpp"

#include <array/reduce.hpp>
#include <array/statistics.hpp>
#include <kernel/array/correlation_sums.hpp>
#include <kernel/launch.hpp>
#include <platform.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace jittest;

namespace {

// Values of no simple pattern, so that the order of the additions shows in
// the sums' last bits.
template <typename T>
std::vector<T> scattered(dim_t n, unsigned seed) {
    std::vector<T> v(static_cast<size_t>(n));
    std::uint32_t state = seed * 2654435761u + 1;
    for (T &x : v) {
        state = state * 1664525u + 1013904223u;
        x = T(state >> 8) / T(1 << 24) - T(0.3);
    }
    return v;
}

// The launches of the kernel `name` in a record (each entry the name, then
// the length of the source that defines it).
size_t launchesOf(const std::vector<std::string> &launches, const std::string &name) {
    return size_t(std::count_if(launches.begin(), launches.end(), [&](const std::string &l) {
        return l.substr(0, l.find(' ')) == name;
    }));
}

template <typename T>
void expectOnePass(dim_t n, const std::string &kernelName) {
    SCOPED_TRACE(std::to_string(n) + " elements of " + std::to_string(sizeof(T) * 8) + " bits");
    const ql::dim4 dims(n, 1, 1, 1);
    const Array<T> x = upload(scattered<T>(n, 1)), y = upload(scattered<T>(n, 2));
    const auto piece = [](T v) { return upload(std::vector<T>{v}); };
    // Each column's deviations: ((values factor) - first) - mean.
    const stats::CorrelationColumn<T> cx{x, piece(T(0.5)), piece(T(0.125)), piece(T(0.01))};
    const stats::CorrelationColumn<T> cy{y, piece(T(4)), piece(T(-1.5)), piece(T(0.3))};
    const Array<T> b = piece(T(0.7));
    const auto deviations = [&](const stats::CorrelationColumn<T> &c) {
        const Array<T> scaled = binaryOp<T, T, ql_mul_t>(c.values, c.factor, dims);
        return binaryOp<T, T, ql_sub_t>(binaryOp<T, T, ql_sub_t>(scaled, c.first, dims), c.mean,
                                        dims);
    };
    const Array<T> dx = deviations(cx), dy = deviations(cy);
    const Array<T> e = binaryOp<T, T, ql_sub_t>(dy, binaryOp<T, T, ql_mul_t>(dx, b, dims), dims);
    const std::vector<Array<T>> want = sumsAlong<T>(
        {binaryOp<T, T, ql_mul_t>(dx, dx, dims), binaryOp<T, T, ql_mul_t>(dy, dy, dims),
         binaryOp<T, T, ql_mul_t>(dx, dy, dims), binaryOp<T, T, ql_mul_t>(e, e, dims)},
        0);
    const bool recording = kernel::recordLaunchesForTesting(true);
    const size_t before = kernel::launchesForTesting().size();
    std::vector<Array<T>> got;
    ASSERT_TRUE(kernel::correlationSums<T>(got, cx, cy, b));
    ASSERT_EQ(4u, got.size());
    for (size_t k = 0; k < 4; ++k) {
        const T w = download(want[k])[0], g = download(got[k])[0];
        EXPECT_EQ(0, std::memcmp(&w, &g, sizeof(T))) << "sum " << k << ": " << g << ", want " << w;
    }
    const std::vector<std::string> all = kernel::launchesForTesting();
    kernel::recordLaunchesForTesting(recording);
    EXPECT_EQ(1u, launchesOf({all.begin() + std::ptrdiff_t(before), all.end()}, kernelName));
}

TEST(CorrelationSums, TheFourSumsTakeOnePassInEachForm) {
    const struct {
        KernelForms forms;
        const char *kernel;
    } forms[] = {{KernelForms::gpu, "correlation_sums_kernel"},
                 {KernelForms::cpu, "correlation_rows_kernel"}};
    for (const auto &f : forms) {
        SCOPED_TRACE(f.kernel);
        setKernelFormsForTesting(f.forms);
        // GPU forms: up to 300, one work-group of 32 to 256 work-items; 9000
        // and 70001, several, finished by a second pass. CPU forms: rows cut
        // into bands from some thousands of elements on.
        for (dim_t n : {1, 40, 300, 9000, 70001, 1 << 20}) {
            expectOnePass<float>(n, f.kernel);
            expectOnePass<double>(n, f.kernel);
        }
    }
    setKernelFormsForTesting(KernelForms::device);
}

}  // namespace
