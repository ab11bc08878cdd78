// The library seam of the FFT family over cuFFT: plans from the per-device
// cache, executions on the plan's stream (the stream of the device that was
// active when the plan was made). Nothing here waits for the device.
#include <signal/cufft_plans.hpp>
#include <signal/fft.hpp>

#include <device_manager.hpp>
#include <err_common.hpp>
#include <memory.hpp>
#include <types.hpp>

#include <array>
#include <cstdio>
#include <string>
#include <type_traits>

namespace cuda {

static_assert(kCufftPlanCacheDevices >= DeviceManager::kMaxDevices,
              "every device of the manager has a plan record");

namespace {

struct PlanRecord {
    cufftPlanCache cache;
    std::mutex mutex;
};

// The records live until the process ends; their plans are never destroyed
// at exit (the library may already be gone).
std::array<PlanRecord, kCufftPlanCacheDevices> &cacheTable() {
    static auto *table = new std::array<PlanRecord, kCufftPlanCacheDevices>();
    return *table;
}

PlanRecord &activeRecord() {
    const int device = activeDeviceIndex();
    if (device < 0 || device >= kCufftPlanCacheDevices) {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "The cuFFT plan cache holds devices 0 to %d; device %d has no record\n",
                      kCufftPlanCacheDevices - 1, device);
        QL_ERROR(message, QL_ERR_INTERNAL);
    }
    return cacheTable()[size_t(device)];
}

[[noreturn]] void throwCufftError(const char *function, const char *file, int line,
                                  cufftResult result) {
    char message[1024];
    std::snprintf(message, sizeof(message), "cuFFT Error (%d): %s\n", int(result),
                  cufftErrorString(int(result)));
    throw common::QlError(function, file, line, message, QL_ERR_INTERNAL);
}

#define QL_CUFFT_CHECK(CALL)                                                            \
    do {                                                                                \
        const cufftResult ql_cufft_result_ = (CALL);                                    \
        if (ql_cufft_result_ != CUFFT_SUCCESS)                                          \
            throwCufftError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, ql_cufft_result_); \
    } while (0)

}  // namespace

cufftPlanCache &getCufftPlanCache() { return activeRecord().cache; }

std::mutex &cufftPlanCacheMutex() { return activeRecord().mutex; }

const char *cufftErrorString(int result) {
    static const char *const texts[] = {"cuFFT: success",
                                        "cuFFT: invalid plan handle passed",
                                        "cuFFT: resources allocation failed",
                                        "cuFFT: invalid type (deprecated)",
                                        "cuFFT: invalid parameters passed to cuFFT API",
                                        "cuFFT: internal error detected using cuFFT",
                                        "cuFFT: FFT execution failed",
                                        "cuFFT: library initialization failed",
                                        "cuFFT: invalid size parameters passed",
                                        "cuFFT: unaligned data (deprecated)",
                                        "cuFFT: call is missing parameters",
                                        "cuFFT: plan execution different than plan creation",
                                        "cuFFT: plan parse error",
                                        "cuFFT: no workspace provided",
                                        "cuFFT: not implemented",
                                        "cuFFT: license error"};
    const unsigned code = static_cast<unsigned>(result);
    return code < sizeof(texts) / sizeof(texts[0]) ? texts[code] : "cuFFT: unknown error";
}

void find_cufft_plan(int &plan, int rank, int *n, int *inembed, int istride, int idist,
                     int *onembed, int ostride, int odist, cufftType_t type, int batch) {
    cufftPlanCache &cache = getCufftPlanCache();
    const std::string key = fftplan::manyKey(rank, n, inembed, istride, idist, onembed, ostride,
                                             odist, int(type), batch);
    plan = cache.obtain(
        key,
        [&]() {
            cufftHandle made = 0;
            cufftResult result = cufftPlanMany(&made, rank, n, inembed, istride, idist, onembed,
                                               ostride, odist, type, batch);
            if (result != CUFFT_SUCCESS) {
                collectGarbage();
                result = cufftPlanMany(&made, rank, n, inembed, istride, idist, onembed, ostride,
                                       odist, type, batch);
            }
            QL_CUFFT_CHECK(result);
            cufftSetStream(made, deviceStream(activeDeviceIndex()));
            return made;
        },
        [](cufftHandle old) { cufftDestroy(old); });
}

namespace testing {

void forgetCufftPlans() {
    for (PlanRecord &record : cacheTable()) {
        std::lock_guard<std::mutex> lock(record.mutex);
        for (int s = 0; s < 5; s++) {
            if (!record.cache.keys[s].empty()) cufftDestroy(record.cache.plans[s]);
            record.cache.keys[s].clear();
            record.cache.plans[s] = 0;
        }
        record.cache.next = 0;
    }
}

}  // namespace testing

namespace fft {

Plan plan(const Transform &t) {
    Plan p;
    p.hold = std::unique_lock<std::mutex>(cufftPlanCacheMutex());
    fftplan::ManyLayout l = fftplan::manyLayout(t.rank, t.kind, t.isDouble, t.lengths, t.in, t.out);
    int handle = 0;
    find_cufft_plan(handle, l.rank, l.n, l.inembed, l.istride, l.idist, l.onembed, l.ostride,
                    l.odist, cufftType_t(l.type), l.batch);
    p.handle = static_cast<std::uint64_t>(static_cast<unsigned>(handle));
    return p;
}

template <typename Ti, typename To>
void execute(const Plan &plan, const Array<Ti> &in, Array<To> &out, bool forward) {
    const cufftHandle h = static_cast<cufftHandle>(static_cast<unsigned>(plan.handle));
    To *o = out.get();
    Ti *i = const_cast<Ti *>(in.get());
    const int direction = forward ? CUFFT_FORWARD : CUFFT_INVERSE;
    cufftResult result;
    if constexpr (std::is_same<Ti, cfloat>::value && std::is_same<To, cfloat>::value)
        result = cufftExecC2C(h, i, o, direction);
    else if constexpr (std::is_same<Ti, cdouble>::value && std::is_same<To, cdouble>::value)
        result = cufftExecZ2Z(h, i, o, direction);
    else if constexpr (std::is_same<Ti, float>::value)
        result = cufftExecR2C(h, i, o);
    else if constexpr (std::is_same<Ti, double>::value)
        result = cufftExecD2Z(h, i, o);
    else if constexpr (std::is_same<Ti, cfloat>::value)
        result = cufftExecC2R(h, i, o);
    else
        result = cufftExecZ2D(h, i, o);
    QL_CUFFT_CHECK(result);
}

#define QL_INSTANTIATE_EXECUTE(Ti, To) \
    template void execute<Ti, To>(const Plan &, const Array<Ti> &, Array<To> &, bool);
QL_FFT_EXECUTE_PAIRS(QL_INSTANTIATE_EXECUTE)
#undef QL_INSTANTIATE_EXECUTE

}  // namespace fft

}  // namespace cuda
