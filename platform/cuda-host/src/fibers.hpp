// Execution of a launch: every block in turn, the threads of a block as
// fibers on reused stacks. Internal to the stand-in.
#pragma once

#include <string>

#include "cudahost/launch.hpp"

namespace cudahost {

// Runs the grid; returns cudaSuccess, or the failure of a thread (a trap, an
// exception, a deadlock at a barrier) with a readable `diagnostic`.
cudaError_t runGrid(const LaunchConfig &config, ThreadBody body, void *context,
                    std::string &diagnostic);

// Whether a launch is running (a kernel cannot launch another one here).
bool insideLaunch();

}  // namespace cudahost
