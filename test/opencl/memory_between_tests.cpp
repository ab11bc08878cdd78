// Gives each test's memory back before the next (common/memory_between_tests.hpp),
// dropping the launchers' programs and the fused kernels built for the
// active device after every test suite.
#include "common/memory_between_tests.hpp"

#include <jit/jit.hpp>
#include <kernel/launch.hpp>
#include <platform.hpp>

namespace {

void dropPrograms() {
    try {
        opencl::activeQueue().finish();
        opencl::kernel::dropProgramsForTesting();
        opencl::dropJitKernelsForTesting();
    } catch (...) {
        // No device (a test of startup failures): nothing was built.
    }
}

const bool registered = qltest::giveBackMemoryBetweenTests(dropPrograms);

}  // namespace
