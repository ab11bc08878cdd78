// Execution of a launch: blocks on a pool of host threads, the threads of a
// block as fibers on reused stacks. Internal to the stand-in.
#pragma once

#include <string>

#include "cudahost/control.hpp"
#include "cudahost/launch.hpp"
#include "kernel_image.hpp"

namespace cudahost {

// Runs the grid; returns cudaSuccess, or the failure of a thread (a trap, an
// exception, a deadlock at a barrier) with a readable `diagnostic`. In the
// random order each launch draws its order from `seed`; every block starts
// with the kernel's shared memory filled with garbage.
cudaError_t runGrid(const LaunchConfig &config, const KernelImage &image, ThreadBody body,
                    void *context, const ExecutionConfig &execution, unsigned long long seed,
                    std::string &diagnostic);

// Whether the calling host thread runs a kernel (which cannot launch another).
bool insideLaunch();

}  // namespace cudahost
