// Programs that meet the library through the dynamic loader, each in a
// process of its own with a bound: a plugin whose static objects compute
// with the library as the loader loads and unloads it
// (test/common/static_plugin.cpp, loaded by plugin_host_LIB), and a program
// that does not link the math library loading the library with RTLD_LOCAL
// (local_load_math_LIB).
#include <gtest/gtest.h>
#include "common/child_process.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

#if defined(QL_BUILD_CUDA_BACKEND)
const std::string kLibrary = "qlcuda";
#else
const std::string kLibrary = "qlopencl";
#endif

// A few seconds each; the bound is for a hang, on a loaded machine.
constexpr std::chrono::seconds kBound{240};

struct Outcome {
    bool read = false;
    int code = -1;
    double value = 0;
    std::string text;
};

// The outcome that plugin_host printed for its case.
Outcome outcomeOf(const std::string &output, const std::string &name) {
    Outcome outcome;
    const std::string head = name + " code=";
    for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
        if (at != 0 && output[at - 1] != '\n') continue;
        const std::string line = output.substr(at, output.find('\n', at) - at);
        outcome.read = std::sscanf(line.c_str() + name.size(), " code=%d value=%lf", &outcome.code,
                                   &outcome.value) == 2;
        const size_t text = line.find(" text=");
        if (text != std::string::npos) outcome.text = line.substr(text + 6);
        break;
    }
    return outcome;
}

// A plugin's global array given a computed value as dlopen loads it, and a
// sum computed by a static object's destructor as dlclose unloads it, each
// at a length that no kernel of the process has run at, and at one that a
// computation outside the static objects ran at first; and the array at a
// known length just after work at a new length was queued and not waited
// for (its kernel's code compiled afresh, so that it is still loading). The
// loader holds its lock while it runs them. The CUDA library computes every
// case. The OpenCL runtime loads a kernel's code for a new length on a
// worker thread through the loader, so there the new lengths are refused
// (103) with a text that says why, the known lengths compute, and the known
// length behind the queued work is refused while that work still loads its
// code (else computed). Before, the new lengths and the queued work hung
// for ever.
TEST(Plugin, StaticObjectsComputeOrAreRefusedAsTheLoaderRunsThem) {
    const std::string host = qltest::besideThisProgram(("plugin_host_" + kLibrary).c_str());
    ASSERT_EQ(0, access(host.c_str(), X_OK)) << host;
    enum Answer { computed, refused, either };
    const Answer newLength = kLibrary == "qlopencl" ? refused : computed;
    const Answer behindLoad = kLibrary == "qlopencl" ? either : computed;
    const struct {
        const char *name;
        const char *length;
        double each;  // the value's share of each element
        Answer answer;
    } cases[] = {
        {"load", "1037", 1.958851077208406, newLength},
        {"unload", "1039", 1.9067372651319341, newLength},
        {"load-known", "1041", 1.958851077208406, computed},
        {"unload-known", "1043", 1.9067372651319341, computed},
        {"load-pending", "1045", 1.958851077208406, behindLoad},
    };
    for (const auto &c : cases) {
        const qltest::Ended ran =
            qltest::runBounded(host, {c.name, c.length}, {"POCL_KERNEL_CACHE=0"}, kBound);
        ASSERT_TRUE(ran.inTime) << c.name << ": still running after " << kBound.count() << " s\n"
                                << ran.output;
        ASSERT_EQ(0, ran.code) << c.name << '\n' << ran.output;
        const Outcome outcome = outcomeOf(ran.output, c.name);
        ASSERT_TRUE(outcome.read) << c.name << '\n' << ran.output;
        const bool wasRefused = outcome.code != 0;
        if (c.answer != either) {
            EXPECT_EQ(c.answer == refused, wasRefused) << c.name;
        }
        if (wasRefused) {
            EXPECT_EQ(103, outcome.code) << c.name << '\n' << ran.output;
            EXPECT_NE(std::string::npos, outcome.text.find("dynamic loader")) << c.name << '\n'
                                                                              << ran.output;
        } else {
            EXPECT_NEAR(c.each * std::atof(c.length), outcome.value, 1e-5 * outcome.value)
                << c.name;
        }
    }
}

// The library loaded with RTLD_LOCAL into a program that does not link the
// math library computes the element-wise functions that kernels take from
// it, in both precisions: the library's own dependencies bring it. Before,
// every such kernel of the CUDA library failed (998, its compiler found no
// sinf in the process's global scope).
TEST(Plugin, LocalLoadIntoAProgramWithoutTheMathLibraryComputesMathFunctions) {
    const std::string program = qltest::besideThisProgram(("local_load_math_" + kLibrary).c_str());
    ASSERT_EQ(0, access(program.c_str(), X_OK)) << program;
    const qltest::Ended ran = qltest::runBounded(program, {}, {}, kBound);
    ASSERT_TRUE(ran.inTime) << "still running after " << kBound.count() << " s\n" << ran.output;
    EXPECT_EQ(0, ran.code) << ran.output;
}

}  // namespace
