// Calls made at the process's thread limit, once the library has started:
// no new host thread can start (every thread now asks for a stack larger than
// the address space), and the calls whose work the library spreads over host
// threads (the CUDA stand-in's blocks) still answer, with the right values.
// The case runs in a child process.
#include "common/child_process.hpp"
#include "common/entry_util.hpp"

#include <quelor.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace {

// The first float of arr, as ql_get_data_ptr gives it (count elements of
// elementBytes).
float firstValue(ql_array arr, size_t count, size_t elementBytes) {
    std::vector<float> host(count * elementBytes / sizeof(float));
    qltest::childCheck(ql_get_data_ptr(host.data(), arr) == QL_SUCCESS, 90, qltest::lastError());
    return host[0];
}

[[noreturn]] void computeAtTheThreadLimit() {
#if defined(QL_BUILD_CUDA_BACKEND)
    // The stand-in spreads a launch's blocks over helper threads, which it
    // starts at the first launch that wants them.
    const char *execution = std::getenv("QL_CUDAHOST_EXECUTION");
    const std::string helpers =
        std::string(execution ? execution : "") + (execution ? "," : "") + "order=random,workers=4";
    setenv("QL_CUDAHOST_EXECUTION", helpers.c_str(), 1);
#endif
    constexpr dim_t kSide = 128;
    const std::vector<float> twos(kSide * kSide, 2.0f);
    const dim_t dims[] = {kSide, kSide};
    ql_array a = nullptr;
    qltest::childCheck(ql_create_array(&a, twos.data(), 2, dims, f32) == QL_SUCCESS, 1,
                       qltest::lastError());

    pthread_attr_t previous, huge;
    qltest::childCheck(pthread_getattr_default_np(&previous) == 0, 2, "default attributes");
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t(1) << 46);
    qltest::childCheck(pthread_setattr_default_np(&huge) == 0, 3, "thread limit");

    ql_array spectrum = nullptr, sums = nullptr;
    ql_err code = ql_fft(&spectrum, a, 1.0, kSide);
    qltest::childCheck(code == QL_SUCCESS, 4,
                       "ql_fft " + std::to_string(code) + ": " + qltest::lastError());
    qltest::childCheck(firstValue(spectrum, kSide * kSide, 8) == 2.0f * kSide, 5, "the FFT");
    code = ql_sum(&sums, a, 0);
    qltest::childCheck(code == QL_SUCCESS, 6,
                       "ql_sum " + std::to_string(code) + ": " + qltest::lastError());
    qltest::childCheck(firstValue(sums, kSide, 4) == 2.0f * kSide, 7, "the sum");
    const std::string file = "/tmp/ql_thread_limit_" + std::to_string(getpid()) + ".png";
    code = ql_save_image(file.c_str(), a);
    const std::string saved = qltest::lastError();
    std::remove(file.c_str());
    qltest::childCheck(code == QL_SUCCESS, 8,
                       "ql_save_image " + std::to_string(code) + ": " + saved);

    qltest::childCheck(pthread_setattr_default_np(&previous) == 0, 9, "restore");
    std::exit(0);
}

TEST(ThreadLimit, CallsAtTheLimitStillAnswer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(computeAtTheThreadLimit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
