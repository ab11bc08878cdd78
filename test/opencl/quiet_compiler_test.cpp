// PoCL's compiler prints its count of warnings ("2 warnings generated.") to
// standard error for a program built with warnings, whatever the build log
// is for. The library builds quietly unless the user set PoCL's extra build
// options or asked for build logs.
#include "opencl_test_util.hpp"

#include <platform.hpp>

#include <ql/device.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using ocltest::ScopedEnv;

// Unused comparison results: two warnings.
const char *kWarns = "__kernel void warns(__global float *a) { a[0] == 1.0f; a[1]; }\n";

// A child process that starts the library and builds kWarns, then removes
// its compiler cache (it never returns to the scope that would). Exit code
// 4: a step failed.
[[noreturn]] void buildProgramWithWarnings() {
    if (ql_init() != QL_SUCCESS) _exit(4);
    try {
        cl::Program program(opencl::activeContext(), std::string(kWarns));
        program.build(std::vector<cl::Device>{opencl::deviceAt(-1)});
    } catch (...) {
        _exit(4);
    }
    std::error_code ec;
    if (const char *cache = std::getenv("POCL_CACHE_DIR")) std::filesystem::remove_all(cache, ec);
    std::exit(0);
}

// A fresh directory, removed afterwards: a cold compiler cache, so that the
// program is compiled. Its name holds the process id, which a later process
// may have again, so whatever an earlier process left under that name is
// removed first.
class ColdCache {
    std::filesystem::path path_;

  public:
    ColdCache() {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("ql_quiet_compiler_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_);
    }
    ~ColdCache() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string path() const { return path_.string(); }
};

TEST(QuietCompiler, WarningCountsReachStandardErrorOnlyWhenAsked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *name;
        const char *extraFlags;
        const char *showBuildInfo;
        bool quiet;
    } cases[] = {
        {"by default", nullptr, nullptr, true},
        {"build logs asked for", nullptr, "1", false},
        {"build logs off", nullptr, "0", true},
        {"the user's own extra options", "-DUSER_FLAGS", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ColdCache cache;
        ScopedEnv cold("POCL_CACHE_DIR", cache.path().c_str());
        ScopedEnv extra("POCL_EXTRA_BUILD_FLAGS", c.extraFlags);
        ScopedEnv show("QL_OPENCL_SHOW_BUILD_INFO", c.showBuildInfo);
        if (c.quiet)
            EXPECT_EXIT(buildProgramWithWarnings(), ::testing::ExitedWithCode(0),
                        ::testing::Not(::testing::HasSubstr("warnings generated")));
        else
            EXPECT_EXIT(buildProgramWithWarnings(), ::testing::ExitedWithCode(0),
                        ::testing::HasSubstr("2 warnings generated"));
    }
}

}  // namespace
