// The device function libraries linked into every fused kernel, in link
// order: PTX in the toolkit build, LLVM bitcode for the stand-in.
#pragma once

#include <cstddef>

namespace cuda {

struct DeviceLibrary {
    const char *name;
    const char *data;
    size_t size;  // a PTX text's size counts its terminating zero
};

constexpr int kDeviceLibraryCount = 7;

// "arith", "cast", "exp", "hyper", "logic", "numeric", "trig".
const DeviceLibrary *deviceLibraries();

}  // namespace cuda
