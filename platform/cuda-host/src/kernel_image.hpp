// What the launcher learns about a host-compiled kernel from its module:
// the launch bound and the kernel's own static shared variables. Internal
// to the stand-in.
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

// The alignment of a block's arena, and so the largest a variable can ask.
constexpr size_t arenaAlignment = 256;

struct KernelImage {
    unsigned bound = 0;                  // __launch_bounds__, 0 where there is none
    std::vector<SharedVariable> shared;  // the plain __shared__ variables declared in the kernel
    size_t arenaBytes = 0;               // the block's arena, which holds the placed variables
    size_t staticSharedBytes = 0;        // the arena and the plain variables together
};

// Looked up once per kernel (from the module's symbol table, where the
// module has one) and kept.
const KernelImage &kernelImage(const void *kernel);

// This host thread's copy of a variable.
void *threadCopy(const SharedVariable &variable);

}  // namespace cudahost
