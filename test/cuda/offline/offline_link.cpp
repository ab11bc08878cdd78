/*
 * Puts functions with the driver's link signatures on top of nvJitLink, so that cuda::linkKernel
 * can link a kernel where no GPU is present. A kernel's IR text first becomes PTX, which
 * linkKernel takes together with the table of these functions. The calls share one CUlinkState_st:
 * create fills it from the options, addData feeds its linker handle, complete stores the linked
 * image in it and destroy frees both. The image lives no longer than its state, so kernelImage
 * copies the bytes out while linkKernel runs.
 */
#include "offline_link.hpp"

#include <jit/compile.hpp>

#include <nvJitLink.h>

#include <algorithm>
#include <cstring>
#include <memory>

// The PTX libraries, embedded in the offline checks alone.
namespace cuda {
namespace jit_ptx {
#define QL_DECLARE_PTX(NAME)        \
    extern const char NAME##_ptx[]; \
    extern const size_t NAME##_ptx_len;
QL_JIT_LIBRARIES(QL_DECLARE_PTX)
#undef QL_DECLARE_PTX
}  // namespace jit_ptx
}  // namespace cuda

// The link state of the offline calls; the library sees only the pointer.
struct CUlinkState_st {
    nvJitLinkHandle handle = nullptr;
    // Both log buffers belong to whoever passed the options: destroy does not free them, and they
    // must outlive the link. One left null is skipped by copyLog.
    char *infoLog = nullptr;
    size_t infoSize = 0;
    char *errorLog = nullptr;
    size_t errorSize = 0;
    // complete hands out a pointer into this vector, so that pointer dies with the state.
    std::vector<char> image;
};

namespace offline {

namespace {

CUresult asDriverResult(nvJitLinkResult result) {
    switch (result) {
        case NVJITLINK_SUCCESS:
            return CUDA_SUCCESS;
        case NVJITLINK_ERROR_UNRECOGNIZED_OPTION:
        case NVJITLINK_ERROR_MISSING_ARCH:
        case NVJITLINK_ERROR_INVALID_INPUT:
            return CUDA_ERROR_INVALID_VALUE;
        case NVJITLINK_ERROR_PTX_COMPILE:
            return CUDA_ERROR_INVALID_PTX;
        case NVJITLINK_ERROR_INTERNAL:
            return CUDA_ERROR_UNKNOWN;
        default:
            return CUDA_ERROR_INVALID_IMAGE;
    }
}

nvJitLinkInputType asLinkInput(CUjitInputType type) {
    switch (type) {
        case CU_JIT_INPUT_CUBIN:
            return NVJITLINK_INPUT_CUBIN;
        case CU_JIT_INPUT_PTX:
            return NVJITLINK_INPUT_PTX;
        case CU_JIT_INPUT_FATBINARY:
            return NVJITLINK_INPUT_FATBIN;
        case CU_JIT_INPUT_OBJECT:
            return NVJITLINK_INPUT_OBJECT;
        case CU_JIT_INPUT_LIBRARY:
            return NVJITLINK_INPUT_LIBRARY;
        default:
            return NVJITLINK_INPUT_NONE;
    }
}

// Copies a log of nvJitLink into a buffer of the options, cut to its size.
void copyLog(nvJitLinkHandle handle, bool error, char *buffer, size_t size) {
    // Besides leaving no room to write, a size of zero would make size - 1 below wrap to a huge
    // count.
    if (!buffer || size == 0) return;
    size_t length = 0;
    const nvJitLinkResult sized = error ? nvJitLinkGetErrorLogSize(handle, &length)
                                        : nvJitLinkGetInfoLogSize(handle, &length);
    // The spare byte keeps the text terminated even if the reported length leaves out the zero.
    // When the size query fails, the text stays empty and the buffer receives an empty string.
    std::string text(length + 1, '\0');
    if (sized == NVJITLINK_SUCCESS && length > 0)
        error ? nvJitLinkGetErrorLog(handle, &text[0]) : nvJitLinkGetInfoLog(handle, &text[0]);
    // strlen drops a terminator that the length may have counted. With size 8 and a log of 20
    // characters, 7 are copied and buffer[7] gets the zero.
    const size_t n = std::min(std::strlen(text.c_str()), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void copyLogs(CUlinkState state) {
    copyLog(state->handle, false, state->infoLog, state->infoSize);
    copyLog(state->handle, true, state->errorLog, state->errorSize);
}

CUresult create(unsigned n, CUjit_option *options, void **values, CUlinkState *out) {
    auto state = std::make_unique<CUlinkState_st>();
    std::vector<const char *> flags = {"-arch=sm_75"};
    for (unsigned i = 0; i < n; ++i) {
        // Driver options carry plain numbers in the pointer itself: a buffer size of 4096 arrives
        // as the pointer value 4096, not as an address to read.
        const size_t value = reinterpret_cast<size_t>(values[i]);
        switch (options[i]) {
            case CU_JIT_INFO_LOG_BUFFER:
                state->infoLog = static_cast<char *>(values[i]);
                break;
            case CU_JIT_INFO_LOG_BUFFER_SIZE_BYTES:
                state->infoSize = value;
                break;
            case CU_JIT_ERROR_LOG_BUFFER:
                state->errorLog = static_cast<char *>(values[i]);
                break;
            case CU_JIT_ERROR_LOG_BUFFER_SIZE_BYTES:
                state->errorSize = value;
                break;
            case CU_JIT_LOG_VERBOSE:
                if (value) flags.push_back("-verbose");
                break;
            // An option with no counterpart here fails the call instead of being dropped; the
            // unique_ptr frees the state and *out stays unwritten.
            default:
                return CUDA_ERROR_INVALID_VALUE;
        }
    }
    const nvJitLinkResult made =
        nvJitLinkCreate(&state->handle, (uint32_t)flags.size(), flags.data());
    if (made != NVJITLINK_SUCCESS) return asDriverResult(made);
    *out = state.release();
    return CUDA_SUCCESS;
}

CUresult addData(CUlinkState state, CUjitInputType type, void *data, size_t size,
                 const char *name) {
    const nvJitLinkInputType kind = asLinkInput(type);
    if (kind == NVJITLINK_INPUT_NONE) return CUDA_ERROR_INVALID_VALUE;
    const nvJitLinkResult added = nvJitLinkAddData(state->handle, kind, data, size, name);
    // Only a failure copies the logs here; complete copies them in either outcome.
    if (added != NVJITLINK_SUCCESS) copyLogs(state);
    return asDriverResult(added);
}

CUresult complete(CUlinkState state, void **image, size_t *size) {
    nvJitLinkResult done = nvJitLinkComplete(state->handle);
    // Comes before any return, so a failed link still leaves its error log in the caller's
    // buffers.
    copyLogs(state);
    size_t bytes = 0;
    if (done == NVJITLINK_SUCCESS) done = nvJitLinkGetLinkedCubinSize(state->handle, &bytes);
    if (done == NVJITLINK_SUCCESS) {
        state->image.resize(bytes);
        done = nvJitLinkGetLinkedCubin(state->handle, state->image.data());
    }
    if (done != NVJITLINK_SUCCESS) return asDriverResult(done);
    *image = state->image.data();
    *size = state->image.size();
    return CUDA_SUCCESS;
}

CUresult destroy(CUlinkState state) {
    // The handle is a member of the state, so the linker has to go before the delete.
    nvJitLinkDestroy(&state->handle);
    delete state;
    return CUDA_SUCCESS;
}

}  // namespace

const cuda::LinkCalls &nvJitLinkCalls() {
    static const cuda::LinkCalls calls = {create, addData, complete, destroy};
    return calls;
}

std::string irToPtx(const std::string &text) {
    size_t size = 0;
    std::unique_ptr<char[]> ptx(cuda::irToPtx(text, &size));
    return std::string(ptx.get(), size);
}

std::vector<char> kernelImage(const char *name, const std::string &text,
                              const cuda::DeviceLibrary *libraries) {
    const std::string ptx = irToPtx(text);
    std::vector<char> image;
    cuda::linkKernel(
        nvJitLinkCalls(), name, ptx.data(), ptx.size(),
        [&](const void *data, size_t size) {
            // A copy is needed because the bytes belong to the link state, which destroy deletes.
            image.assign(static_cast<const char *>(data), static_cast<const char *>(data) + size);
        },
        libraries);
    return image;
}

const cuda::DeviceLibrary *ptxLibraries() {
    // A PTX text goes to the linker with its terminating zero.
#define QL_PTX_ENTRY(NAME) \
    {#NAME, cuda::jit_ptx::NAME##_ptx, cuda::jit_ptx::NAME##_ptx_len + 1, CU_JIT_INPUT_PTX},
    static const cuda::DeviceLibrary table[cuda::kDeviceLibraryCount] = {
        QL_JIT_LIBRARIES(QL_PTX_ENTRY)};
#undef QL_PTX_ENTRY
    return table;
}

}  // namespace offline
