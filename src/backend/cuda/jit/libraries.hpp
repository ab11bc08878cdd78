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

// The libraries, each as X(name), in link order.
#define QL_JIT_LIBRARIES(X) X(arith) X(cast) X(exp) X(hyper) X(logic) X(numeric) X(trig)
constexpr int kDeviceLibraryCount = 7;

// "arith", "cast", "exp", "hyper", "logic", "numeric", "trig".
const DeviceLibrary *deviceLibraries();

}  // namespace cuda
