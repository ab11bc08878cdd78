// The CUDA library's cuFFT plans: one cache record of five plans per device
// index (16 records, made together on first use), the lookup that gives a
// plan for a layout, and the texts of cuFFT's result codes.
#pragma once

#include <signal/fft_plan.hpp>

#include <cufft.h>

#include <mutex>
#include <string>

namespace cuda {

// Slots filled in turn, the oldest replaced first (fftplan::PlanTable); a
// hit moves nothing.
using cufftPlanCache = fftplan::PlanTable<cufftHandle, 5>;

constexpr int kCufftPlanCacheDevices = 16;

// The active device's record; a device index beyond the table is refused
// (QlError 998) rather than written past.
cufftPlanCache &getCufftPlanCache();

// The lock that guards the active device's record: held from the lookup of a
// plan until its execution has been issued, so that no other host thread
// replaces (destroys) the plan in between.
std::mutex &cufftPlanCacheMutex();

// Sets plan to a plan for exactly these parameters, bound to the active
// device's stream, from the active device's record or made into it. A
// failed creation is tried once more after the memory manager has released
// its free buffers; a second failure throws QlError 998 ("cuFFT Error (%d):
// %s\n"). inembed and onembed may be null (dense layout).
void find_cufft_plan(int &plan, int rank, int *n, int *inembed, int istride, int idist,
                     int *onembed, int ostride, int odist, cufftType_t type, int batch);

// The constant text of a cuFFT result code.
const char *cufftErrorString(int result);

namespace testing {
// Test seam: destroys every cached plan and empties every record, for tests
// that rebuild the device manager (whose streams the plans are bound to).
void forgetCufftPlans();
}  // namespace testing

}  // namespace cuda
