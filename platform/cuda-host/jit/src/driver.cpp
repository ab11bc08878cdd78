// The driver's module and launch calls on the host, their error texts, and
// the test hooks of cuda_jit_host.h.
#include "cuda.h"
#include "cuda_jit_host.h"
#include "disk_cache.hpp"
#include "guarded.hpp"
#include "ir_input.hpp"
#include "jit_engine.hpp"
#include "link_pipeline.hpp"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "cudahost/launch.hpp"

namespace qljit {

// driver_link.cpp declares this function itself, so the two signatures must stay alike;
// cuLinkComplete adds one after each link that succeeds.
std::atomic<size_t> &linkCount() {
    static std::atomic<size_t> count{0};
    return count;
}

}  // namespace qljit

namespace {

// Serves twice in validGeometry: as the limit of the block's x and y, and as the limit of the
// product of all three dimensions.
constexpr unsigned kMaxThreadsPerBlock = 1024;
constexpr unsigned kMaxBlockZ = 64;
constexpr unsigned kMaxGridX = 2147483647u;
constexpr unsigned kMaxGridYZ = 65535;
constexpr unsigned kMaxSharedBytes = 48 * 1024;
constexpr size_t kLaunchLogLength = 1024;

struct ErrorText {
    CUresult code;
    const char *name;
    const char *text;
};

// Searched from the front by findError. The strings are literals, so the pointers handed out by
// cuGetErrorName and cuGetErrorString stay valid for good.
const ErrorText kErrorTexts[] = {
    {CUDA_SUCCESS, "CUDA_SUCCESS", "no error"},
    {CUDA_ERROR_INVALID_VALUE, "CUDA_ERROR_INVALID_VALUE", "invalid argument"},
    {CUDA_ERROR_OUT_OF_MEMORY, "CUDA_ERROR_OUT_OF_MEMORY", "out of memory"},
    {CUDA_ERROR_NOT_INITIALIZED, "CUDA_ERROR_NOT_INITIALIZED", "initialization error"},
    {CUDA_ERROR_DEINITIALIZED, "CUDA_ERROR_DEINITIALIZED", "driver shutting down"},
    {CUDA_ERROR_DEVICE_UNAVAILABLE, "CUDA_ERROR_DEVICE_UNAVAILABLE",
     "CUDA-capable device(s) is/are busy or unavailable"},
    {CUDA_ERROR_NO_DEVICE, "CUDA_ERROR_NO_DEVICE", "no CUDA-capable device is detected"},
    {CUDA_ERROR_INVALID_DEVICE, "CUDA_ERROR_INVALID_DEVICE", "invalid device ordinal"},
    {CUDA_ERROR_INVALID_IMAGE, "CUDA_ERROR_INVALID_IMAGE", "device kernel image is invalid"},
    {CUDA_ERROR_INVALID_CONTEXT, "CUDA_ERROR_INVALID_CONTEXT", "invalid device context"},
    {CUDA_ERROR_NO_BINARY_FOR_GPU, "CUDA_ERROR_NO_BINARY_FOR_GPU",
     "no kernel image is available for execution on the device"},
    {CUDA_ERROR_INVALID_PTX, "CUDA_ERROR_INVALID_PTX", "a PTX JIT compilation failed"},
    {CUDA_ERROR_JIT_COMPILER_NOT_FOUND, "CUDA_ERROR_JIT_COMPILER_NOT_FOUND",
     "PTX JIT compiler library not found"},
    {CUDA_ERROR_UNSUPPORTED_PTX_VERSION, "CUDA_ERROR_UNSUPPORTED_PTX_VERSION",
     "the provided PTX was compiled with an unsupported toolchain."},
    {CUDA_ERROR_INVALID_SOURCE, "CUDA_ERROR_INVALID_SOURCE", "device kernel image is invalid"},
    {CUDA_ERROR_FILE_NOT_FOUND, "CUDA_ERROR_FILE_NOT_FOUND", "file not found"},
    {CUDA_ERROR_INVALID_HANDLE, "CUDA_ERROR_INVALID_HANDLE", "invalid resource handle"},
    {CUDA_ERROR_NOT_FOUND, "CUDA_ERROR_NOT_FOUND", "named symbol not found"},
    {CUDA_ERROR_NOT_READY, "CUDA_ERROR_NOT_READY", "device not ready"},
    {CUDA_ERROR_ILLEGAL_ADDRESS, "CUDA_ERROR_ILLEGAL_ADDRESS",
     "an illegal memory access was encountered"},
    {CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES, "CUDA_ERROR_LAUNCH_OUT_OF_RESOURCES",
     "too many resources requested for launch"},
    {CUDA_ERROR_LAUNCH_FAILED, "CUDA_ERROR_LAUNCH_FAILED", "unspecified launch failure"},
    {CUDA_ERROR_NOT_PERMITTED, "CUDA_ERROR_NOT_PERMITTED", "operation not permitted"},
    {CUDA_ERROR_NOT_SUPPORTED, "CUDA_ERROR_NOT_SUPPORTED", "operation not supported"},
    {CUDA_ERROR_UNKNOWN, "CUDA_ERROR_UNKNOWN", "unknown error"},
};

// Null for a code that the table lacks, which both callers turn into CUDA_ERROR_INVALID_VALUE.
const ErrorText *findError(CUresult code) {
    for (const ErrorText &entry : kErrorTexts)
        if (entry.code == code) return &entry;
    return nullptr;
}

// The launch record of the test hooks: a ring of the latest launches.
struct LaunchLog {
    // Guards the ring, count and failNext; the hooks further down take it themselves before they
    // touch these fields.
    std::mutex mutex;
    std::array<qljitLaunchRecord, kLaunchLogLength> ring{};
    // Launches recorded since the last clear, not capped at the ring's length: the next slot is
    // count % kLaunchLogLength.
    size_t count = 0;
    // The status that the next recorded launch is to return, once; CUDA_SUCCESS means that no
    // failure is asked for.
    CUresult failNext = CUDA_SUCCESS;

    static LaunchLog &instance() {
        static auto *log = new LaunchLog;  // never destroyed: launches at exit still log
        return *log;
    }

    // Records a launch; returns the status that the test hook asks for.
    CUresult record(const CUfunc_st &f, const unsigned *geometry) {
        std::lock_guard<std::mutex> lock(mutex);
        // Once the ring is full this overwrites the oldest record: with count at 1024 the slot is
        // 0 again.
        qljitLaunchRecord &entry = ring[count % kLaunchLogLength];
        // strncpy writes no terminator when the name fills the space, so the last byte is set by
        // hand and a long name is cut.
        std::strncpy(entry.kernel, f.name.c_str(), QLJIT_KERNEL_NAME_LEN - 1);
        entry.kernel[QLJIT_KERNEL_NAME_LEN - 1] = '\0';
        // geometry holds the grid's x, y and z, then the block's, in the order cuLaunchKernel
        // fills it.
        std::memcpy(entry.grid, geometry, sizeof(entry.grid));
        std::memcpy(entry.block, geometry + 3, sizeof(entry.block));
        ++count;
        // Taken and reset under the same lock, so one request fails one launch even when several
        // threads launch. The failed launch has been logged by then.
        CUresult status = failNext;
        failNext = CUDA_SUCCESS;
        return status;
    }
};

// The limits a device checks at launch.
bool validGeometry(const unsigned *g, unsigned sharedMemBytes) {
    // A zero in any dimension is refused, as it would leave nothing to run.
    for (unsigned i = 0; i < qljit::kGeometryCount; ++i)
        if (g[i] == 0) return false;
    if (g[0] > kMaxGridX || g[1] > kMaxGridYZ || g[2] > kMaxGridYZ) return false;
    if (g[3] > kMaxThreadsPerBlock || g[4] > kMaxThreadsPerBlock || g[5] > kMaxBlockZ) return false;
    // Dimensions that pass one by one can still be too many together: 32 x 32 x 1 is 1024 and
    // passes, 32 x 32 x 2 is 2048 and fails.
    if (static_cast<unsigned long long>(g[3]) * g[4] * g[5] > kMaxThreadsPerBlock) return false;
    return sharedMemBytes <= kMaxSharedBytes;
}

// An image is what cuLinkComplete wrote, or the result of nvvmCompileProgram
// (IR text without libraries), which is linked here.
CUresult loadImage(CUmodule *module, const void *image) {
    // An empty result means that the bytes are not a linked image, and they are then tried as IR
    // text.
    llvm::StringRef bitcode = qljit::imageBitcode(image);
    std::string log;
    if (!bitcode.empty()) return qljit::loadModule(bitcode, module, log);
    // The call brings no size, so the text must end with a zero byte: this constructor measures it
    // with strlen.
    llvm::StringRef text(static_cast<const char *>(image));
    if (!qljit::hasCompiledMarker(text)) return CUDA_ERROR_INVALID_IMAGE;
    std::vector<qljit::LinkInput> inputs(1);
    inputs[0].bytes = text.str();
    inputs[0].name = "<image>";
    // Holds the linked image that loadModule is given a view of, so it has to live until that call
    // returns. The log ends with this function; the caller gets only the status.
    std::string linked;
    CUresult status = qljit::linkImage(inputs, linked, log);
    if (status != CUDA_SUCCESS) return status;
    return qljit::loadModule(qljit::imageBitcode(linked.data()), module, log);
}

// A launch's own copy of its parameters, so that it can run later (in the
// runtime's asynchronous mode) whatever the caller does with its array.
struct BoundLaunch {
    // params points into bytes, so bytes must keep its size once params is filled, and a copy of
    // the struct would still point into the first one's buffer. It is therefore made once and
    // passed on by shared_ptr.
    qljit::HostEntry entry;
    unsigned geometry[qljit::kGeometryCount];
    std::vector<unsigned char> bytes;
    std::vector<void *> params;
};

std::shared_ptr<BoundLaunch> bindLaunch(const CUfunc_st &f, void **kernelParams,
                                        const unsigned *geometry,
                                        cudahost::LaunchPointers &pointers) {
    auto launch = std::make_shared<BoundLaunch>();
    launch->entry = f.entry;
    std::memcpy(launch->geometry, geometry, sizeof(launch->geometry));
    // Two passes: the first finds the offsets and the total, the second copies. Growing bytes
    // while copying could move it and leave earlier entries of params dangling.
    std::vector<size_t> offsets;
    size_t total = 0;
    for (unsigned i = 0; i < f.paramCount; ++i) {
        offsets.push_back(total);
        // Rounds each parameter's size up to a multiple of 16: sizes 4, 8 and 20 get offsets 0, 16
        // and 32, and a total of 64.
        total += (size_t(std::abs(f.paramLayout[i])) + 15) / 16 * 16;
    }
    launch->bytes.resize(total);
    for (unsigned i = 0; i < f.paramCount; ++i) {
        unsigned char *slot = launch->bytes.data() + offsets[i];
        std::memcpy(slot, kernelParams[i], size_t(std::abs(f.paramLayout[i])));
        launch->params.push_back(slot);
        // The size of a layout entry is its absolute value, and a negative sign marks a pointer:
        // -8 copies 8 bytes like any other parameter and also lists the address they hold for
        // launchGrid.
        if (f.paramLayout[i] < 0) pointers.push_back(*static_cast<void *const *>(kernelParams[i]));
    }
    return launch;
}

}  // namespace

extern "C" {

CUresult cuInit(unsigned int flags) { return flags == 0 ? CUDA_SUCCESS : CUDA_ERROR_INVALID_VALUE; }

CUresult cuDriverGetVersion(int *driverVersion) {
    if (!driverVersion) return CUDA_ERROR_INVALID_VALUE;
    *driverVersion = CUDA_VERSION;
    return CUDA_SUCCESS;
}

CUresult cuGetErrorName(CUresult error, const char **name) {
    const ErrorText *entry = findError(error);
    if (!name || !entry) {
        // An unknown code clears the caller's pointer, so that no earlier name is left in it.
        if (name) *name = nullptr;
        return CUDA_ERROR_INVALID_VALUE;
    }
    *name = entry->name;
    return CUDA_SUCCESS;
}

CUresult cuGetErrorString(CUresult error, const char **text) {
    const ErrorText *entry = findError(error);
    if (!text || !entry) {
        if (text) *text = nullptr;
        return CUDA_ERROR_INVALID_VALUE;
    }
    *text = entry->text;
    return CUDA_SUCCESS;
}

CUresult cuModuleLoadData(CUmodule *module, const void *image) {
    if (!module || !image) return CUDA_ERROR_INVALID_VALUE;
    return qljit::llvmWork<CUDA_ERROR_OUT_OF_MEMORY>([&] { return loadImage(module, image); });
}

CUresult cuModuleLoadDataEx(CUmodule *module, const void *image, unsigned int numOptions,
                            CUjit_option *options, void **optionValues) {
    // The arrays are only checked for null; no option is read, and the load goes on as in
    // cuModuleLoadData.
    if (numOptions > 0 && (!options || !optionValues)) return CUDA_ERROR_INVALID_VALUE;
    return cuModuleLoadData(module, image);
}

CUresult cuModuleUnload(CUmodule module) {
    if (!module) return CUDA_ERROR_INVALID_HANDLE;
    // Refused for want of room, the module stays loaded.
    return qljit::llvmWork<CUDA_ERROR_OUT_OF_MEMORY>([&] { return qljit::unloadModule(module); });
}

CUresult cuModuleGetFunction(CUfunction *function, CUmodule module, const char *name) {
    if (!function || !name) return CUDA_ERROR_INVALID_VALUE;
    if (!module) return CUDA_ERROR_INVALID_HANDLE;
    // The lookup runs as LLVM work too, because the first one in an image may generate its code.
    return qljit::llvmWork<CUDA_ERROR_OUT_OF_MEMORY>(
        [&] { return qljit::findFunction(module, name, function); });
}

CUresult cuLaunchKernel(CUfunction f, unsigned int gridDimX, unsigned int gridDimY,
                        unsigned int gridDimZ, unsigned int blockDimX, unsigned int blockDimY,
                        unsigned int blockDimZ, unsigned int sharedMemBytes, CUstream stream,
                        void **kernelParams, void **extra) {
    if (!f) return CUDA_ERROR_INVALID_HANDLE;
    // validGeometry, record and the kernel entry all read this array by position: grid first, then
    // block.
    const unsigned geometry[qljit::kGeometryCount] = {gridDimX,  gridDimY,  gridDimZ,
                                                      blockDimX, blockDimY, blockDimZ};
    if (!validGeometry(geometry, sharedMemBytes)) return CUDA_ERROR_INVALID_VALUE;
    // Parameters packed in extra are not supported; giving both forms at once is an invalid call.
    if (extra) return kernelParams ? CUDA_ERROR_INVALID_VALUE : CUDA_ERROR_NOT_SUPPORTED;
    // A kernel without parameters may come with a null array, since bindLaunch then reads nothing
    // from it.
    if (f->paramCount > 0 && !kernelParams) return CUDA_ERROR_INVALID_VALUE;
    // Comes after the argument checks, so a refused call is not logged, and before the launch, so
    // a failure asked for by the test hook keeps the kernel from running.
    CUresult status = LaunchLog::instance().record(*f, geometry);
    if (status != CUDA_SUCCESS) return status;
    // The runtime runs it in stream order: now, or queued in its asynchronous
    // mode; a fault (an address outside device memory) is sticky, as on a
    // device, and the status codes of both interfaces agree.
    cudahost::LaunchPointers pointers;
    std::shared_ptr<BoundLaunch> launch = bindLaunch(*f, kernelParams, geometry, pointers);
    // Captures nothing: the kernel's entry, parameters and geometry all come from the context,
    // which must be the BoundLaunch made above.
    cudahost::ThreadBody run = [](void *context) {
        auto &l = *static_cast<BoundLaunch *>(context);
        l.entry(l.params.data(), l.geometry);
    };
    // Ownership of the bound launch moves to the runtime, so a queued launch does not depend on
    // this call's frame or on the caller's array.
    return static_cast<CUresult>(
        cudahost::launchGrid(f->name.c_str(), stream, run, std::move(launch), pointers));
}

size_t qljitLaunchCount(void) {
    LaunchLog &log = LaunchLog::instance();
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.count;
}

int qljitLaunchRecordAt(size_t fromLatest, qljitLaunchRecord *out) {
    LaunchLog &log = LaunchLog::instance();
    std::lock_guard<std::mutex> lock(log.mutex);
    // 0 asks for the latest launch. With count at 1030, 0 reads slot 1029 % 1024 = 5 and 1023
    // reads slot 6, the oldest one kept; anything beyond returns 0 and leaves out untouched.
    if (!out || fromLatest >= log.count || fromLatest >= kLaunchLogLength) return 0;
    *out = log.ring[(log.count - 1 - fromLatest) % kLaunchLogLength];
    return 1;
}

void qljitClearLaunchLog(void) {
    LaunchLog &log = LaunchLog::instance();
    std::lock_guard<std::mutex> lock(log.mutex);
    // The old records stay in the ring but are out of reach, since qljitLaunchRecordAt checks
    // against count. A failure asked for earlier stays pending.
    log.count = 0;
}

size_t qljitLinkCount(void) { return qljit::linkCount(); }
size_t qljitDiskCacheHits(void) { return qljit::disk::hitCount(); }

// A second call before the next launch replaces the first, and CUDA_SUCCESS withdraws it.
void qljitFailNextLaunch(CUresult status) {
    LaunchLog &log = LaunchLog::instance();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.failNext = status;
}

}  // extern "C"
