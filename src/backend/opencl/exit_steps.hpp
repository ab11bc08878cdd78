// Steps that release what a library of the OpenCL backend set up (clFFT's
// plans and state, CLBlast's caches of programs) once the process exits:
// after every queue has finished, and before the process destroys the
// static objects of the library, of the device libraries and of the OpenCL
// runtime.
#pragma once

namespace opencl {

// Registers step to run once at exit, after the queues have finished: when
// the process's main thread ends (its thread-local objects go before any
// static object), else from an atexit handler. Steps run in the reverse
// order of their registration.
void runAtExit(void (*step)() noexcept);

// Registers the handler that runs the steps once more, now: a device
// library calls it once it has made the static objects its steps release
// (clFFT's repository of plans, CLBlast's caches), so that exit runs the
// steps before those objects are destroyed even where the first
// registration came earlier. The steps still run once.
void runExitStepsBeforeStaticsMadeSoFar() noexcept;

// Runs the registered steps now, once; what exit runs (public for tests).
// Exit from inside a device build or a call (below) runs none of them.
void runExitSteps() noexcept;

// Marks, while it lives, a call of this thread into the OpenCL runtime that
// builds programs (a program's build, a device library's first call). The
// runtime holds its compiler's locks through the build, and its compiler
// ends the process with exit() on a fatal error (an output file it cannot
// write): every release of a program on that thread would then wait for
// ever on a lock the thread holds. A thread that exits inside such a call
// finishes no queue and runs no exit step, and the library's exit handler
// ends the process with the status exit was given (_exit, once the
// standard streams are flushed), before the handlers registered earlier
// and the destructors of the device libraries' static objects (CLBlast's
// caches) run. The process is ending; the system takes back what they would
// release.
class DeviceBuildCall {
  public:
    DeviceBuildCall() noexcept;
    ~DeviceBuildCall();
    DeviceBuildCall(const DeviceBuildCall &) = delete;
    DeviceBuildCall &operator=(const DeviceBuildCall &) = delete;
};

// Whether this thread is inside a DeviceBuildCall.
bool insideDeviceBuild() noexcept;

// Whether this thread is inside a DeviceBuildCall or a call of an entry
// point. The runtime may hold its locks there for the thread (a build), or a
// worker of it may hold them while it waits for the thread (a wait for a
// queue): an exit from inside one (a signal handler that calls exit during
// a wait, the compiler's fatal-error path) is handled as the exit inside a
// build above.
bool exitingInsideCall() noexcept;

}  // namespace opencl
