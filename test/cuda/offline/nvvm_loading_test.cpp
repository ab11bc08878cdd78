// libNVVM is loaded when the first kernel is compiled, not when the library
// loads: without it the JIT fails with QL_ERR_LOAD_LIBRARY and a text that
// names the library.
#include <jit/nvvm_library.hpp>

#include <core/err_common.hpp>

#include <ql/defines.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs in a child process, which loads libNVVM for the first time.
int loadFrom(const char *path) {
    setenv("QL_NVVM_PATH", path, 1);
    try {
        cuda::nvvm::requireLibrary();
    } catch (const common::QlError &e) {
        const std::string text = e.what();
        std::fprintf(stderr, "%s\n", text.c_str());
        bool named = text.find("libnvvm.so.4") != std::string::npos;
        return e.errorCode() == QL_ERR_LOAD_LIBRARY && named ? 3 : 4;
    }
    return 0;
}

// The child must load libNVVM itself: a forked child would inherit the
// library that earlier tests of this process loaded.
class NvvmLoading : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(NvvmLoading, AMissingLibraryIsALoadErrorThatNamesIt) {
    EXPECT_EXIT(std::exit(loadFrom("/nonexistent/libnvvm.so.4")), ::testing::ExitedWithCode(3),
                "libNVVM \\(libnvvm.so.4\\) could not be loaded");
}

TEST_F(NvvmLoading, TheToolkitsLibraryLoads) {
    EXPECT_EXIT(std::exit(loadFrom("")), ::testing::ExitedWithCode(0), "");
}

}  // namespace
