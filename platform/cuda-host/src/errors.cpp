// The error slot and the names and texts of the statuses.
#include "state.hpp"

namespace {

// One row of the table below. Both pointers refer to string literals, so what the lookups hand out
// lives as long as the process and must not be freed by the caller.
struct StatusText {
    cudaError_t status;
    const char *name;
    const char *text;
};

// The # operator turns the enumerator itself into the name, so the two cannot drift apart:
// cudaErrorNotReady yields the name "cudaErrorNotReady" beside its value.
#define CUDAHOST_STATUS(status, text) \
    { status, #status, text }
// Searched from the top by value, so the order of the rows does not matter, but a second row for
// the same status would never be reached. A status without a row gets the fallback strings of the
// two lookups at the end.
const StatusText statusTexts[] = {
    CUDAHOST_STATUS(cudaSuccess, "no error"),
    CUDAHOST_STATUS(cudaErrorInvalidValue, "invalid argument"),
    CUDAHOST_STATUS(cudaErrorMemoryAllocation, "out of memory"),
    CUDAHOST_STATUS(cudaErrorInitializationError, "runtime initialization failed"),
    CUDAHOST_STATUS(cudaErrorCudartUnloading, "runtime is shutting down"),
    CUDAHOST_STATUS(cudaErrorInvalidConfiguration, "invalid launch configuration"),
    CUDAHOST_STATUS(cudaErrorInvalidPitchValue, "invalid pitch"),
    CUDAHOST_STATUS(cudaErrorInvalidSymbol, "invalid device symbol"),
    CUDAHOST_STATUS(cudaErrorInvalidHostPointer, "invalid host pointer"),
    CUDAHOST_STATUS(cudaErrorInvalidDevicePointer, "invalid device pointer"),
    CUDAHOST_STATUS(cudaErrorInvalidMemcpyDirection, "invalid copy direction"),
    CUDAHOST_STATUS(cudaErrorInsufficientDriver, "driver older than the runtime"),
    CUDAHOST_STATUS(cudaErrorDevicesUnavailable, "device busy or unavailable"),
    CUDAHOST_STATUS(cudaErrorMissingConfiguration, "launch without configuration"),
    CUDAHOST_STATUS(cudaErrorInvalidDeviceFunction, "invalid device function"),
    CUDAHOST_STATUS(cudaErrorNoDevice, "no device found"),
    CUDAHOST_STATUS(cudaErrorInvalidDevice, "invalid device ordinal"),
    CUDAHOST_STATUS(cudaErrorInvalidKernelImage, "invalid kernel image"),
    CUDAHOST_STATUS(cudaErrorNoKernelImageForDevice, "no kernel image for this device"),
    CUDAHOST_STATUS(cudaErrorInvalidResourceHandle, "invalid resource handle"),
    CUDAHOST_STATUS(cudaErrorIllegalState, "operation not allowed in this state"),
    CUDAHOST_STATUS(cudaErrorSymbolNotFound, "symbol not found"),
    CUDAHOST_STATUS(cudaErrorNotReady, "work not finished"),
    CUDAHOST_STATUS(cudaErrorIllegalAddress, "illegal memory access in a kernel"),
    CUDAHOST_STATUS(cudaErrorLaunchOutOfResources, "launch needs too many resources"),
    CUDAHOST_STATUS(cudaErrorLaunchTimeout, "kernel ran too long"),
    CUDAHOST_STATUS(cudaErrorAssert, "assertion failed in a kernel"),
    CUDAHOST_STATUS(cudaErrorHardwareStackError, "kernel stack fault"),
    CUDAHOST_STATUS(cudaErrorIllegalInstruction, "illegal instruction in a kernel"),
    CUDAHOST_STATUS(cudaErrorMisalignedAddress, "misaligned memory access in a kernel"),
    CUDAHOST_STATUS(cudaErrorInvalidAddressSpace, "wrong address space in a kernel"),
    CUDAHOST_STATUS(cudaErrorInvalidPc, "invalid program counter in a kernel"),
    CUDAHOST_STATUS(cudaErrorLaunchFailure, "kernel failed"),
    CUDAHOST_STATUS(cudaErrorNotPermitted, "operation not permitted"),
    CUDAHOST_STATUS(cudaErrorNotSupported, "operation not supported"),
    CUDAHOST_STATUS(cudaErrorUnknown, "unknown error"),
};
#undef CUDAHOST_STATUS

// Returns a pointer into the static table, or null for a code without a row; callers must check
// for null before they use it.
const StatusText *findStatus(cudaError_t status) {
    for (const StatusText &s : statusTexts)
        if (s.status == status) return &s;
    return nullptr;
}

}  // namespace

extern "C" {

// The slot keeps the last failure until it is read by cudaGetLastError; a
// sticky failure stays after reading too.
cudaError_t cudaGetLastError(void) {
    cudahost::Runtime &rt = cudahost::runtime();
    // Held across the read and the reset, so that a failure stored under this mutex cannot slip in
    // between them and be wiped unreported.
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    // cudaSuccess is zero, so only a real failure takes this branch. It returns before the reset
    // and leaves the ordinary slot as it was.
    if (cudaError_t sticky = rt.stickyError()) return sticky;
    cudaError_t status = rt.lastError();
    // A second call with no failure in between therefore returns cudaSuccess.
    rt.lastError() = cudaSuccess;
    return status;
}

// Gives a sticky failure the same precedence as cudaGetLastError but resets nothing, so repeated
// calls return the same status until another call changes it.
cudaError_t cudaPeekAtLastError(void) {
    cudahost::Runtime &rt = cudahost::runtime();
    std::lock_guard<std::recursive_mutex> lock(rt.mutex);
    cudaError_t sticky = rt.stickyError();
    return sticky != cudaSuccess ? sticky : rt.lastError();
}

const char *cudaGetErrorString(cudaError_t error) {
    const StatusText *s = findStatus(error);
    // A code outside the table still gets a printable string, never null.
    return s ? s->text : "unrecognized error code";
}

const char *cudaGetErrorName(cudaError_t error) {
    const StatusText *s = findStatus(error);
    // An unlisted code shares its name with the real cudaErrorUnknown; only the text from
    // cudaGetErrorString tells the two apart.
    return s ? s->name : "cudaErrorUnknown";
}

}  // extern "C"
