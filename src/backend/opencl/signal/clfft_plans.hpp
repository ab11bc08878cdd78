// The OpenCL library's clFFT plans: the planner table (one record of five
// baked plans per device slot, 32 slots, built on the first plan request),
// the lookup that gives a plan for a transform description, the rule that
// every clFFT call is tried once more after the memory manager has released
// its free buffers, and the texts of clFFT's status codes.
#pragma once

#include <signal/fft_plan.hpp>

#include <clFFT.h>

#include <mutex>
#include <string>

namespace opencl {

struct clFFTPlanner {
    fftplan::PlanTable<clfftPlanHandle, 5> cache;
    clfftSetupData setupData;
    std::mutex mutex;
    // The context the cached plans were made in. A device slot can come to
    // stand for another context (user contexts are added and removed); the
    // plans of the old one are then forgotten, not used.
    cl_context context = nullptr;
};

constexpr int kClfftPlannerSlots = 32;

// The active device's record; the table (and clFFT's setup) is made on the
// first call. A device index beyond the table is refused (QlError 998).
clFFTPlanner &activeClfftPlanner();

// Stores in plan a baked plan for the described transform on the active
// device, from its record or made into it (first in, first out).
void find_clfft_plan(size_t &plan, clfftLayout iLayout, clfftLayout oLayout, clfftDim rank,
                     size_t *lengths, size_t *iStrides, size_t iDist, size_t *oStrides,
                     size_t oDist, clfftPrecision precision, size_t batch);

// The text of a clFFT status (clFFT's own codes and the OpenCL codes it
// passes through).
const char *clfftErrorString(int status);

// ArgumentError 202 "isSupLen(dims[i])" at the first of dims[0..rank-1] that
// clFFT cannot transform.
template <int rank>
void verifySupported(const ql::dim4 dims);

}  // namespace opencl
