// The OpenCL library's clFFT plans: the planner table (one record per device
// slot, 32 slots, built on the first plan request) and five baked plans per
// slot in the device cache,
// the lookup that gives a plan for a transform description, the rule that
// every clFFT call is tried once more after the memory manager has released
// its free buffers, and the texts of clFFT's status codes.
#pragma once

#include <signal/fft_plan.hpp>

#include <core/DeviceCache.hpp>

#include <clFFT.h>

#include <atomic>
#include <memory>
#include <string>

namespace opencl {

using ClfftPlan = fftplan::CachedPlan<clfftPlanHandle>;
using ClfftPlanCache = common::DeviceCache<int, ClfftPlan>;

// The record of one device slot: the setup data clFFT was started with and
// the context the slot's cached plans were made in. A device slot can come
// to stand for another context (user contexts are added and removed); the
// plans of the old one are then dropped from the cache undestroyed (their
// context may be gone): contextLive of the old context turns false.
struct clFFTPlanner {
    clfftSetupData setupData;
    cl_context context = nullptr;
    std::shared_ptr<std::atomic<bool>> contextLive;
};

constexpr int kClfftPlannerSlots = 32;
constexpr int kClfftPlansPerSlot = 5;

// The active device's record; the table (and clFFT's setup) is made on the
// first call. A device index beyond the table is refused (QlError 998).
clFFTPlanner &activeClfftPlanner();

// The baked plans of every device slot, five per slot, first in, first out,
// keyed by the slot and the description's key text (fftplan::clfftKey).
ClfftPlanCache &clfftPlans();

// The baked plan for the described transform on the active device, from
// its cache or made into it. A plan that cannot be readied is destroyed and
// nothing is cached.
std::shared_ptr<ClfftPlan> obtain_clfft_plan(clfftLayout iLayout, clfftLayout oLayout,
                                             clfftDim rank, size_t *lengths, size_t *iStrides,
                                             size_t iDist, size_t *oStrides, size_t oDist,
                                             clfftPrecision precision, size_t batch);

// Stores in plan the handle of obtain_clfft_plan's plan, valid until the
// cache replaces it.
void find_clfft_plan(size_t &plan, clfftLayout iLayout, clfftLayout oLayout, clfftDim rank,
                     size_t *lengths, size_t *iStrides, size_t iDist, size_t *oStrides,
                     size_t oDist, clfftPrecision precision, size_t batch);

// The text of a clFFT status (clFFT's own codes and the OpenCL codes it
// passes through).
const char *clfftErrorString(int status);

// ArgumentError 202 "isSupLen(dims[i])", followed by the length, its
// dimension and why, at the first of dims[0..rank-1] that clFFT cannot
// transform.
template <int rank>
void verifySupported(const ql::dim4 dims);

}  // namespace opencl
