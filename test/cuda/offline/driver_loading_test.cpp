// The library loads without the CUDA driver and without libNVVM (both are
// loaded when first needed); a program that then asks for a device gets
// QL_ERR_DRIVER_UNAVAILABLE and a text that names the missing driver.
#include "../../common/entry_util.hpp"

#include <quelor.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

TEST(DriverLoading, AMissingDriverIsNamedInTheError) {
    if (void *driver = dlopen("libcuda.so.1", RTLD_NOW | RTLD_LOCAL)) {
        dlclose(driver);
        GTEST_SKIP() << "this machine has a CUDA driver";
    }
    for (int attempt = 0; attempt < 2; ++attempt) {  // the failure does not go away
        SCOPED_TRACE(attempt);
        int count = -1;
        EXPECT_EQ(ql_get_device_count(&count), QL_ERR_DRIVER_UNAVAILABLE);
        EXPECT_NE(qltest::lastError().find("The CUDA driver (libcuda.so.1) could not be loaded"),
                  std::string::npos);
    }
}

}  // namespace
