// The library seam of the FFT family over cuFFT: plans from the per-device
// cache, executions on the plan's stream (the stream of the device that was
// active when the plan was made). Nothing here waits for the device.
#include <signal/cufft_plans.hpp>
#include <signal/fft.hpp>

#include <device_manager.hpp>
#include <core/address_space.hpp>
#include <core/err_common.hpp>
#include <memory.hpp>
#include <types.hpp>

#include <cstdio>
#include <string>
#include <type_traits>

namespace cuda {

// Raising kMaxDevices above 16 stops the build here, instead of leaving checkDeviceIndex to refuse
// the extra devices at run time.
static_assert(kCufftPlanCacheDevices >= DeviceManager::kMaxDevices,
              "the plan cache takes every device of the manager");

namespace {

// Runs before the cache is touched, so that an index outside 0 to 15 ends in an error that names
// it.
void checkDeviceIndex(int device) {
    if (device < 0 || device >= kCufftPlanCacheDevices) {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "The cuFFT plan cache holds devices 0 to %d; device %d has no record\n",
                      kCufftPlanCacheDevices - 1, device);
        QL_ERROR(message, QL_ERR_INTERNAL);
    }
}

[[noreturn]] void throwCufftError(const char *function, const char *file, int line,
                                  cufftResult result) {
    // A plan whose work space the host or device cannot hold is out of
    // memory, which a caller can act on; the address-space limit is named.
    const bool memory = result == CUFFT_ALLOC_FAILED;
    const std::string limit = memory ? common::addressLimitNote() : "";
    char message[1024];
    std::snprintf(message, sizeof(message), "cuFFT Error (%d): %s%s\n", int(result),
                  cufftErrorString(int(result)), limit.c_str());
    throw common::QlError(function, file, line, message,
                          memory ? QL_ERR_OUT_OF_MEMORY : QL_ERR_INTERNAL);
}

// CALL is evaluated once and may be a stored result, as after the retry in obtain_cufft_plan. The
// error carries the place where the macro stands, not that of throwCufftError.
#define QL_CUFFT_CHECK(CALL)                                                            \
    do {                                                                                \
        const cufftResult ql_cufft_result_ = (CALL);                                    \
        if (ql_cufft_result_ != CUFFT_SUCCESS)                                          \
            throwCufftError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, ql_cufft_result_); \
    } while (0)

}  // namespace

// Kept for the life of the process: its plans are never destroyed at exit
// (the library may already be gone).
CufftPlanCache &cufftPlans() {
    // A hit does not renew a plan: after five layouts on a device, a sixth replaces the one made
    // first, even if that one ran a moment ago. The static is initialised once even when threads
    // race to the first call.
    static auto *plans = new CufftPlanCache(
        "cuFFT plans", common::CachePolicy::firstInFirstOut(kCufftPlansPerDevice));
    return *plans;
}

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
    // Unsigned lets one test cover both ends: 2 picks the allocation text, while 16 is past the 16
    // entries and -1 becomes 4294967295, so both give the unknown error.
    const unsigned code = static_cast<unsigned>(result);
    return code < sizeof(texts) / sizeof(texts[0]) ? texts[code] : "cuFFT: unknown error";
}

std::shared_ptr<CufftPlan> obtain_cufft_plan(int rank, int *n, int *inembed, int istride, int idist,
                                             int *onembed, int ostride, int odist, cufftType_t type,
                                             int batch) {
    // Read once, so that the cache slot and the stream bound below belong to the same device.
    const int device = activeDeviceIndex();
    checkDeviceIndex(device);
    // Each argument enters the key, so layouts that differ only in batch get separate plans.
    const std::string key = fftplan::manyKey(rank, n, inembed, istride, idist, onembed, ostride,
                                             odist, int(type), batch);
    return cufftPlans().get(device, key, [&] {
        cufftHandle made = 0;
        cufftResult result = cufftPlanMany(&made, rank, n, inembed, istride, idist, onembed,
                                           ostride, odist, type, batch);
        // Any failure code leads to the second try, not just CUFFT_ALLOC_FAILED; the code reported
        // is that of the last try.
        if (result != CUFFT_SUCCESS) {
            collectGarbage();
            result = cufftPlanMany(&made, rank, n, inembed, istride, idist, onembed, ostride, odist,
                                   type, batch);
        }
        QL_CUFFT_CHECK(result);
        // The handle gets its owner before cufftSetStream is called, so if binding throws, the
        // deleter still frees the plan.
        CufftPlan plan(made, [](cufftHandle old) { cufftDestroy(old); });
        QL_CUFFT_CHECK(cufftSetStream(made, deviceStream(device)));
        return plan;
    });
}

void find_cufft_plan(int &plan, int rank, int *n, int *inembed, int istride, int idist,
                     int *onembed, int ostride, int odist, cufftType_t type, int batch) {
    plan = obtain_cufft_plan(rank, n, inembed, istride, idist, onembed, ostride, odist, type, batch)
               ->handle();
}

namespace testing {

void forgetCufftPlans() {
    cufftPlans().forgetDevices([](int) { return true; });
}

}  // namespace testing

namespace fft {

// Turns the transform into cufftPlanMany's arguments, then returns the plan locked and kept alive,
// ready for execute.
Plan plan(const Transform &t) {
    fftplan::ManyLayout l = fftplan::manyLayout(t.rank, t.kind, t.isDouble, t.lengths, t.in, t.out);
    std::shared_ptr<CufftPlan> entry =
        obtain_cufft_plan(l.rank, l.n, l.inembed, l.istride, l.idist, l.onembed, l.ostride, l.odist,
                          cufftType_t(l.type), l.batch);
    Plan p;
    // Going through unsigned keeps the handle's 32 bits without sign extension; execute casts back
    // the same way.
    p.handle = static_cast<std::uint64_t>(static_cast<unsigned>(entry->handle()));
    // The lock travels in p, so another thread that wants it waits until p gives it up; keep holds
    // the plan alive if the cache replaces it meanwhile. The move comes last because it empties
    // entry.
    p.hold = std::unique_lock<std::mutex>(entry->use());
    p.keep = std::move(entry);
    return p;
}

// The cuFFT call follows from Ti and To alone, so the plan must have been made for the same pair
// of types.
template <typename Ti, typename To>
void execute(const Plan &plan, const Array<Ti> &in, Array<To> &out, bool forward) {
    const cufftHandle h = static_cast<cufftHandle>(static_cast<unsigned>(plan.handle));
    To *o = out.get();
    Ti *i = const_cast<Ti *>(in.get());
    // Matters only to the two complex-to-complex calls; the others have one fixed direction, real
    // to complex being forward.
    const int direction = forward ? CUFFT_FORWARD : CUFFT_INVERSE;
    cufftResult result;
    // The equal complex pairs must be tested first: cfloat to float fails both tests and reaches
    // the later cfloat branch, C2R, where cfloat to cfloat would also land if that branch came
    // earlier.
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

QL_FFT_EXECUTE_INSTANCES

}  // namespace fft

}  // namespace cuda
