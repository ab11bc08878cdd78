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
void runExitSteps() noexcept;

}  // namespace opencl
