// The device function libraries linked into every fused kernel, in link
// order: fat binaries in the toolkit build (machine code for every supported
// architecture plus PTX), LLVM bitcode for the stand-in.
#pragma once

#include <cuda.h>

#include <cstddef>

namespace cuda {

struct DeviceLibrary {
    const char *name;
    const char *data;
    size_t size;
    CUjitInputType type;  // how the linker takes it
};

constexpr int kDeviceLibraryCount = 7;

// "arith", "cast", "exp", "hyper", "logic", "numeric", "trig".
const DeviceLibrary *deviceLibraries();

}  // namespace cuda
