// The CUDA library's cuFFT plans: five per device in the device cache,
// replaced first in, first out, the lookup that gives a plan for a layout,
// and the texts of cuFFT's result codes.
#pragma once

#include <core/DeviceCache.hpp>
#include <signal/fft_plan.hpp>

#include <cufft.h>

#include <memory>
#include <string>

namespace cuda {

using CufftPlan = fftplan::CachedPlan<cufftHandle>;
using CufftPlanCache = common::DeviceCache<int, CufftPlan>;

// Device indices the cache takes plans for; a higher one is refused
// (QlError 998).
constexpr int kCufftPlanCacheDevices = 16;
constexpr int kCufftPlansPerDevice = 5;

// The cache of every device, keyed by the device index and the layout's key
// text (fftplan::manyKey). A hit moves nothing.
CufftPlanCache &cufftPlans();

// The plan for exactly these parameters, bound to the active device's
// stream, from the active device's cache or made into it. A failed creation
// is tried once more after the memory manager has released its free
// buffers; a second failure throws QlError 998 ("cuFFT Error (%d): %s\n")
// and caches nothing. inembed and onembed may be null (dense layout).
std::shared_ptr<CufftPlan> obtain_cufft_plan(int rank, int *n, int *inembed, int istride, int idist,
                                             int *onembed, int ostride, int odist, cufftType_t type,
                                             int batch);

// Sets plan to the handle of obtain_cufft_plan's plan. The handle stays valid
// until the cache replaces it: a caller that runs it while other threads
// plan takes obtain_cufft_plan's entry instead.
void find_cufft_plan(int &plan, int rank, int *n, int *inembed, int istride, int idist,
                     int *onembed, int ostride, int odist, cufftType_t type, int batch);

// The constant text of a cuFFT result code.
const char *cufftErrorString(int result);

namespace testing {
// Test seam: drops every cached plan (each is destroyed once no transform
// holds it), for tests that rebuild the device manager (whose streams the
// plans are bound to).
void forgetCufftPlans();
}  // namespace testing

}  // namespace cuda
