// The link of a generated kernel: its PTX first, then the device libraries
// as the linker takes them (fat binaries on a GPU, so only the kernel's own
// PTX is compiled there).
#include <jit/link.hpp>

#include <jit/driver.hpp>

#include <core/address_space.hpp>
#include <core/err_common.hpp>

#include <cstdio>
#include <string>

namespace cuda {

namespace {

// Links a kernel's PTX with the device libraries through a table of link calls and lends the
// finished image to a callback. Each step is checked, and a failure becomes an exception that
// carries the linker's error log. The link state is destroyed on every way out, which also ends
// the image's life, so the callback must finish with it before returning.
constexpr size_t kLogSize = 8192;

struct LinkState {
    const LinkCalls &calls;
    CUlinkState state = nullptr;
    ~LinkState() {
        // A failed create leaves the state null, and then there is nothing to destroy.
        if (state) calls.destroy(state);
    }
};

}  // namespace

void throwDriverError(const char *function, int line, CUresult result, const char *log) {
    const bool memory = result == CUDA_ERROR_OUT_OF_MEMORY;
    std::string msg = "CU Error (" + std::to_string((int)result) + ")";
    if (memory) msg += ": out of memory" + common::addressLimitNote();
    msg += '\n';
    if (log && *log) {
        msg += log;
        if (msg.back() != '\n') msg += '\n';
    }
    throw common::QlError(function, QL_FILE_, line, msg,
                          memory ? QL_ERR_OUT_OF_MEMORY : QL_ERR_INTERNAL);
}

const LinkCalls &driverLinkCalls() {
    static const LinkCalls calls = {driver::linkCreate, driver::linkAddData, driver::linkComplete,
                                    driver::linkDestroy};
    return calls;
}

void linkKernel(const LinkCalls &calls, const char *name, const char *ptx, size_t ptxSize,
                const std::function<void(const void *image, size_t size)> &use,
                const DeviceLibrary *libraries) {
    // Zeroed, so that a failure before the linker writes anything reads as an empty log. The
    // buffers and option arrays are declared before the link state and so outlive it, as the
    // linker may write to them until it is destroyed.
    char infoLog[kLogSize] = {};
    char errorLog[kLogSize] = {};
    CUjit_option options[] = {CU_JIT_INFO_LOG_BUFFER, CU_JIT_INFO_LOG_BUFFER_SIZE_BYTES,
                              CU_JIT_ERROR_LOG_BUFFER, CU_JIT_ERROR_LOG_BUFFER_SIZE_BYTES,
                              CU_JIT_LOG_VERBOSE};
    // Sizes and flags travel by value inside the pointer slots; each entry belongs to the option
    // at the same position.
    void *values[] = {infoLog, (void *)kLogSize, errorLog, (void *)kLogSize, (void *)(size_t)1};

// A macro, so that the reported line is that of the failing step.
#define QL_LINK_CHECK(CALL)                                                                        \
    do {                                                                                           \
        const CUresult _res = (CALL);                                                              \
        if (_res != CUDA_SUCCESS) throwDriverError(__PRETTY_FUNCTION__, __LINE__, _res, errorLog); \
    } while (0)

    LinkState link{calls};
    QL_LINK_CHECK(calls.create(5, options, values, &link.state));
    QL_LINK_CHECK(
        calls.addData(link.state, CU_JIT_INPUT_PTX, const_cast<char *>(ptx), ptxSize, name));
    const DeviceLibrary *libs = libraries ? libraries : deviceLibraries();
    for (int i = 0; i < kDeviceLibraryCount; ++i)
        QL_LINK_CHECK(calls.addData(link.state, libs[i].type, const_cast<char *>(libs[i].data),
                                    libs[i].size, libs[i].name));

    void *image = nullptr;
    size_t imageSize = 0;
    QL_LINK_CHECK(calls.complete(link.state, &image, &imageSize));
#undef QL_LINK_CHECK
    // Called while link is still in scope, because the image belongs to the link state.
    use(image, imageSize);
}

}  // namespace cuda
