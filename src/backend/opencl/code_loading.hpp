// Calls made while the dynamic loader runs a shared object's static
// constructors or destructors (dlopen, dlclose), holding its lock. PoCL loads
// the code of a kernel for each work size it first runs at with dlopen, on a
// worker thread of its own, once the kernel is enqueued: a call that waits
// for that work, on a thread that holds the loader's lock, would wait for
// ever. Such a call is refused before anything is enqueued or waited for.
#pragma once

#include <cl_api.hpp>

namespace opencl {

// Throws QL_ERR_RUNTIME, with a text that names work (what would make PoCL
// load a kernel's code: "a kernel's first launch at its sizes on this
// thread"), while this thread holds the loader's lock.
void refuseCodeLoadUnderLoaderLock(const char *work);

// Keeps event, of work that may make PoCL load a kernel's code (a kernel's
// first launch at its sizes on a thread), until it has completed.
void keepCodeLoad(const cl::Event &event) noexcept;

// Keeps a marker of the work queued on the active queue so far, as
// keepCodeLoad does, for a device library's work that may load code.
void keepCodeLoadOfQueuedWork();

// Drops the kept work of context, whose events hold references on it, as its
// device entry is deleted, so that the user's release destroys it.
void forgetCodeLoadsOf(cl_context context);

// Whether this thread holds the loader's lock while work that keepCodeLoad
// keeps has not completed: a wait for the queue, or for work queued behind
// it, would wait for ever. Costs a read of a count while no such work is
// kept.
bool waitWouldHangUnderLoaderLock();

// Throws QL_ERR_RUNTIME where waitWouldHangUnderLoaderLock.
void refuseWaitUnderLoaderLock();

}  // namespace opencl
