// Program building and the shared launch helper.
#include "opencl_test_util.hpp"

#include <Array.hpp>
#include <copy.hpp>
#include <kernel/launch.hpp>
#include <platform.hpp>
#include <program.hpp>

#include <gtest/gtest.h>

#include <core/err_common.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

using namespace opencl;

namespace {

const char *kFill =
    "__kernel void fill(__global T *out, KParam oInfo, T value) {\n"
    "    out[oInfo.offset + get_global_id(0)] = value;\n"
    "}\n";
const kernel::ProgramSource kFillSrc{kFill, std::strlen(kFill)};
const char *kBroken = "__kernel void broken(__global int *out) { out[0] = undefined_name; }\n";

}  // namespace

TEST(OpenCLProgram, PrefixAndOptions) {
    EXPECT_EQ(201u, programPrefix().size());
    EXPECT_EQ("\n", programPrefix().substr(0, 1));
    EXPECT_NE(std::string::npos,
              programPrefix().find(std::string(43, ' ') +
                                   "#pragma OPENCL EXTENSION cl_khr_fp64 : enable\n"));
    EXPECT_EQ(" -D dim_t=long", dimTypeOption());
    EXPECT_EQ(" -D T=double -D USE_DOUBLE", kernel::BuildOptions().type<double>().str());
    EXPECT_EQ(" -D T=float2 -D N=3", kernel::BuildOptions().type<cfloat>().define("N", "3").str());
}

TEST(OpenCLProgram, EmptySourceListBuildsPrefixAndKParam) {
    // A program loaded from the store of built programs has no source text.
    ocltest::ScopedEnv noStore("QL_OPENCL_PROGRAM_CACHE", "0");
    cl::Program prog;
    compileProgram(prog, 0, nullptr, nullptr, "");
    std::string options = prog.getBuildInfo<CL_PROGRAM_BUILD_OPTIONS>(deviceAt(-1)).c_str();
    options.erase(0, options.find_first_not_of(' '));  // the runtime may trim it
    // PoCL reports its own extra options (the library's -w) after the program's.
    EXPECT_EQ(0u, options.find("-D dim_t=long")) << options;
    EXPECT_EQ(std::string::npos, options.find("-D", 1)) << options;
    const std::string source = prog.getInfo<CL_PROGRAM_SOURCE>().c_str();
    EXPECT_EQ(0u, source.find(programPrefix()));
    EXPECT_NE(std::string::npos, source.find("} KParam;"));
}

TEST(OpenCLProgram, BuiltOncePerDeviceAndSpecialisation) {
    cl::Kernel a =
        kernel::getKernel("test_fill", {kFillSrc}, "fill", kernel::BuildOptions().type<int>());
    cl::Kernel b =
        kernel::getKernel("test_fill", {kFillSrc}, "fill", kernel::BuildOptions().type<int>());
    cl::Kernel c =
        kernel::getKernel("test_fill", {kFillSrc}, "fill", kernel::BuildOptions().type<float>());
    EXPECT_EQ(a(), b());
    EXPECT_NE(a(), c());
    EXPECT_EQ(kernel::getProgram("test_fill", {kFillSrc}, kernel::BuildOptions().type<int>())(),
              kernel::getProgram("test_fill", {kFillSrc}, kernel::BuildOptions().type<int>())());

    Array<int> out = emptyArray<int>(ql::dim4(8, 1, 1, 1));
    kernel::launch(a, cl::NDRange(8), cl::NullRange, Param(out), 7);
    std::vector<int> host(8);
    copyData(host.data(), out);
    for (int v : host) EXPECT_EQ(7, v);
}

TEST(OpenCLProgram, EmptyWorkIsNotEnqueued) {
    cl::Kernel k =
        kernel::getKernel("test_fill", {kFillSrc}, "fill", kernel::BuildOptions().type<int>());
    // No arguments bound to a real buffer: an enqueue would fail.
    Param none{nullptr, {}, {}};
    EXPECT_NO_THROW(kernel::launch(k, cl::NDRange(0), cl::NullRange, none, 1));
    EXPECT_NO_THROW(kernel::launch(k, cl::NDRange(4, 0), cl::NullRange, none, 1));
}

TEST(OpenCLProgram, FailedBuildPrintsLogOnlyWhenAsked) {
    const int len = static_cast<int>(std::strlen(kBroken));
    struct Case {
        const char *value;
        bool prints;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"00", true}};
    for (const Case &c : cases) {
        ocltest::ScopedEnv env("QL_OPENCL_SHOW_BUILD_INFO", c.value);
        testing::internal::CaptureStdout();
        cl_int status = 0;
        std::string call;
        try {
            cl::Program prog;
            compileProgram(prog, kBroken, len, " -D X=1");
        } catch (const cl::Error &err) {
            status = err.err();
            call = err.what();
        }
        const std::string out = testing::internal::GetCapturedStdout();
        const char *shown = c.value ? c.value : "(unset)";
        EXPECT_EQ(CL_BUILD_PROGRAM_FAILURE, status) << shown;
        EXPECT_EQ("clBuildProgram", call) << shown;
        EXPECT_EQ(c.prints, out.find("undefined_name") != std::string::npos) << shown << out;
        EXPECT_EQ(c.prints, out.find("-D dim_t=long -D X=1") != std::string::npos) << shown;
    }
}

// PoCL makes its kernel cache directory once, when the platform starts, and
// compiles every source there; a build after the directory was removed (a
// user clearing the cache while programs run) must still succeed. PoCL is
// pointed at a directory of the test's own first. Run alone, as ctest runs
// each test, the process's PoCL starts here and uses it; where PoCL started
// earlier with another directory, the test's stays empty and the test is
// skipped, so that it never removes a cache it does not own. The variable
// keeps naming PoCL's directory for the rest of the process.
TEST(OpenCLProgram, BuildsAfterTheCompilerDirectoryIsRemoved) {
    char name[] = "/tmp/ql_pocl_cache_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    const std::string dir = name;
    std::optional<std::string> before;
    if (const char *set = std::getenv("POCL_CACHE_DIR")) before = set;
    setenv("POCL_CACHE_DIR", dir.c_str(), 1);
    ocltest::ScopedEnv noStore("QL_OPENCL_PROGRAM_CACHE", "0");
    const int len = static_cast<int>(std::strlen(kFill));
    auto build = [&](const char *type) {
        cl::Program prog;
        compileProgram(prog, kFill, len, std::string(" -D T=") + type);
    };
    build("int");
    const bool ours = !std::filesystem::is_empty(dir);
    std::filesystem::remove_all(dir);
    if (!ours) {
        if (before)
            setenv("POCL_CACHE_DIR", before->c_str(), 1);
        else
            unsetenv("POCL_CACHE_DIR");
        GTEST_SKIP() << "PoCL started before the test, with another cache directory";
    }
    EXPECT_NO_THROW(build("float"));
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    std::filesystem::remove_all(dir);
}

TEST(OpenCLProgram, LauncherBuildFailureBecomesQlError) {
    const kernel::ProgramSource src{kBroken, std::strlen(kBroken)};
    for (int attempt = 0; attempt < 2; attempt++) {
        try {
            kernel::getKernel("test_broken", {src}, "broken", "");
            FAIL() << "build should fail";
        } catch (const common::QlError &err) {
            EXPECT_EQ(QL_ERR_INTERNAL, err.errorCode());
            EXPECT_STREQ("OpenCL Error (-11): Build Program Failure when calling clBuildProgram",
                         err.what());
        }
    }
}
