// A test process that runs many tests (a shard of the suite in CI) would
// otherwise hold, at its end, the memory of every test before: the memory
// manager keeps freed buffers for reuse up to most of the device's memory,
// which on a CPU device is the host's; the C library keeps freed heap pages;
// and the OpenCL library keeps every program it built for the rest of the
// process. Each test then starts as it would in a process of its own (ctest
// runs each test alone): after every test the freed buffers and heap pages
// go back to the system, and after every test suite the backend's built
// programs are dropped (they come back from the implementation's and the
// library's own stores of binaries when a later suite needs them).
#pragma once

#include <quelor.h>

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qltest {

class MemoryBetweenTests : public testing::EmptyTestEventListener {
  public:
    // dropPrograms (may be null) drops the backend's built programs.
    explicit MemoryBetweenTests(void (*dropPrograms)()) : dropPrograms_(dropPrograms) {}

    void OnTestEnd(const testing::TestInfo &) override {
        ql_device_gc();
        giveBackHeap();
    }

    void OnTestSuiteEnd(const testing::TestSuite &) override {
        if (!dropPrograms_) return;
        dropPrograms_();
        giveBackHeap();
    }

  private:
    static void giveBackHeap() {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }

    void (*dropPrograms_)();
};

// Appends the listener to the test program's; call from a static
// initialiser of the test executable (gtest_main then runs the tests).
inline bool giveBackMemoryBetweenTests(void (*dropPrograms)()) {
    testing::UnitTest::GetInstance()->listeners().Append(new MemoryBetweenTests(dropPrograms));
    return true;
}

}  // namespace qltest
