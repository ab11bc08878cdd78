// Whether the calling thread holds the dynamic loader's lock.
//
// dlopen holds the loader's lock while it runs the constructors of the
// shared objects it loads, dlclose while it runs their destructors, and every
// load or lookup of another thread (dlopen, dlsym) waits for it meanwhile. A
// call that waits for another thread that loads code (an OpenCL runtime's
// worker loading a kernel's code) would then wait for ever.
#pragma once

namespace common {

// True while the calling thread holds the loader's lock; false where it does
// not, or where the loader's lock cannot be found (a C library whose loader
// keeps its locks otherwise). The lock is found once, as the library loads;
// a call costs a read of its owner.
bool threadHoldsLoaderLock() noexcept;

}  // namespace common
