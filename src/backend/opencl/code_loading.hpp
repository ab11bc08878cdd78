// Calls made while the dynamic loader runs a shared object's static
// constructors or destructors (dlopen, dlclose), holding its lock. PoCL loads
// the code of a kernel for each work size it first runs at with dlopen, on a
// worker thread of its own, once the kernel is enqueued: a call that waits
// for that work, on a thread that holds the loader's lock, would wait for
// ever. Such a call is refused before anything is enqueued.
#pragma once

namespace opencl {

// Throws QL_ERR_RUNTIME, with a text that names work (what would make PoCL
// load a kernel's code: "a kernel's first launch at its sizes on this
// thread"), while this thread holds the loader's lock.
void refuseCodeLoadUnderLoaderLock(const char *work);

}  // namespace opencl
