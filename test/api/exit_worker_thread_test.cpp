// A program whose main thread never calls the library: a worker thread does
// a matrix product and an FFT (in either order, or one of them) and is
// joined, and the process exits. The library's steps at exit (releasing the
// device libraries' plans and caches) must run before those libraries'
// own static objects are destroyed, which they made after the library's
// exit handler was first registered. Each case runs in a child process,
// which must end with status 0, no signal and nothing on standard error.
#include "common/entry_util.hpp"

#include <ql/array.h>
#include <ql/linalg.h>
#include <ql/signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

enum class Work { product, transform };

// The product of a 16 x 16 matrix of ones with itself, or the FFT of 64
// ones; false when a call failed or a value is wrong.
bool run(Work work) {
    const std::vector<float> ones(256, 1.0f);
    const dim_t square[2] = {16, 16}, line[1] = {64};
    ql_array in = nullptr, out = nullptr;
    if (work == Work::product) {
        if (ql_create_array(&in, ones.data(), 2, square, f32) != QL_SUCCESS) return false;
        if (ql_matmul(&out, in, in, QL_MAT_NONE, QL_MAT_NONE) != QL_SUCCESS) return false;
        std::vector<float> got(256);
        if (ql_get_data_ptr(got.data(), out) != QL_SUCCESS || got[17] != 16.0f) return false;
    } else {
        if (ql_create_array(&in, ones.data(), 1, line, f32) != QL_SUCCESS) return false;
        if (ql_fft(&out, in, 1.0, 64) != QL_SUCCESS) return false;
        std::vector<float> got(128);
        if (ql_get_data_ptr(got.data(), out) != QL_SUCCESS || got[0] != 64.0f || got[2] != 0.0f)
            return false;
    }
    return ql_release_array(in) == QL_SUCCESS && ql_release_array(out) == QL_SUCCESS;
}

[[noreturn]] void workOnAThreadThenExit(const std::vector<Work> &works) {
    bool fine = true;
    std::thread worker([&] {
        for (Work w : works) fine = fine && run(w);
    });
    worker.join();
    if (!fine) _exit(4);
    std::exit(0);
}

TEST(ExitAfterAWorkerThread, TheDeviceLibrariesAreReleasedBeforeTheirStatics) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *name;
        std::vector<Work> works;
    } cases[] = {
        {"a product, then an FFT", {Work::product, Work::transform}},
        {"an FFT, then a product", {Work::transform, Work::product}},
        {"a product alone", {Work::product}},
        {"an FFT alone", {Work::transform}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(workOnAThreadThenExit(c.works), ::testing::ExitedWithCode(0),
                    ::testing::IsEmpty());
    }
}

}  // namespace
