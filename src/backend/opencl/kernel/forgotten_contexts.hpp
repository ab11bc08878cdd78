// The contexts whose entries were deleted (kernel::forgetContext, called
// while the context is still alive). The shared caches drop their programs
// at once; the thread-local tables of kernel objects, which no other thread
// may touch, drop theirs at their thread's next lookup: each compares the
// count below with the one it saw last (one atomic load), and on a change
// drops what it holds of the contexts gone since. Their kernels keep their
// context alive, and a context's handle may be given to a new context once
// it is released, so nothing of a forgotten context may stay keyed by it.
#pragma once

#include <cl_api.hpp>

#include <atomic>
#include <cstdint>
#include <vector>

namespace opencl {
namespace kernel {

// How many contexts have been forgotten in this process.
extern std::atomic<std::uint64_t> forgottenContextCount;

// The contexts forgotten after the first `seen` ones, in the order they
// went; seen becomes the count now.
std::vector<cl_context> forgottenContextsSince(std::uint64_t &seen);

// Drops what the device library (Boost.Compute) and the program store's
// records hold of context on the calling thread; other threads forget their
// records at their next device-library call (kernel/compute_store.cpp).
void forgetComputeContext(cl_context context);

}  // namespace kernel

// Drops the fused kernels and programs built for context, with their build
// count, and the calling thread's kernel objects of it (jit/jit.cpp).
void forgetJitContext(cl_context context);

}  // namespace opencl
