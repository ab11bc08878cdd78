// Where the process stands in its exit, for the library's entry frame.
//
// exit() first destroys the exiting thread's thread-local objects, then runs
// the atexit handlers and the destructors of static objects, in the reverse
// order of their registration. The library keeps its own state where exit
// destroys nothing (objects made on the heap and never freed), so a handler
// registered after the library started runs with everything the library
// uses still in place. A handler registered before it runs after the
// handler that noteLibraryStarted registers, and after the static objects
// the runtime under the library made as it started: from that point on the
// entry frame refuses every call with QL_ERR_RUNTIME.
#pragma once

namespace common {

// Registers, once, the atexit handler that marks the point after which the
// library's calls are refused. Called once the runtime under the library
// has made what a backend's device state needs.
void noteLibraryStarted() noexcept;

// True once exit has run the handler that noteLibraryStarted registered.
bool libraryStateGone() noexcept;

// Throws the refusal of a call that comes once the library's state is gone.
void refuseWhenStateGone();

// Called by a backend's per-thread finisher as the thread ends; on the main
// thread that is the first step of exit, before the atexit handlers run.
void noteThreadEnding() noexcept;

// True on the main thread once noteThreadEnding ran there: its thread-local
// objects, and those of the libraries it called, are gone.
bool threadStateGone() noexcept;

// Throws the refusal of a kernel build once threadStateGone: the runtime's
// compiler may be shut down by then.
void refuseNewKernelWhenStateGone();

}  // namespace common
