// What the launcher learns about a host-compiled kernel from its module:
// the launch bound and the kernel's own __shared__ variables. Internal to
// the stand-in.
#pragma once

#include <cstddef>
#include <vector>

namespace cudahost {

// A thread-local variable of a module: this host thread's copy is at
// offset `offset` of the module's thread-local block.
struct SharedVariable {
    size_t module;
    size_t offset;
    size_t bytes;
};

struct KernelImage {
    unsigned bound = 0;                  // __launch_bounds__, 0 where there is none
    std::vector<SharedVariable> shared;  // the __shared__ variables declared in the kernel
    size_t staticSharedBytes = 0;
};

// Looked up once per kernel (from the module's symbol table, where the
// module has one) and kept.
const KernelImage &kernelImage(const void *kernel);

// This host thread's copy of a variable.
void *threadCopy(const SharedVariable &variable);

}  // namespace cudahost
