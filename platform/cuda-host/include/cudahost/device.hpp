// Device code on the host: built-in index variables, barriers, warp
// shuffles and votes. The launcher sets the built-in variables before it
// resumes a thread; barriers and warp operations suspend the calling thread
// until every thread they wait for has arrived (threads that have returned
// count as arrived). Each block barrier carries the place of its call, so
// that threads waiting at two different barriers fail the launch instead of
// releasing each other.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "atomics.hpp"
#include "device_math.hpp"
#include "qualifiers.hpp"
#include "vector_types.hpp"

// Declared visible: the stand-in's libraries are built with hidden visibility.
#pragma GCC visibility push(default)

// Each host thread runs one block at a time, so the built-in variables are
// per host thread. They live in the stand-in's namespace, which device code
// sees through the using-declarations: a program's own global of the same
// name (a gridDim of its own) is another variable and links beside them.
namespace cudahost {
#define CUDAHOST_BUILTIN extern __thread __attribute__((tls_model("initial-exec")))
CUDAHOST_BUILTIN uint3 threadIdx;
CUDAHOST_BUILTIN uint3 blockIdx;
CUDAHOST_BUILTIN dim3 blockDim;
CUDAHOST_BUILTIN dim3 gridDim;
#undef CUDAHOST_BUILTIN
}  // namespace cudahost
using cudahost::blockDim;
using cudahost::blockIdx;
using cudahost::gridDim;
using cudahost::threadIdx;
constexpr int warpSize = 32;

namespace cudahost {
namespace detail {

struct BarrierResult {
    int count;         // threads that arrived with a true predicate
    int participants;  // threads that arrived
};
// Where a barrier is called in the source.
struct BarrierSite {
    const char *file;
    int line;
};
// Block-wide barrier at `site`; outside a launch it returns at once.
BarrierResult blockBarrier(int predicate, BarrierSite site);

struct WarpResult {
    unsigned long long value;  // the value of the source lane
    unsigned int ballot;       // predicate bits of the participating lanes
    unsigned int members;      // the participating lanes
};
// Warp-wide exchange among the lanes of `mask` that have not returned.
// Every lane offers `value` and asks for the value of `sourceLane` (its own
// when the source is outside the warp or did not take part).
WarpResult warpExchange(unsigned int mask, unsigned long long value, int sourceLane,
                        bool predicate);

// Ends the calling thread's launch with a launch failure.
[[noreturn]] void trap();

inline unsigned int linearThreadId() {
    return threadIdx.x + blockDim.x * (threadIdx.y + blockDim.y * threadIdx.z);
}
inline int laneId() { return int(linearThreadId() % 32u); }

template <typename T>
inline unsigned long long toBits(T v) {
    static_assert(sizeof(T) <= 8 && std::is_trivially_copyable<T>::value,
                  "warp exchanges move values of at most 8 bytes");
    unsigned long long bits = 0;
    std::memcpy(&bits, &v, sizeof(T));
    return bits;
}
template <typename T>
inline T fromBits(unsigned long long bits) {
    T v;
    std::memcpy(&v, &bits, sizeof(T));
    return v;
}
template <typename T>
inline T shuffle(unsigned int mask, T var, int source) {
    return fromBits<T>(warpExchange(mask, toBits(var), source, false).value);
}

}  // namespace detail
}  // namespace cudahost

// The defaulted arguments are the caller's file and line.
inline void __syncthreads(const char *file = __builtin_FILE(), int line = __builtin_LINE()) {
    cudahost::detail::blockBarrier(0, {file, line});
}
inline int __syncthreads_count(int predicate, const char *file = __builtin_FILE(),
                               int line = __builtin_LINE()) {
    return cudahost::detail::blockBarrier(predicate, {file, line}).count;
}
inline int __syncthreads_and(int predicate, const char *file = __builtin_FILE(),
                             int line = __builtin_LINE()) {
    auto r = cudahost::detail::blockBarrier(predicate, {file, line});
    return r.count == r.participants;
}
inline int __syncthreads_or(int predicate, const char *file = __builtin_FILE(),
                            int line = __builtin_LINE()) {
    return cudahost::detail::blockBarrier(predicate, {file, line}).count != 0;
}
inline void __syncwarp(unsigned int mask = 0xffffffffu) {
    cudahost::detail::warpExchange(mask, 0, -1, false);
}

// Blocks run on several host threads: fences are the host's. The threads of
// one block share a host thread, so a block-scope fence only has to keep the
// compiler from moving memory accesses across it.
inline void __threadfence() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
inline void __threadfence_block() { __atomic_signal_fence(__ATOMIC_SEQ_CST); }
inline void __threadfence_system() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
[[noreturn]] inline void __trap() { cudahost::detail::trap(); }

template <typename T>
inline T __ldg(const T *p) {
    return *p;
}

// Shuffles, for the value types the device offers; `width` is a power of
// two up to 32 that splits the warp into segments.
#define CUDAHOST_SHUFFLES(T)                                                                  \
    inline T __shfl_sync(unsigned int mask, T var, int srcLane, int width = 32) {             \
        int lane = cudahost::detail::laneId();                                                \
        int source = (lane & ~(width - 1)) + (srcLane & (width - 1));                         \
        return cudahost::detail::shuffle(mask, var, source);                                  \
    }                                                                                         \
    inline T __shfl_up_sync(unsigned int mask, T var, unsigned int delta, int width = 32) {   \
        int lane = cudahost::detail::laneId();                                                \
        int source = (lane & (width - 1)) < int(delta) ? lane : lane - int(delta);            \
        return cudahost::detail::shuffle(mask, var, source);                                  \
    }                                                                                         \
    inline T __shfl_down_sync(unsigned int mask, T var, unsigned int delta, int width = 32) { \
        int lane = cudahost::detail::laneId();                                                \
        int source = (lane & (width - 1)) + int(delta) >= width ? lane : lane + int(delta);   \
        return cudahost::detail::shuffle(mask, var, source);                                  \
    }                                                                                         \
    inline T __shfl_xor_sync(unsigned int mask, T var, int laneMask, int width = 32) {        \
        int lane = cudahost::detail::laneId();                                                \
        int source = lane ^ laneMask;                                                         \
        if (source >= (lane & ~(width - 1)) + width) source = lane;                           \
        return cudahost::detail::shuffle(mask, var, source);                                  \
    }

CUDAHOST_SHUFFLES(int)
CUDAHOST_SHUFFLES(unsigned int)
CUDAHOST_SHUFFLES(long)
CUDAHOST_SHUFFLES(unsigned long)
CUDAHOST_SHUFFLES(long long)
CUDAHOST_SHUFFLES(unsigned long long)
CUDAHOST_SHUFFLES(float)
CUDAHOST_SHUFFLES(double)
#undef CUDAHOST_SHUFFLES

inline unsigned int __ballot_sync(unsigned int mask, int predicate) {
    return cudahost::detail::warpExchange(mask, 0, -1, predicate != 0).ballot;
}
inline int __any_sync(unsigned int mask, int predicate) {
    return __ballot_sync(mask, predicate) != 0;
}
inline int __all_sync(unsigned int mask, int predicate) {
    auto r = cudahost::detail::warpExchange(mask, 0, -1, predicate != 0);
    return r.ballot == r.members;
}

#pragma GCC visibility pop
