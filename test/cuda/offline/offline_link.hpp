// The library's kernel link run without a GPU: the driver's link calls over
// the toolkit's nvJitLink for sm_75, so the offline checks link exactly the
// inputs the library links, of the same kinds, in the same order, through
// the library's own linkKernel.
#pragma once

#include <jit/link.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace offline {

// create/addData/complete/destroy over nvJitLink. Input kinds map to
// nvJitLink's; the log buffers of the options receive its logs.
const cuda::LinkCalls &nvJitLinkCalls();

// The PTX of an IR text through the library's libNVVM path.
std::string irToPtx(const std::string &text);

// The loadable image of a kernel's IR text: libNVVM, then the library's link
// over nvJitLink, with the library's own device libraries unless others are
// given. Throws QlError (with the linker's log) on failure.
std::vector<char> kernelImage(const char *name, const std::string &text,
                              const cuda::DeviceLibrary *libraries = nullptr);

// The device libraries as PTX for sm_75 alone, the way the JIT linked them
// before it took fat binaries (for the link benchmark).
const cuda::DeviceLibrary *ptxLibraries();

}  // namespace offline
