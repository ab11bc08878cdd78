// The device-code qualifiers, for the host compiler. Kernels are ordinary
// functions. The threads of a block run as fibers of one host thread, and
// blocks run concurrently on several host threads.
//
// Static shared variables come in two forms. CUDAHOST_SHARED(type, name,
// extents) declares `name` as a reference into the running block's shared
// arena: a buffer of the host thread that runs the block, reached through a
// thread-local pointer. The declaration leaves a small descriptor (a
// SharedSlot) among the kernel's local statics; the launcher finds the
// descriptors in the module's symbol table, gives each its offset in the
// arena, sizes the arena to fit them, fills it with garbage before every
// block (a device leaves shared memory undefined at the start of a block)
// and counts it against the shared memory limit. Whatever the kernels
// declare, the library's thread-local storage stays a few bytes.
//
// A plain __shared__ variable is a thread-local static: every block sees
// its own copy, shared by its threads, which the launcher finds, poisons and
// counts in the same way. It costs its size in the static thread-local
// storage of its module, which the C library carves out of the stack of
// every thread of the process; library code declares its shared arrays with
// CUDAHOST_SHARED instead.
#pragma once

#include <cstddef>

#define __host__
#define __device__
#define __global__
#define __constant__
#define __managed__
#define __shared__ static thread_local
#define __forceinline__ __inline__ __attribute__((always_inline))
#define __align__(n) __attribute__((aligned(n)))
#define __device_builtin__

// A kernel's launch bound travels as a patch area of that many bytes in
// front of its code, which the compiler records in the module's table of
// patch areas; the launcher reads the bound from there.
#define __launch_bounds__(maxThreads, ...) \
    __attribute__((patchable_function_entry(maxThreads, maxThreads), noinline))

// Declared visible: the stand-in's libraries are built with hidden visibility.
#pragma GCC visibility push(default)
namespace cudahost {

// The descriptor of one static shared variable of a kernel. It is constant
// initialised, so it exists before the kernel first runs; the launcher
// writes `offset` when it first looks the kernel up. A variable that no
// launch has placed (one declared outside a kernel, or in a module without
// a symbol table) gets storage of its own for each host thread instead.
struct SharedSlot {
    static constexpr unsigned long long signature = 0x7374616c53646873ull;
    static constexpr size_t unplaced = ~size_t(0);

    constexpr SharedSlot(size_t size, size_t alignment)
        : mark(signature), bytes(size), align(alignment), offset(unplaced) {}

    unsigned long long mark;  // tells a descriptor from other local statics
    size_t bytes;
    size_t align;
    volatile size_t offset;  // written by the launcher, after compilation
};

// The shared arena of the block that this host thread runs, null outside a
// launch.
extern __thread __attribute__((tls_model("initial-exec"))) unsigned char *blockSharedArena;

// The storage of a variable that no launch has placed.
void *unplacedShared(SharedSlot &slot);

__inline__ __attribute__((always_inline)) void *sharedAddress(SharedSlot &slot) {
    size_t offset = slot.offset;
    unsigned char *arena = blockSharedArena;
    if (offset != SharedSlot::unplaced && arena) return arena + offset;
    return unplacedShared(slot);
}

// Names the declared type of a variable, so that one declaration serves
// scalars and arrays.
template <typename T>
using SharedType = T;

}  // namespace cudahost

// `extents` is empty for a scalar, or the array bounds: [16][17].
#define CUDAHOST_SHARED(type, name, extents)                                   \
    static ::cudahost::SharedSlot name##_cudahost_slot{sizeof(type extents),   \
                                                       alignof(type extents)}; \
    ::cudahost::SharedType<type extents> &name =                               \
        *static_cast<::cudahost::SharedType<type extents> *>(                  \
            ::cudahost::sharedAddress(name##_cudahost_slot))

// Device code that wants to know it is running on the stand-in.
#define CUDAHOST_STANDIN 1

namespace cudahost {
// Makes a module's table of patch areas known to the launcher.
bool registerPatchAreas(const char *const *begin, const char *const *end);
}  // namespace cudahost
#pragma GCC visibility pop

// Every source that can hold device code registers its module's table once;
// the linker defines its bounds where the module has bounded kernels.
extern "C" const char *const __start___patchable_function_entries[]
    __attribute__((weak, visibility("hidden")));
extern "C" const char *const __stop___patchable_function_entries[]
    __attribute__((weak, visibility("hidden")));
namespace {
[[maybe_unused]] const bool cudahostPatchAreasRegistered = cudahost::registerPatchAreas(
    __start___patchable_function_entries, __stop___patchable_function_entries);
}  // namespace
