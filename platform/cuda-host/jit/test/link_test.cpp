// The link and load steps: what they accept, and the errors they report.
#include "cuda_jit_host.h"
#include "jit_test_helpers.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace qljit_test {
namespace {

// The declaration is enough for libNVVM to compile the call, so a missing callee shows up only
// after compilation. %y is loaded but not used.
std::string callKernel(const std::string &name, const std::string &callee) {
    return nvvmText(floatBinaryKernel(name, "%r = call float @" + callee + "(float %x)",
                                      "declare float @" + callee + "(float)\n"));
}

TEST(JitLink, UndefinedCalleeFailsWithALog) {
    JitKernel kernel(callKernel("KERundef", "_Z9___nonesf"), "KERundef", {testLibrary()});
    // The look-up of an entry can give CUDA_ERROR_NOT_FOUND as well; the log text ties the failure
    // to the callee.
    EXPECT_EQ(kernel.status(), CUDA_ERROR_NOT_FOUND);
    EXPECT_NE(kernel.errorLog().find("Undefined reference to '_Z9___nonesf'"), std::string::npos)
        << kernel.errorLog();
}

TEST(JitLink, CalleeWithoutItsLibraryIsUndefined) {
    // The same callee links in the next test, so the library is all that is lacking here.
    JitKernel kernel(callKernel("KERnolib", "_Z7___twicef"), "KERnolib");
    EXPECT_EQ(kernel.status(), CUDA_ERROR_NOT_FOUND);
}

TEST(JitLink, CountsCompletedLinks) {
    // Earlier tests in the process may have added to the count, so only the difference is
    // compared.
    size_t before = qljitLinkCount();
    JitKernel kernel(callKernel("KERcount", "_Z7___twicef"), "KERcount", {testLibrary()});
    ASSERT_EQ(kernel.status(), CUDA_SUCCESS) << kernel.errorLog();
    EXPECT_EQ(qljitLinkCount(), before + 1);
}

TEST(JitLink, LibraryFunctionsAreNotEntryPoints) {
    NvvmOutcome compiled = compileNvvm(callKernel("KERonly", "_Z7___twicef"));
    ASSERT_EQ(compiled.status, NVVM_SUCCESS) << compiled.log;
    CUlinkState link = nullptr;
    ASSERT_EQ(cuLinkCreate(0, nullptr, nullptr, &link), CUDA_SUCCESS);
    ASSERT_EQ(cuLinkAddData(link, CU_JIT_INPUT_PTX, &compiled.result[0], compiled.result.size(),
                            "kernel", 0, nullptr, nullptr),
              CUDA_SUCCESS);
    // cuLinkAddData takes a non-const pointer, hence the copy. JitKernel passes the same bytes as
    // CU_JIT_INPUT_PTX, here they go in as CU_JIT_INPUT_LIBRARY; the link takes both.
    std::string library = testLibrary();
    ASSERT_EQ(cuLinkAddData(link, CU_JIT_INPUT_LIBRARY, &library[0], library.size(), "lib", 0,
                            nullptr, nullptr),
              CUDA_SUCCESS);
    void *image = nullptr;
    size_t size = 0;
    ASSERT_EQ(cuLinkComplete(link, &image, &size), CUDA_SUCCESS);
    EXPECT_GT(size, 0u);
    CUmodule module = nullptr;
    ASSERT_EQ(cuModuleLoadData(&module, image), CUDA_SUCCESS);
    // The image belongs to the link, so this must come after the load. The look-ups below show
    // that the module no longer needs it.
    ASSERT_EQ(cuLinkDestroy(link), CUDA_SUCCESS);
    CUfunction function = nullptr;
    EXPECT_EQ(cuModuleGetFunction(&function, module, "KERonly"), CUDA_SUCCESS);
    EXPECT_EQ(cuModuleGetFunction(&function, module, "@KERonly"), CUDA_ERROR_NOT_FOUND);
    // The function took part in the link, since the kernel's call was resolved, yet a look-up
    // finds entry points only.
    EXPECT_EQ(cuModuleGetFunction(&function, module, "_Z7___twicef"), CUDA_ERROR_NOT_FOUND);
    EXPECT_EQ(cuModuleUnload(module), CUDA_SUCCESS);
}

TEST(JitLink, RejectsInputsTheHostCannotRun) {
    // Starts non-empty, so the check after cuLinkCreate shows that the call empties the buffer.
    // JitKernel relies on that when it copies its own uninitialised buffer after a link without
    // errors.
    char error[256] = "unchanged";
    CUjit_option options[] = {CU_JIT_ERROR_LOG_BUFFER, CU_JIT_ERROR_LOG_BUFFER_SIZE_BYTES};
    void *values[] = {error, reinterpret_cast<void *>(sizeof(error))};
    CUlinkState link = nullptr;
    ASSERT_EQ(cuLinkCreate(2, options, values, &link), CUDA_SUCCESS);
    EXPECT_STREQ(error, "");
    char ptx[] = "//\n.version 9.0\n.target sm_75\n.address_size 64\n";
    EXPECT_EQ(cuLinkAddData(link, CU_JIT_INPUT_PTX, ptx, sizeof(ptx), "ptx", 0, nullptr, nullptr),
              CUDA_ERROR_INVALID_PTX);
    EXPECT_NE(std::strstr(error, "PTX assembly"), nullptr) << error;
    // The literal is split because a hex escape takes every hex digit that follows: in one piece,
    // the E would be read as part of the number.
    char cubin[] =
        "\x7f"
        "ELF";
    EXPECT_EQ(
        cuLinkAddData(link, CU_JIT_INPUT_CUBIN, cubin, sizeof(cubin), "cubin", 0, nullptr, nullptr),
        CUDA_ERROR_NOT_SUPPORTED);
    void *image = nullptr;
    size_t size = 0;
    // Both inputs were refused, so there is nothing to complete; the link can still be destroyed.
    EXPECT_EQ(cuLinkComplete(link, &image, &size), CUDA_ERROR_INVALID_VALUE);
    EXPECT_EQ(cuLinkDestroy(link), CUDA_SUCCESS);
    EXPECT_EQ(cuLinkAddData(nullptr, CU_JIT_INPUT_PTX, ptx, sizeof(ptx), "x", 0, nullptr, nullptr),
              CUDA_ERROR_INVALID_HANDLE);
}

TEST(JitLink, LoadsACompiledResultDirectly) {
    NvvmOutcome compiled =
        compileNvvm(nvvmText(floatBinaryKernel("KERdirect", "%r = fadd float %x, %y")));
    ASSERT_EQ(compiled.status, NVVM_SUCCESS) << compiled.log;
    CUmodule module = nullptr;
    // No length is passed, so the loader has to find the extent of the image from its content.
    ASSERT_EQ(cuModuleLoadData(&module, compiled.result.c_str()), CUDA_SUCCESS);
    CUfunction function = nullptr;
    ASSERT_EQ(cuModuleGetFunction(&function, module, "KERdirect"), CUDA_SUCCESS);
    DeviceVector<float> a{1.5f}, b{2.0f}, out{0};
    float *pa = a.data(), *pb = b.data(), *po = out.data();
    int n = 1;
    void *args[] = {&pa, &pb, &po, &n};
    ASSERT_EQ(cuLaunchKernel(function, 1, 1, 1, 1, 1, 1, 0, nullptr, args, nullptr), CUDA_SUCCESS);
    EXPECT_EQ(out[0], 3.5f);
    EXPECT_EQ(cuModuleUnload(module), CUDA_SUCCESS);
    const char garbage[] = "not an image";
    EXPECT_EQ(cuModuleLoadData(&module, garbage), CUDA_ERROR_INVALID_IMAGE);
}

TEST(JitDriver, ErrorNamesAndTexts) {
    const char *name = nullptr;
    const char *text = nullptr;
    ASSERT_EQ(cuGetErrorName(CUDA_ERROR_INVALID_PTX, &name), CUDA_SUCCESS);
    EXPECT_STREQ(name, "CUDA_ERROR_INVALID_PTX");
    ASSERT_EQ(cuGetErrorString(CUDA_ERROR_NOT_FOUND, &text), CUDA_SUCCESS);
    EXPECT_STREQ(text, "named symbol not found");
    // name still points to the text from the first call, so the null below shows that a failed
    // call overwrites it.
    EXPECT_EQ(cuGetErrorName(static_cast<CUresult>(12345), &name), CUDA_ERROR_INVALID_VALUE);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(CUDA_ERROR_INVALID_IMAGE, 200);
    EXPECT_EQ(CUDA_ERROR_LAUNCH_FAILED, 719);
}

}  // namespace
}  // namespace qljit_test
