// The two-output entry points under a device fault at each of their steps:
// whichever allocation or launch the runtime refuses, the call fails with
// the fault's code, both of the caller's places keep what they held, and no
// device memory stays behind.
#if __has_include(<cudahost/control.hpp>)

#include "device_fixture.hpp"

#include <ql/array.h>
#include <ql/ireduce.h>
#include <ql/sort.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using devtest::device;
using devtest::GiB;

namespace {

// Made-up, distinct, non-null values for the two output places. The test just compares them, so a
// failed call that clears a place, writes one of them or swaps the two is caught.
ql_array const kFirst = reinterpret_cast<ql_array>(0x1f1f0);
ql_array const kSecond = reinterpret_cast<ql_array>(0x2e2e0);

// One entry point with its inputs already bound. The lambdas capture the fixture's arrays by
// reference, so they must run while the fixture is alive.
struct TwoOutputCall {
    const char *name;
    std::function<ql_err(ql_array *, ql_array *)> call;
};

// The step to refuse, the status the runtime gives for it, and the library code that must come out
// of the call.
struct Fault {
    cudahost::Fault kind;
    cudaError_t status;
    ql_err code;
};

class TwoOutputFaults : public devtest::SimulatedMachine {
  protected:
    ql_array keys_ = nullptr, values_ = nullptr;

    void SetUp() override {
        devtest::useDevices({device("A", GiB)});
        // The keys are 0 to 11, each once, so no sort or extremum meets a tie.
        const std::vector<float> keys = {3, 1, 2, 5, 4, 0, 9, 7, 8, 6, 11, 10};
        const std::vector<int> values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        const dim_t dims[] = {4, 3};
        ASSERT_EQ(QL_SUCCESS, ql_create_array(&keys_, keys.data(), 2, dims, f32));
        ASSERT_EQ(QL_SUCCESS, ql_create_array(&values_, values.data(), 2, dims, s32));
    }

    void TearDown() override {
        // An assertion can end the test while a fault is still armed; it is cleared first so that
        // it cannot hit the releases.
        cudahost::clearFaults();
        EXPECT_EQ(QL_SUCCESS, ql_release_array(keys_));
        EXPECT_EQ(QL_SUCCESS, ql_release_array(values_));
        devtest::SimulatedMachine::TearDown();
    }
};

TEST_F(TwoOutputFaults, AFaultAtAnyStepLeavesBothOutputsAsTheyWere) {
    const TwoOutputCall calls[] = {
        {"sort_index along 0",
         [&](ql_array *a, ql_array *b) { return ql_sort_index(a, b, keys_, 0, true); }},
        {"sort_index along 1",
         [&](ql_array *a, ql_array *b) { return ql_sort_index(a, b, keys_, 1, false); }},
        {"sort_by_key",
         [&](ql_array *a, ql_array *b) { return ql_sort_by_key(a, b, keys_, values_, 0, true); }},
        {"imin", [&](ql_array *a, ql_array *b) { return ql_imin(a, b, keys_, 0); }},
        {"imax", [&](ql_array *a, ql_array *b) { return ql_imax(a, b, values_, 1); }},
    };
    // Refused device memory that no cache release can help, and a refused
    // launch.
    const Fault faults[] = {
        {cudahost::Fault::Allocation, cudaErrorDevicesUnavailable, QL_ERR_DRIVER_UNAVAILABLE},
        {cudahost::Fault::Launch, cudaErrorLaunchOutOfResources, QL_ERR_INTERNAL},
    };
    for (const TwoOutputCall &c : calls) {
        // The sorts of the host platform allocate but launch nothing.
        int failures = 0;
        for (const Fault &f : faults) {
            // Each round moves the fault one step later. A call of three allocations fails for
            // skip 0, 1 and 2, then succeeds for skip 3, which ends the loop with three failures
            // counted.
            for (int skip = 0;; skip++) {
                SCOPED_TRACE(std::string(c.name) + ", fault after " + std::to_string(skip) +
                             (f.kind == cudahost::Fault::Launch ? " launches" : " allocations"));
                // The cache is emptied before both usage readings, so buffers kept from earlier
                // rounds do not count as a difference.
                ASSERT_EQ(QL_SUCCESS, ql_device_gc());
                const qltest::Usage before = qltest::usage();
                cudahost::failNext(f.kind, f.status, skip);
                ql_array first = kFirst, second = kSecond;
                const ql_err code = c.call(&first, &second);
                cudahost::clearFaults();
                // Reading the CUDA error also resets it, so this round's fault is not reported by
                // a later call.
                cudaGetLastError();
                if (code == QL_SUCCESS) {
                    // The fault came after the call's last step.
                    EXPECT_EQ(QL_SUCCESS, ql_release_array(first));
                    EXPECT_EQ(QL_SUCCESS, ql_release_array(second));
                    break;
                }
                failures++;
                EXPECT_EQ(f.code, code) << devtest::lastError();
                EXPECT_EQ(kFirst, first);
                EXPECT_EQ(kSecond, second);
                ASSERT_EQ(QL_SUCCESS, ql_device_gc());
                EXPECT_EQ(before, qltest::usage()) << "nothing is held after the failure";
                ASSERT_LT(skip, 200) << "the call never got past the fault";
            }
        }
        // The failures of both fault kinds are added up, so a call that launches nothing can still
        // pass by its allocations.
        EXPECT_GT(failures, 1) << c.name << ": the call took no step a fault could stop";
    }
}

}  // namespace

#endif
