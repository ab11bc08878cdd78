// A program that ends with work still queued exits cleanly on either library:
// the work is finished, and the device libraries (the FFT plans) released,
// before the process destroys what they use, and nothing reaches standard
// error. On the CUDA stand-in the child runs in its asynchronous mode, where
// launches wait in the queue until a synchronisation.
#include "common/scoped_env.hpp"

#include <ql/array.h>
#include <ql/data.h>
#include <ql/signal.h>
#include <ql/vision.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

// Queues FFT convolutions, FIR and IIR filters and a Hamming match, keeps
// every result unread, and exits. Exit code 4: a call failed.
[[noreturn]] void exitWithWorkQueued() {
    const dim_t image[2] = {64, 48}, taps[2] = {5, 3}, signal[2] = {256, 8};
    const dim_t words[2] = {20, 8}, coefficients[1] = {4};
    ql_array img = nullptr, filter = nullptr, x = nullptr, b = nullptr, a = nullptr;
    ql_array query = nullptr, train = nullptr;
    if (ql_randu(&img, 2, image, f32) != QL_SUCCESS ||
        ql_randu(&filter, 2, taps, f32) != QL_SUCCESS ||
        ql_randu(&x, 2, signal, f32) != QL_SUCCESS ||
        ql_randu(&b, 1, coefficients, f32) != QL_SUCCESS ||
        ql_constant(&a, 1.0, 1, coefficients, f32) != QL_SUCCESS ||
        ql_randu(&query, 2, words, u32) != QL_SUCCESS ||
        ql_randu(&train, 2, words, u32) != QL_SUCCESS)
        _exit(4);
    for (int round = 0; round < 3; round++) {
        ql_array convolved = nullptr, fir = nullptr, iir = nullptr, idx = nullptr, dist = nullptr;
        if (ql_fft_convolve2(&convolved, img, filter, QL_CONV_DEFAULT) != QL_SUCCESS ||
            ql_fir(&fir, b, x) != QL_SUCCESS || ql_iir(&iir, b, a, x) != QL_SUCCESS ||
            ql_hamming_matcher(&idx, &dist, query, train, 0, 1) != QL_SUCCESS)
            _exit(4);
    }
    std::exit(0);
}

TEST(ExitWithWorkQueued, ExitsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process starts afresh and reads the stand-in's setting; the
    // OpenCL library ignores it.
    qltest::ScopedEnv asynchronous("QL_CUDAHOST_EXECUTION", "async=1");
    EXPECT_EXIT(exitWithWorkQueued(), ::testing::ExitedWithCode(0), ::testing::IsEmpty());
}

}  // namespace
