// The device-code qualifiers, for the host compiler. Kernels are ordinary
// functions. The threads of a block run as fibers of one host thread, and
// blocks run concurrently on several host threads, so __shared__ variables
// are thread-local statics: every block sees its own copy, shared by its
// threads. The launcher finds a kernel's own __shared__ variables in the
// module's symbol table, fills them with garbage before every block (a
// device leaves shared memory undefined at the start of a block) and counts
// them against the shared memory limit.
#pragma once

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

// Device code that wants to know it is running on the stand-in.
#define CUDAHOST_STANDIN 1

namespace cudahost {
// Makes a module's table of patch areas known to the launcher.
bool registerPatchAreas(const char *const *begin, const char *const *end);
}  // namespace cudahost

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
