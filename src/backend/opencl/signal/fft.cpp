// The library seam of the FFT family over clFFT: plans from the device
// cache, transforms enqueued on the active device's queue. Nothing here
// waits for the queue.
#include <signal/clfft_plans.hpp>
#include <signal/fft.hpp>

#include <code_loading.hpp>
#include <core/c_locale.hpp>
#include <core/err_common.hpp>
#include <exit_steps.hpp>
#include <kernel/launch.hpp>
#include <memory.hpp>
#include <platform.hpp>
#include <pocl_cache.hpp>
#include <program.hpp>
#include <types.hpp>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

namespace opencl {

static_assert(kClfftPlannerSlots >= kMaxDevices, "every device slot has a planner record");

namespace {

[[noreturn]] void throwClfftError(const char *function, const char *file, int line,
                                  clfftStatus status) {
    // clFFT builds its programs as it bakes a plan: a failure for want of
    // the folder the compiler writes in says which folder.
    char message[1024];
    std::snprintf(message, sizeof(message), "clFFT Error (%d): %s%s\n", int(status),
                  clfftErrorString(int(status)), compilerFolderCause().c_str());
    throw common::QlError(function, file, line, message, QL_ERR_INTERNAL);
}

// The call rule: a failed call is made once more after the memory manager
// has released its free buffers; a second failure throws.
#define QL_CLFFT_CALL(CALL)                                                             \
    do {                                                                                \
        clfftStatus ql_clfft_status_ = (CALL);                                          \
        if (ql_clfft_status_ != CLFFT_SUCCESS) {                                        \
            collectGarbage();                                                           \
            ql_clfft_status_ = (CALL);                                                  \
        }                                                                               \
        if (ql_clfft_status_ != CLFFT_SUCCESS)                                          \
            throwClfftError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, ql_clfft_status_); \
    } while (0)

using PlannerTable = std::array<clFFTPlanner, kClfftPlannerSlots>;

// Built on the first plan request; clFFT is set up once for the process
// (every record carries the same setup data).
PlannerTable *buildTable() {
    auto table = std::make_unique<PlannerTable>();
    for (clFFTPlanner &record : *table) {
        record.setupData.major = 2;
        record.setupData.minor = 10;
        record.setupData.patch = 1;
        record.setupData.debugFlags = 0;
    }
    QL_CLFFT_CALL(clfftSetup(&(*table)[0].setupData));
    return table.release();
}

// Guards the building of the table and the records' contexts.
std::mutex &plannerMutex() {
    static auto *mutex = new std::mutex;
    return *mutex;
}

// The table once clFFT is set up; null before, and again after teardown.
PlannerTable *builtTable = nullptr;

// Set by the teardown at exit: clFFT is not set up again then, as its plans
// would build their programs while the OpenCL runtime shuts down.
bool tornDown = false;

// Run at exit once the queues have finished (runAtExit): the cached plans are
// destroyed and clFFT torn down while the OpenCL runtime still works, so that
// clFFT releases its programs and kernels instead of warning at its own
// destruction that they were never freed. Plans of a context that is gone
// are forgotten undestroyed (their records say so).
void teardownClfft() noexcept {
    std::lock_guard<std::mutex> lock(plannerMutex());
    if (!builtTable) return;
    try {
        clfftPlans().forgetDevices([](int) { return true; });
    } catch (...) {
    }
    for (clFFTPlanner &record : *builtTable) {
        if (record.contextLive) record.contextLive->store(false);
        record.context = nullptr;
        record.contextLive.reset();
    }
    clfftTeardown();
    delete builtTable;
    builtTable = nullptr;
    tornDown = true;
}

PlannerTable &plannerTable() {
    std::lock_guard<std::mutex> lock(plannerMutex());
    if (tornDown || (!builtTable && common::threadStateGone()))
        QL_ERROR(
            "The process is exiting and the FFT library has been torn down: the call is refused",
            QL_ERR_RUNTIME);
    if (!builtTable) {
        builtTable = buildTable();  // a failure leaves the table unbuilt
        runAtExit(teardownClfft);
    }
    return *builtTable;
}

}  // namespace

clFFTPlanner &activeClfftPlanner() {
    PlannerTable &table = plannerTable();
    const int device = activeDeviceIndex();
    if (device < 0 || device >= kClfftPlannerSlots) {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "The clFFT planner table holds device slots 0 to %d; slot %d has none\n",
                      kClfftPlannerSlots - 1, device);
        QL_ERROR(message, QL_ERR_INTERNAL);
    }
    return table[size_t(device)];
}

const char *clfftErrorString(int status) {
    switch (status) {
        case 0:
            return "Success";
        case 4096:
            return "Bugcheck";
        case 4097:
            return "Not implemented";
        case 4098:
            return "Transpose not implemented for this transformation";
        case 4099:
            return "File not found";
        case 4100:
            return "File creation failed";
        case 4101:
            return "Version mismatch";
        case 4102:
            return "Invalid plan";
        case 4103:
            return "Device does not support double precision";
        case 4104:
            return "Plan device mismatch";
        case 4105:
            return "End status";
        case -1:
            return "Device Not Found";
        case -2:
            return "Device Not Available";
        case -3:
            return "Compiler Not Available";
        case -4:
            return "Memory Object Allocation Failure";
        case -5:
            return "Out of Resources";
        case -6:
            return "Out of Host Memory";
        case -7:
            return "Profiling Information Not Available";
        case -8:
            return "Memory Copy Overlap";
        case -9:
            return "Image Format Mismatch";
        case -10:
            return "Image Format Not Supported";
        case -11:
            return "Build Program Failure";
        case -12:
            return "Map Failure";
        case -30:
            return "Invalid Value";
        case -31:
            return "Invalid Device Type";
        case -32:
            return "Invalid Platform";
        case -33:
            return "Invalid Device";
        case -34:
            return "Invalid Context";
        case -35:
            return "Invalid Queue Properties";
        case -36:
            return "Invalid Command Queue";
        case -37:
            return "Invalid Host Pointer";
        case -38:
            return "Invalid Memory Object";
        case -39:
            return "Invalid Image Format Descriptor";
        case -40:
            return "Invalid Image Size";
        case -41:
            return "Invalid Sampler";
        case -42:
            return "Invalid Binary";
        case -43:
            return "Invalid Build Options";
        case -44:
            return "Invalid Program";
        case -45:
            return "Invalid Program Executable";
        case -46:
            return "Invalid Kernel Name";
        case -47:
            return "Invalid Kernel Definition";
        case -48:
            return "Invalid Kernel";
        case -49:
            return "Invalid Argument Index";
        case -50:
            return "Invalid Argument Value";
        case -51:
            return "Invalid Argument Size";
        case -52:
            return "Invalid Kernel Arguments";
        case -53:
            return "Invalid Work Dimension";
        case -54:
            return "Invalid Work Group Size";
        case -55:
            return "Invalid Work Item Size";
        case -56:
            return "Invalid Global Offset";
        case -57:
            return "Invalid Event Wait List";
        case -58:
            return "Invalid Event";
        case -59:
            return "Invalid Operation";
        case -60:
            return "Invalid GL Object";
        case -61:
            return "Invalid Buffer Size";
        case -62:
            return "Invalid MIP Level";
        case -63:
            return "Invalid Global Work Size";
        default:
            return "Unknown error";
    }
}

template <int rank>
void verifySupported(const ql::dim4 dims) {
    for (int i = 0; i < rank; i++) {
        if (fftplan::isSupLen(dims[i])) continue;
        // The condition, then why it failed: clFFT plans lengths of the
        // factors 2, 3 and 5 only.
        const std::string expected =
            "fftplan::isSupLen(dims[i]) (the OpenCL transforms take only lengths whose prime "
            "factors are 2, 3 and 5; the length " +
            std::to_string(dims[i]) + " along dimension " + std::to_string(i) + " is not one)";
        throw common::ArgumentError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, 1, expected.c_str());
    }
}

template void verifySupported<1>(const ql::dim4);
template void verifySupported<2>(const ql::dim4);
template void verifySupported<3>(const ql::dim4);

namespace {

// clFFT's version, as the marks of baked plans name it with the plan's key:
// another version writes other kernels for a plan.
const std::string &clfftVersionText() {
    static const std::string text = [] {
        cl_uint major = 0, minor = 0, patch = 0;
        clfftGetVersion(&major, &minor, &patch);
        return "clFFT " + std::to_string(major) + "." + std::to_string(minor) + "." +
               std::to_string(patch) + " ";
    }();
    return text;
}

}  // namespace

ClfftPlanCache &clfftPlans() {
    static auto *plans =
        new ClfftPlanCache("clFFT plans", common::CachePolicy::firstInFirstOut(kClfftPlansPerSlot));
    return *plans;
}

std::shared_ptr<ClfftPlan> obtain_clfft_plan(clfftLayout iLayout, clfftLayout oLayout,
                                             clfftDim rank, size_t *lengths, size_t *iStrides,
                                             size_t iDist, size_t *oStrides, size_t oDist,
                                             clfftPrecision precision, size_t batch) {
    clFFTPlanner &planner = activeClfftPlanner();
    const int slot = activeDeviceIndex();
    cl_context context = activeContext()();
    std::shared_ptr<std::atomic<bool>> live;
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        if (planner.context != context || !planner.contextLive) {
            if (planner.contextLive) planner.contextLive->store(false);
            clfftPlans().forgetDevices([slot](int device) { return device == slot; });
            planner.context = context;
            planner.contextLive = std::make_shared<std::atomic<bool>>(true);
        }
        live = planner.contextLive;
    }
    const std::string key =
        fftplan::clfftKey(int(iLayout), int(oLayout), int(rank), lengths, iStrides, iDist, oStrides,
                          oDist, int(precision), batch);
    return clfftPlans().get(slot, key, [&] {
        // clFFT writes the plan's kernels while it makes and bakes the plan,
        // through streams that take the global locale ("1.024", "0,7071"
        // in a program that set one): it does so in the classic locale.
        const common::ClassicLocaleCall classic;
        clfftPlanHandle made = 0;
        QL_CLFFT_CALL(clfftCreateDefaultPlan(&made, context, rank, lengths));
        // From here the plan is destroyed when it leaves the cache, or at
        // once if it cannot be readied (nothing is cached then).
        ClfftPlan plan(made, [live](clfftPlanHandle old) {
            if (live->load()) clfftDestroyPlan(&old);
        });
        QL_CLFFT_CALL(
            clfftSetResultLocation(made, iLayout == oLayout ? CLFFT_INPLACE : CLFFT_OUTOFPLACE));
        QL_CLFFT_CALL(clfftSetLayout(made, iLayout, oLayout));
        QL_CLFFT_CALL(clfftSetPlanBatchSize(made, batch));
        QL_CLFFT_CALL(clfftSetPlanDistance(made, iDist, oDist));
        QL_CLFFT_CALL(clfftSetPlanInStride(made, rank, iStrides));
        QL_CLFFT_CALL(clfftSetPlanOutStride(made, rank, oStrides));
        QL_CLFFT_CALL(clfftSetPlanPrecision(made, precision));
        QL_CLFFT_CALL(clfftSetPlanScale(made, CLFFT_BACKWARD, 1.0f));
        cl_command_queue queue = activeQueue()();
        // The bake builds the plan's programs, reads their binaries back and
        // makes the plan's temporary buffers, as large as the data or twice
        // as large: room for the build and twice the data is asked of a host
        // whose memory the device uses.
        size_t points = batch;
        for (int d = 0; d < int(rank); d++) points *= lengths[d];
        // The plan's kernels first run at its sizes once it is made.
        refuseCodeLoadUnderLoaderLock("a transform of a new plan");
        checkBuildRoom(true, 2 * points * (precision == CLFFT_DOUBLE ? 16 : 8));
        requireRoomToCompile();
        // The bake's builds take their turn with other processes' until a
        // bake of this plan has succeeded, and are tried again after a build
        // failure, as the library's own builds are (DeviceLibraryTurn,
        // retryBuildFailureStatus).
        DeviceLibraryTurn turn("clfft builds", clfftVersionText() + key);
        QL_CLFFT_CALL(retryBuildFailureStatus(
            [&] { return clfftBakePlan(made, 1, &queue, nullptr, nullptr); }));
        turn.built();
        // clFFT has made its repository of plans by now, a static object the
        // teardown at exit uses: the exit steps run before it is destroyed.
        static const bool reregistered = (runExitStepsBeforeStaticsMadeSoFar(), true);
        static_cast<void>(reregistered);
        return plan;
    });
}

void find_clfft_plan(size_t &plan, clfftLayout iLayout, clfftLayout oLayout, clfftDim rank,
                     size_t *lengths, size_t *iStrides, size_t iDist, size_t *oStrides,
                     size_t oDist, clfftPrecision precision, size_t batch) {
    plan = obtain_clfft_plan(iLayout, oLayout, rank, lengths, iStrides, iDist, oStrides, oDist,
                             precision, batch)
               ->handle();
}

namespace fft {

namespace {

clfftLayout layoutOf(fftplan::Kind kind, bool input) {
    switch (kind) {
        case fftplan::Kind::RealToComplex:
            return input ? CLFFT_REAL : CLFFT_HERMITIAN_INTERLEAVED;
        case fftplan::Kind::ComplexToReal:
            return input ? CLFFT_HERMITIAN_INTERLEAVED : CLFFT_REAL;
        default:
            return CLFFT_COMPLEX_INTERLEAVED;
    }
}

}  // namespace

Plan plan(const Transform &t) {
    switch (t.rank) {
        case 1:
            verifySupported<1>(t.lengths);
            break;
        case 2:
            verifySupported<2>(t.lengths);
            break;
        default:
            verifySupported<3>(t.lengths);
            break;
    }
    size_t lengths[4], iStrides[4], oStrides[4];
    for (int i = 0; i < 4; i++) {
        lengths[i] = size_t(t.lengths[i]);
        iStrides[i] = size_t(t.in.strides[i]);
        oStrides[i] = size_t(t.out.strides[i]);
    }
    const size_t batch = size_t(fftplan::batchOf(t.lengths, t.rank));
    std::shared_ptr<ClfftPlan> entry =
        obtain_clfft_plan(layoutOf(t.kind, true), layoutOf(t.kind, false), clfftDim(t.rank),
                          lengths, iStrides, iStrides[t.rank], oStrides, oStrides[t.rank],
                          t.isDouble ? CLFFT_DOUBLE : CLFFT_SINGLE, batch);
    Plan p;
    p.handle = entry->handle();
    p.hold = std::unique_lock<std::mutex>(entry->use());
    p.keep = std::move(entry);
    return p;
}

template <typename Ti, typename To>
void execute(const Plan &plan, const Array<Ti> &in, Array<To> &out, bool forward) {
    in.eval();
    out.eval();
    cl_mem input = (*in.get())();
    cl_mem output = (*out.get())();
    cl_command_queue queue = activeQueue()();
    clfftPlanHandle handle = clfftPlanHandle(plan.handle);
    // A plan's kernels load their code when it first runs.
    const bool fresh = kernel::requireRoomForNewLaunch("clfft plan " + std::to_string(handle));
    // A plan may still write kernels when it first runs.
    const common::ClassicLocaleCall classic;
    QL_CLFFT_CALL(clfftEnqueueTransform(handle, forward ? CLFFT_FORWARD : CLFFT_BACKWARD, 1, &queue,
                                        0, nullptr, nullptr, &input, &output, nullptr));
    if (fresh) keepCodeLoadOfQueuedWork();
}

QL_FFT_EXECUTE_INSTANCES

}  // namespace fft

}  // namespace opencl
