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
//
// Other threads go on running while one thread exits. Once the exiting
// thread reaches the library's exit handlers, it waits for the calls that
// other threads are inside to return, and then for the queued work; from
// then on a call of another thread never enters the library: on the main
// thread it waits until the process ends (nothing in an exit can wait for
// the main thread, and a refusal there ends most programs with an uncaught
// exception), on any other thread it is refused with QL_ERR_RUNTIME (an
// exit may join such a thread, in a static object's destructor). A thread
// that exits while it is inside a call of the library (a signal handler
// that calls exit, or the device compiler's fatal-error path) may hold the
// runtime's and the library's locks: it waits for no queue, and its calls
// from later handlers are refused.
#pragma once

namespace common {

// Registers, once, the atexit handler that marks the point after which the
// library's calls are refused. Called once the runtime under the library
// has made what a backend's device state needs; finishWork waits for the
// work queued on the backend's devices, which the handler runs once the
// calls of other threads have returned.
void noteLibraryStarted(void (*finishWork)() noexcept) noexcept;

// Marks, while it lives, a call of an entry point on this thread (the entry
// frame, err_common.hpp). Its constructor throws the refusal of a call that
// comes while the process exits (see above), or waits for good on the main
// thread, and then leaves nothing marked.
class LibraryCall {
  public:
    LibraryCall();
    ~LibraryCall();
    LibraryCall(const LibraryCall &) = delete;
    LibraryCall &operator=(const LibraryCall &) = delete;

    struct Slot;  // a thread's depth in calls (process_exit.cpp)

  private:
    Slot *slot_;  // this thread's, looked up once a call
};

// Whether this thread is inside a call of an entry point.
bool insideLibraryCall() noexcept;

// Called on the exiting thread by the library's exit handlers before they
// release or refuse anything: from then on the calls of other threads are
// kept out, and unless this thread is inside a call itself, it waits until
// the calls other threads are inside have returned.
void noteExitReachesLibrary() noexcept;

// True once exit has run the handler that noteLibraryStarted registered.
bool libraryStateGone() noexcept;

// Throws the refusal of a call that comes once the library's state is gone.
void refuseWhenStateGone();

// Called by a backend's per-thread finisher as the thread ends; on the main
// thread that is the first step of exit, before the atexit handlers run.
// insideSpan: the backend's own mark of a call into the runtime that holds
// its locks. Returns whether the thread ends inside a call of the library or
// such a span, which only an exit does: the finisher must then wait for no
// queue and release nothing.
bool noteThreadEnding(bool insideSpan = false) noexcept;

// Said by a backend whose thread-end step waited for the queued work of every
// queue on this thread, as it ends: an exit on this thread that waited for no
// other thread's call then has nothing more to wait for, and does not call
// into a runtime whose objects of this thread are already destroyed.
void noteQueuesFinishedAtThreadEnd() noexcept;

// True on the main thread once noteThreadEnding ran there: its thread-local
// objects, and those of the libraries it called, are gone.
bool threadStateGone() noexcept;

// Throws the refusal of a kernel build once threadStateGone: the runtime's
// compiler may be shut down by then.
void refuseNewKernelWhenStateGone();

}  // namespace common
