// The back end of the JIT: launch geometry, the per-device kernel cache, and
// the compilation of a kernel text to PTX, linked with the device function
// libraries and loaded as a module.
#pragma once

#include <ql/defines.h>

#include <cuda.h>

#include <cstddef>
#include <functional>
#include <string>

namespace cuda {

namespace JIT {
class Node;
}

// One compiled kernel; the cache owns it for the life of the process.
struct kc_entry_t {
    CUmodule module;
    CUfunction kernel;
};

// Grid and block of a fused kernel and the blkx/blky arguments that the
// general shape reads.
struct JitGeometry {
    unsigned grid[3];
    unsigned block[2];
    int blkx;
    int blky;
};

// Linear: 256 threads a block over rows of at most 65535 blocks. General:
// 32 x 8 threads, blkx blocks per index of dimension 2 along x and blky per
// index of dimension 3 along y, the y extent folded over z past 65535.
JitGeometry jitLaunchGeometry(const dim_t dims[4], bool linear);

// The output's dimension count once trailing extents of 1 are dropped.
int jitOutputDims(const dim_t dims[4]);

// The kernel of the tree on the active device, compiled on first use.
CUfunction jitKernel(JIT::Node *root, bool linear);

// The kernel of a name text on the active device, compiled on first use from
// the text that source writes for the kernel's name ("@KER" and the text's
// hash); every kernel of the JIT shares the one cache, keyed by the name
// text, which must therefore capture everything the source depends on.
CUfunction cachedKernel(const std::string &nameText,
                        const std::function<std::string(const std::string &name)> &source);

kc_entry_t compileKernel(const char *name, std::string text);

// The PTX of an NVVM IR text, as a new[] buffer that the caller frees.
char *irToPtx(std::string text, size_t *ptxSize);

}  // namespace cuda
