// cuLink*: the driver's run-time linker. Inputs are collected as they are
// added; cuLinkComplete links them into a host image owned by the link state.
#include "cuda.h"
#include "guarded.hpp"
#include "ir_input.hpp"
#include "link_pipeline.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Points at the caller's memory without owning it. A link state keeps two of these, so the
// caller's buffers must outlive its last use of the state.
struct LogBuffer {
    char *data = nullptr;
    size_t size = 0;

    // Writes text, cut to fit and zero-terminated, as the driver fills the
    // caller's log buffers.
    void write(const std::string &text) const {
        // Has to come before size - 1, which would wrap around at 0. A buffer of 16 bytes takes at
        // most 15 characters and the zero.
        if (!data || size == 0) return;
        size_t count = std::min(text.size(), size - 1);
        std::memcpy(data, text.data(), count);
        data[count] = '\0';
    }
};

// The size is passed in the pointer's own bits, not in memory it points to, so the value must not
// be dereferenced.
size_t optionSize(void *value) { return static_cast<size_t>(reinterpret_cast<uintptr_t>(value)); }

// Reads the log options; every other option is accepted and has no effect on
// the host. Returns false for an option the driver does not know.
bool readLogOptions(unsigned count, const CUjit_option *options, void **values, LogBuffer &info,
                    LogBuffer &error) {
    if (count > 0 && (!options || !values)) return false;
    // A buffer and its size are separate options and may come in either order; if one is repeated,
    // the last wins.
    for (unsigned i = 0; i < count; ++i) {
        switch (options[i]) {
            case CU_JIT_INFO_LOG_BUFFER:
                info.data = static_cast<char *>(values[i]);
                break;
            case CU_JIT_INFO_LOG_BUFFER_SIZE_BYTES:
                info.size = optionSize(values[i]);
                break;
            case CU_JIT_ERROR_LOG_BUFFER:
                error.data = static_cast<char *>(values[i]);
                break;
            case CU_JIT_ERROR_LOG_BUFFER_SIZE_BYTES:
                error.size = optionSize(values[i]);
                break;
            default:
                if (options[i] < 0 || options[i] >= CU_JIT_NUM_OPTIONS) return false;
        }
    }
    return true;
}

}  // namespace

// Lives from cuLinkCreate_v2 to cuLinkDestroy. errors gathers messages over all calls, and image
// holds the bytes that cuLinkComplete hands out.
struct CUlinkState_st {
    std::vector<qljit::LinkInput> inputs;
    LogBuffer info;
    LogBuffer error;
    std::string errors;
    std::string image;

    // Writes the whole text gathered so far from the start of the buffer, so a short buffer keeps
    // the earliest messages.
    CUresult fail(CUresult status) {
        error.write(errors);
        return status;
    }
};

namespace qljit {
// Defined in driver.cpp.
std::atomic<size_t> &linkCount();
}

namespace {

CUresult addData(CUlinkState state, CUjitInputType type, void *data, size_t size,
                 const char *name) {
    if (!data) return CUDA_ERROR_INVALID_VALUE;
    if (type != CU_JIT_INPUT_PTX && type != CU_JIT_INPUT_LIBRARY && type != CU_JIT_INPUT_NVVM) {
        state->errors += "error   : this input kind cannot run on the host\n";
        return state->fail(CUDA_ERROR_NOT_SUPPORTED);
    }
    // PTX text may come with size 0 and is then measured up to its zero byte; the other kinds must
    // state their size. Empty text is still refused by the next check.
    if (size == 0 && type == CU_JIT_INPUT_PTX) size = std::strlen(static_cast<char *>(data));
    if (size == 0) return CUDA_ERROR_INVALID_VALUE;
    qljit::LinkInput input;
    llvm::StringRef bytes = qljit::inputBytes(data, size);
    // Copied, so the caller may free its data once the call returns, although the link happens
    // later.
    input.bytes = bytes.str();
    input.name = name && *name ? name : "<input>";
    // Bitcode counts as a library unless the caller declares it as NVVM input.
    input.library = qljit::isBitcode(bytes) && type != CU_JIT_INPUT_NVVM;
    // Checked while it is added, so the call that brings a bad input reports it, and that input
    // never joins the list.
    CUresult status = qljit::llvmWork<CUDA_ERROR_OUT_OF_MEMORY>(
        [&] { return qljit::checkInput(input, state->errors); });
    if (status != CUDA_SUCCESS) return state->fail(status);
    state->inputs.push_back(std::move(input));
    return CUDA_SUCCESS;
}

}  // namespace

extern "C" {

CUresult cuLinkCreate_v2(unsigned int numOptions, CUjit_option *options, void **optionValues,
                         CUlinkState *stateOut) {
    if (!stateOut) return CUDA_ERROR_INVALID_VALUE;
    return qljit::guarded<CUDA_ERROR_OUT_OF_MEMORY>([&] {
        LogBuffer info, error;
        if (!readLogOptions(numOptions, options, optionValues, info, error))
            return CUDA_ERROR_INVALID_VALUE;
        // Puts a zero at the start of each buffer, so that a caller who reads it before any
        // message finds an empty string.
        info.write("");
        error.write("");
        auto *state = new CUlinkState_st();
        state->info = info;
        state->error = error;
        *stateOut = state;
        return CUDA_SUCCESS;
    });
}

CUresult cuLinkAddData_v2(CUlinkState state, CUjitInputType type, void *data, size_t size,
                          const char *name, unsigned int numOptions, CUjit_option *options,
                          void **optionValues) {
    if (!state) return CUDA_ERROR_INVALID_HANDLE;
    // Options given here are checked, but their buffers are dropped: messages go to those given at
    // creation.
    LogBuffer unusedInfo, unusedError;
    if (!readLogOptions(numOptions, options, optionValues, unusedInfo, unusedError))
        return CUDA_ERROR_INVALID_VALUE;
    return qljit::guarded<CUDA_ERROR_OUT_OF_MEMORY>(
        [&] { return addData(state, type, data, size, name); });
}

CUresult cuLinkComplete(CUlinkState state, void **cubinOut, size_t *sizeOut) {
    if (!state) return CUDA_ERROR_INVALID_HANDLE;
    if (!cubinOut || !sizeOut) return CUDA_ERROR_INVALID_VALUE;
    return qljit::guarded<CUDA_ERROR_OUT_OF_MEMORY>([&] {
        if (state->inputs.empty()) {
            state->errors += "error   : no input to link\n";
            return state->fail(CUDA_ERROR_INVALID_VALUE);
        }
        // A second call links all inputs again, so the pointer and size from an earlier call no
        // longer hold.
        state->image.clear();
        CUresult status = qljit::llvmWork<CUDA_ERROR_OUT_OF_MEMORY>(
            [&] { return qljit::linkImage(state->inputs, state->image, state->errors); });
        // Added here so that the caller's error log names the cause; fail then writes it out with
        // the rest.
        if (status == CUDA_ERROR_OUT_OF_MEMORY) state->errors += "error   : out of memory\n";
        if (status != CUDA_SUCCESS) return state->fail(status);
        ++qljit::linkCount();
        state->info.write("info    : linked " + std::to_string(state->inputs.size()) +
                          " inputs for the host\n");
        *cubinOut = state->image.data();
        *sizeOut = state->image.size();
        return CUDA_SUCCESS;
    });
}

CUresult cuLinkDestroy(CUlinkState state) {
    if (!state) return CUDA_ERROR_INVALID_HANDLE;
    // Frees the image as well, so the caller must have loaded or copied what cuLinkComplete
    // returned.
    delete state;
    return CUDA_SUCCESS;
}

}  // extern "C"
