// The link of a generated kernel with the device function libraries into an
// image the driver loads. The link calls come in a table so that the
// toolkit's offline check runs this same sequence (inputs, their kinds and
// order, options) over a linker that needs no GPU.
#pragma once

#include <jit/libraries.hpp>

#include <cuda.h>

#include <cstddef>
#include <functional>

namespace cuda {

// Throws the failure of a link or load call of the driver: QlError
// QL_ERR_INTERNAL, "CU Error (n)", or for a lack of memory (on the host, as
// the JIT's compile, link and load need it, or on the device)
// QL_ERR_OUT_OF_MEMORY, "CU Error (2): out of memory" with the note of the
// process's address-space limit; then log, when there is one.
[[noreturn]] void throwDriverError(const char *function, int line, CUresult result,
                                   const char *log = nullptr);

struct LinkCalls {
    CUresult (*create)(unsigned n, CUjit_option *options, void **values, CUlinkState *state);
    CUresult (*addData)(CUlinkState state, CUjitInputType type, void *data, size_t size,
                        const char *name);
    CUresult (*complete)(CUlinkState state, void **image, size_t *size);
    CUresult (*destroy)(CUlinkState state);
};

// The driver's link calls, which the library uses.
const LinkCalls &driverLinkCalls();

// Links the PTX of kernel `name` with every device library (the embedded
// ones unless `libraries` names kDeviceLibraryCount others) and hands the
// image to `use` while it is valid. A failure throws as throwDriverError
// does, with the linker's error log.
void linkKernel(const LinkCalls &calls, const char *name, const char *ptx, size_t ptxSize,
                const std::function<void(const void *image, size_t size)> &use,
                const DeviceLibrary *libraries = nullptr);

}  // namespace cuda
