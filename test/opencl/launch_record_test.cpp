// The record of launches that the launch logs of the race stage are made
// from (kernel::launchesForTesting): a kernel is named with the length of
// the source that defines it and, where that source defines its name more
// than once under #if lines, with the build options that chose the
// definition. The convolution program defines "convolve" once per BASE_DIM;
// the 2-D one is a GPU form (the CPU forms take convolveLines instead).
#include <kernel/launch.hpp>
#include <platform.hpp>

#include <ql/array.h>
#include <ql/signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

using namespace opencl;

namespace {

// Restores the forms the environment chose when a test ends.
struct FormsChoice {
    explicit FormsChoice(KernelForms forms) { setKernelFormsForTesting(forms); }
    ~FormsChoice() { setKernelFormsForTesting(KernelForms::device); }
};

using Entry = ql_err (*)(ql_array *, const ql_array, const ql_array, const ql_conv_mode,
                         ql_conv_domain);

// The records of the launches of one spatial convolution of a signal of
// the extents given by a filter of the extents given (its taps 1, 2, 3, ...:
// no outer product).
std::vector<std::string> convolutionLaunches(Entry entry, const std::vector<dim_t> &signal,
                                             const std::vector<dim_t> &filter) {
    const auto count = [](const std::vector<dim_t> &d) {
        dim_t n = 1;
        for (dim_t e : d) n *= e;
        return size_t(n);
    };
    std::vector<float> s(count(signal), 1.0f), f(count(filter));
    for (size_t i = 0; i < f.size(); ++i) f[i] = float(i + 1);
    ql_array in = nullptr, taps = nullptr, out = nullptr;
    EXPECT_EQ(QL_SUCCESS,
              ql_create_array(&in, s.data(), unsigned(signal.size()), signal.data(), f32));
    EXPECT_EQ(QL_SUCCESS,
              ql_create_array(&taps, f.data(), unsigned(filter.size()), filter.data(), f32));
    const size_t before = kernel::launchesForTesting().size();
    const bool recording = kernel::recordLaunchesForTesting(true);
    EXPECT_EQ(QL_SUCCESS, entry(&out, in, taps, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
    kernel::recordLaunchesForTesting(recording);
    std::vector<std::string> launched = kernel::launchesForTesting();
    launched.erase(launched.begin(), launched.begin() + std::ptrdiff_t(before));
    ql_release_array(out);
    ql_release_array(taps);
    ql_release_array(in);
    return launched;
}

// Whether a record is name, a blank, a length in bytes, then suffix.
bool recordOf(const std::string &record, const std::string &name, const std::string &suffix) {
    if (record.rfind(name + " ", 0) != 0) return false;
    const std::string rest = record.substr(name.size() + 1);
    const size_t digits = rest.find_first_not_of("0123456789");
    const std::string tail = digits == std::string::npos ? "" : rest.substr(digits);
    return digits != 0 && tail == suffix;
}

TEST(LaunchRecord, NamesTheBuildOptionsThatChoseAKernelOfARepeatedName) {
    struct Case {
        const char *what;
        KernelForms forms;
        Entry entry;
        std::vector<dim_t> signal, filter;
        const char *name, *suffix;  // a record the launches hold
    };
    const Case cases[] = {
        {"1-D", KernelForms::gpu, ql_convolve1, {300}, {5}, "convolve", " BASE_DIM=1"},
        {"1-D, CPU forms", KernelForms::cpu, ql_convolve1, {300}, {5}, "convolve", " BASE_DIM=1"},
        {"2-D", KernelForms::gpu, ql_convolve2, {40, 30}, {3, 3}, "convolve", " BASE_DIM=2"},
        // A name the source defines once has no options after its length.
        {"2-D, CPU forms", KernelForms::cpu, ql_convolve2, {40, 30}, {3, 3}, "convolveLines", ""},
        {"3-D", KernelForms::gpu, ql_convolve3, {12, 10, 8}, {3, 3, 2}, "convolve", " BASE_DIM=3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FormsChoice choice(c.forms);
        const std::vector<std::string> launched = convolutionLaunches(c.entry, c.signal, c.filter);
        EXPECT_TRUE(std::any_of(launched.begin(), launched.end(), [&](const std::string &r) {
            return recordOf(r, c.name, c.suffix);
        })) << ::testing::PrintToString(launched);
        if (c.forms == KernelForms::cpu && c.entry == ql_convolve2) {
            EXPECT_FALSE(std::any_of(launched.begin(), launched.end(), [](const std::string &r) {
                return recordOf(r, "convolve", " BASE_DIM=2");
            })) << ::testing::PrintToString(launched);
        }
    }
}

}  // namespace
