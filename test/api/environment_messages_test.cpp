// What the library says about its environment: the default-device warning
// goes to standard error, apart from the program's own output, and a number
// setting whose value is no number fails with 999 and a text that names the
// variable and its value. Each case runs in a child process, whose library
// reads its environment afresh.
#include "common/child_process.hpp"

#include <quelor.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

#if defined(QL_BUILD_CUDA_BACKEND)
const char *const kDefaultDevice = "QL_CUDA_DEFAULT_DEVICE";
const char *const kMaxJitLength = "QL_CUDA_MAX_JIT_LEN";
#else
const char *const kDefaultDevice = "QL_OPENCL_DEFAULT_DEVICE";
const char *const kMaxJitLength = "QL_OPENCL_MAX_JIT_LEN";
#endif

// Starts the library with a default device out of range while standard
// output goes to a file, which must stay empty; the warning is left on
// standard error for the parent to match.
[[noreturn]] void startWithDefaultDeviceOutOfRange() {
    setenv(kDefaultDevice, "99", 1);
    char name[] = "/tmp/ql_stdout_XXXXXX";
    const int file = mkstemp(name);
    qltest::childCheck(file >= 0, 1, name);
    unlink(name);
    std::fflush(stdout);
    qltest::childCheck(dup2(file, STDOUT_FILENO) == STDOUT_FILENO, 2, "dup2");
    qltest::childCheck(ql_init() == QL_SUCCESS, 3, "ql_init");
    int count = 0;
    qltest::childCheck(ql_get_device_count(&count) == QL_SUCCESS && count > 0, 4, "device count");
    std::cout.flush();
    std::fflush(stdout);
    const off_t written = lseek(file, 0, SEEK_END);
    qltest::childCheck(written == 0, 5, std::to_string(written) + " bytes on standard output");
    std::exit(0);
}

TEST(EnvironmentMessages, DefaultDeviceWarningGoesToStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(startWithDefaultDeviceOutOfRange(), ::testing::ExitedWithCode(0),
                std::string("WARNING: ") + kDefaultDevice +
                    " is out of range\nSetting default device as 0\n");
}

// With variable set to value, the first call that reads it (an upload and a
// fused sum read both settings) fails with 999, and the last error names the
// variable and the value.
[[noreturn]] void computeWithSetting(const char *variable, const char *value) {
    setenv(variable, value, 1);
    const float host[] = {1, 2, 3};
    const dim_t n = 3;
    ql_array a = nullptr, sum = nullptr;
    ql_err code = ql_create_array(&a, host, 1, &n, f32);
    if (code == QL_SUCCESS) code = ql_add(&sum, a, a, false);
    if (code == QL_SUCCESS) code = ql_eval(sum);
    char *text = nullptr;
    ql_get_last_error(&text, nullptr);
    const std::string seen = text ? text : "";
    ql_free_host(text);
    qltest::childCheck(code == QL_ERR_UNKNOWN, 1, "code " + std::to_string(code) + ": " + seen);
    qltest::childCheck(seen.find(variable) != std::string::npos, 2, seen);
    qltest::childCheck(seen.find(std::string("\"") + value + "\"") != std::string::npos, 3, seen);
    std::exit(0);
}

TEST(EnvironmentMessages, NumberSettingsThatAreNoNumbersAreNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *variable, *value;
    } cases[] = {
        {kMaxJitLength, "word"},      {kMaxJitLength, "99999999999"},
        {"QL_MAX_BUFFERS", "abc"},    {"QL_MAX_BUFFERS", "-99999999999"},
        {"QL_MAX_CACHED_MB", "lots"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        EXPECT_EXIT(computeWithSetting(c.variable, c.value), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
