// The host launcher. A kernel is an ordinary function; a launch binds its
// arguments once (converted to the parameter types, as the device receives
// them) and runs the function once per thread of the grid, the threads of a
// block as fibers so that barriers and warp operations are real.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "types.hpp"

// Declared visible: the stand-in's libraries are built with hidden visibility.
#pragma GCC visibility push(default)

namespace cudahost {

struct LaunchConfig {
    dim3 grid;
    dim3 block;
    size_t sharedBytes;
    cudaStream_t stream;
};

// The device addresses a launch hands to its kernel: pointer arguments, and
// the `pointer` member of parameter records. Each must lie in device memory
// of the current device (or be null), as a device faults on anything else.
using LaunchPointers = std::vector<const void *>;

// Runs `body(context)` for every thread of the grid after checking the
// configuration as a device would; records the launch in the log and sets
// the error slot on refusal. `sourceName` names the kernel where its symbol
// cannot be resolved; `kernel` identifies the function. The launcher keeps
// `context` alive until the work has run (in the asynchronous mode, until
// the next synchronisation).
using ThreadBody = void (*)(void *context);
cudaError_t launchKernel(const char *sourceName, const void *kernel, const LaunchConfig &config,
                         ThreadBody body, std::shared_ptr<void> context,
                         const LaunchPointers &pointers);

// A launch whose `run(context)` runs the whole grid by itself (an entry
// point of the JIT): checked against the sticky error, an injected launch
// fault, the stream and the addresses it is given, then run or queued like
// any other launch. It is not entered in the launch log (the JIT keeps its
// own).
cudaError_t launchGrid(const char *name, cudaStream_t stream, ThreadBody run,
                       std::shared_ptr<void> context, const LaunchPointers &pointers);

// Work of a CUDA library routine (the BLAS and solver stand-ins): checked
// like a launch of the JIT, then run now or queued in stream order. Every
// operand range must lie in one allocation of the current device, or the
// work faults with cudaErrorIllegalAddress as a kernel would. The work
// returns the status it ends with (cudaErrorIllegalAddress for a read that
// its data sends outside its operands, such as a pivot out of range).
struct DeviceRange {
    const void *pointer;
    size_t bytes;
};
using DeviceRanges = std::vector<DeviceRange>;
using LibraryWork = std::function<cudaError_t()>;
cudaError_t launchLibraryWork(const char *name, cudaStream_t stream, LibraryWork work,
                              const DeviceRanges &ranges);

// The dynamic shared memory of the running block (48 KiB, 256-byte aligned).
void *dynamicSharedMemory();

namespace detail {

template <typename T, typename = void>
struct HasPointerMember : std::false_type {};
template <typename T>
struct HasPointerMember<T, std::void_t<decltype(std::declval<const T &>().pointer)>>
    : std::is_pointer<decltype(std::declval<const T &>().pointer)> {};

template <typename T>
void collectPointer(LaunchPointers &out, const T &arg) {
    if constexpr (std::is_pointer<T>::value) {
        out.push_back(static_cast<const void *>(arg));
    } else if constexpr (HasPointerMember<T>::value) {
        out.push_back(static_cast<const void *>(arg.pointer));
    }
}

}  // namespace detail

template <typename... Params, typename... Args>
cudaError_t launch(const char *sourceName, void (*kernel)(Params...), dim3 grid, dim3 block,
                   size_t sharedBytes, cudaStream_t stream, Args &&...args) {
    static_assert(sizeof...(Params) == sizeof...(Args),
                  "kernel launched with a wrong argument count");
    struct Bound {
        void (*kernel)(Params...);
        std::tuple<std::decay_t<Params>...> args;
    };
    auto bound = std::make_shared<Bound>(
        Bound{kernel, std::tuple<std::decay_t<Params>...>(std::forward<Args>(args)...)});
    LaunchPointers pointers;
    std::apply([&](const auto &...a) { (detail::collectPointer(pointers, a), ...); }, bound->args);
    ThreadBody body = [](void *context) {
        Bound &b = *static_cast<Bound *>(context);
        std::apply(b.kernel, b.args);
    };
    return launchKernel(sourceName, reinterpret_cast<const void *>(kernel),
                        LaunchConfig{grid, block, sharedBytes, stream}, body, std::move(bound),
                        pointers);
}

}  // namespace cudahost

#pragma GCC visibility pop
