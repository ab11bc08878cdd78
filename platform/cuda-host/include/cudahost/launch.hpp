// The host launcher. A kernel is an ordinary function; a launch binds its
// arguments once (converted to the parameter types, as the device receives
// them) and runs the function once per thread of the grid, the threads of a
// block as fibers so that barriers and warp operations are real.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "types.hpp"

namespace cudahost {

struct LaunchConfig {
    dim3 grid;
    dim3 block;
    size_t sharedBytes;
    cudaStream_t stream;
};

// Runs `body(context)` for every thread of the grid after checking the
// configuration as a device would; records the launch in the log and sets
// the error slot on refusal. `sourceName` names the kernel where its symbol
// cannot be resolved; `kernel` identifies the function.
using ThreadBody = void (*)(void *context);
cudaError_t launchKernel(const char *sourceName, const void *kernel, const LaunchConfig &config,
                         ThreadBody body, void *context);

// The dynamic shared memory of the running block (48 KiB, 256-byte aligned).
void *dynamicSharedMemory();

template <typename... Params, typename... Args>
cudaError_t launch(const char *sourceName, void (*kernel)(Params...), dim3 grid, dim3 block,
                   size_t sharedBytes, cudaStream_t stream, Args &&...args) {
    static_assert(sizeof...(Params) == sizeof...(Args), "kernel launched with a wrong argument count");
    struct Bound {
        void (*kernel)(Params...);
        std::tuple<std::decay_t<Params>...> args;
    };
    Bound bound{kernel, std::tuple<std::decay_t<Params>...>(std::forward<Args>(args)...)};
    ThreadBody body = [](void *context) {
        Bound &b = *static_cast<Bound *>(context);
        std::apply(b.kernel, b.args);
    };
    return launchKernel(sourceName, reinterpret_cast<const void *>(kernel),
                        LaunchConfig{grid, block, sharedBytes, stream}, body, &bound);
}

}  // namespace cudahost
