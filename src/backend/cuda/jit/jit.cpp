// Evaluation of expression trees: kernel shape, per-device kernel cache,
// compilation through libNVVM and the driver's linker, and the launch.
#include <jit/jit.hpp>
#include <tables/instances.hpp>

#include <jit/Node.hpp>
#include <jit/compile.hpp>
#include <jit/index_limits.hpp>
#include <jit/driver.hpp>
#include <jit/complex_divide.hpp>
#include <jit/kernel_text.hpp>
#include <jit/link.hpp>
#include <jit/nvvm_library.hpp>

#include <core/DeviceCache.hpp>
#include <core/address_space.hpp>
#include <device_manager.hpp>
#include <core/err_common.hpp>
#include <types.hpp>

#include <cuda.h>
#include <nvvm.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace cuda {

namespace {

constexpr unsigned kMaxGridY = 65535;
constexpr unsigned kLinearBlock = 256;

// The kernels of every device index, keyed by the tree's full name text.
// Kernels stay loaded until the process ends.
common::DeviceCache<int, kc_entry_t> &kernelCache() {
    static auto *cache = new common::DeviceCache<int, kc_entry_t>("jit");
    return *cache;
}

// A lack of memory (the host's, which the compile needs) is
// QL_ERR_OUT_OF_MEMORY, with the note of the process's address-space limit.
[[noreturn]] void nvvmFailure(const char *function, int line, nvvmResult result, const char *what) {
    const bool memory = result == NVVM_ERROR_OUT_OF_MEMORY;
    const std::string limit = memory ? ": out of memory" + common::addressLimitNote() : "";
    char msg[1024];
    std::snprintf(msg, sizeof(msg), "NVVM Error (%d): %s%s\n", (int)result, what, limit.c_str());
    throw common::QlError(function, QL_FILE_, line, msg,
                          memory ? QL_ERR_OUT_OF_MEMORY : QL_ERR_INTERNAL);
}

#define QL_NVVM_CHECK(CALL, WHAT)                                                         \
    do {                                                                                  \
        nvvmResult _res = (CALL);                                                         \
        if (_res != NVVM_SUCCESS) nvvmFailure(__PRETTY_FUNCTION__, __LINE__, _res, WHAT); \
    } while (0)

#define QL_CU_CHECK(CALL)                                                                \
    do {                                                                                 \
        CUresult _res = (CALL);                                                          \
        if (_res != CUDA_SUCCESS) throwDriverError(__PRETTY_FUNCTION__, __LINE__, _res); \
    } while (0)

// Destroys a program on every exit; a failure to destroy it on the normal
// path is reported by irToPtx itself.
struct ProgramGuard {
    nvvmProgram program = nullptr;
    ~ProgramGuard() {
        if (program) nvvm::destroyProgram(&program);
    }
};

}  // namespace

int jitOutputDims(const dim_t dims[4]) {
    int ndims = 4;
    while (ndims >= 1 && dims[ndims - 1] == 1) --ndims;
    return ndims;
}

JitGeometry jitLaunchGeometry(const dim_t dims[4], bool linear) {
    JitGeometry g{};
    g.grid[2] = 1;
    if (linear) {
        const dim_t n = dims[0] * dims[1] * dims[2] * dims[3];
        const int blocks = (int)((n + kLinearBlock - 1) / kLinearBlock);
        const int rows = (blocks + kMaxGridY - 1) / kMaxGridY;
        g.block[0] = kLinearBlock;
        g.block[1] = 1;
        g.grid[1] = rows;
        g.grid[0] = rows ? (blocks + rows - 1) / rows : 0;
        g.blkx = (int)g.grid[0];
        g.blky = (int)g.grid[1];
        return g;
    }
    g.block[0] = 32;
    g.block[1] = 8;
    g.blkx = (int)((dims[0] + 31) / 32);
    g.blky = (int)((dims[1] + 7) / 8);
    g.grid[0] = (unsigned)(g.blkx * (int)dims[2]);
    const unsigned rows = (unsigned)(g.blky * (int)dims[3]);
    if (rows <= kMaxGridY) {
        g.grid[1] = rows;
    } else {
        g.grid[1] = kMaxGridY;
        g.grid[2] = (rows + kMaxGridY - 1) / kMaxGridY;
    }
    return g;
}

char *irToPtx(std::string text, size_t *ptxSize) {
    nvvm::requireLibrary();
    ProgramGuard prog;
    QL_NVVM_CHECK(nvvm::createProgram(&prog.program), "Failed to create program");
    QL_NVVM_CHECK(
        nvvm::addModuleToProgram(prog.program, text.c_str(), text.size(), "generated kernel"),
        "Failed to add module");

    nvvmResult compiled = nvvm::compileProgram(prog.program, 0, nullptr);
    // A refusal for want of memory has no log to show.
    if (compiled != NVVM_SUCCESS && compiled != NVVM_ERROR_OUT_OF_MEMORY) {
        size_t logSize = 0;
        nvvm::getProgramLogSize(prog.program, &logSize);
        std::printf("%ld, %zu\n", (long)text.size(), logSize);
        std::string log(logSize + 1, '\0');
        nvvm::getProgramLog(prog.program, &log[0]);
        std::printf("LOG:\n%s\n%s", log.c_str(), text.c_str());
        QL_NVVM_CHECK(compiled, "Failed to compile program");
    }
    QL_NVVM_CHECK(compiled, "Failed to compile program");

    QL_NVVM_CHECK(nvvm::getCompiledResultSize(prog.program, ptxSize), "Can not get ptx size");
    std::unique_ptr<char[]> ptx(new char[*ptxSize]);
    QL_NVVM_CHECK(nvvm::getCompiledResult(prog.program, ptx.get()), "Can not get ptx from NVVM IR");
    nvvmProgram done = prog.program;
    prog.program = nullptr;
    QL_NVVM_CHECK(nvvm::destroyProgram(&done), "Failed to destroy program");
    return ptx.release();
}

// QL_JIT_IR_DIR=<directory> writes the text of every kernel compiled to
// <directory>/<kernel name>.ll, for the toolkit's offline check of every
// text the tests generate. Only texts that compiled and linked here are
// kept: a test's deliberately broken tree is not the toolkit's concern.
void keepKernelText(const char *name, const std::string &text) {
    const char *dir = std::getenv("QL_JIT_IR_DIR");
    if (!dir || !*dir) return;
    const std::string path = std::string(dir) + "/" + (name[0] == '@' ? name + 1 : name) + ".ll";
    std::FILE *out = std::fopen(path.c_str(), "wx");  // a text seen before is kept as it is
    if (!out) return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

kc_entry_t compileKernel(const char *name, std::string text) {
    // The compiler's state may be destroyed before an atexit handler runs.
    common::refuseNewKernelWhenStateGone();
    driver::requireDriver();
    size_t size = 0;
    std::unique_ptr<char[]> ptx(irToPtx(text, &size));

    kc_entry_t entry{};
    linkKernel(driverLinkCalls(), name, ptx.get(), size, [&](const void *image, size_t) {
        QL_CU_CHECK(driver::moduleLoadData(&entry.module, image));
    });
    const CUresult found = driver::moduleGetFunction(&entry.kernel, entry.module, name + 1);
    if (found != CUDA_SUCCESS) {
        // Nothing will refer to a module without its kernel.
        driver::moduleUnload(entry.module);
        QL_CU_CHECK(found);
    }
    keepKernelText(name, text);
    return entry;
}

CUfunction cachedKernel(const std::string &nameText,
                        const std::function<std::string(const std::string &name)> &source) {
    // Host threads of the user's evaluate at the same time: each kernel is
    // compiled once, and a thread waits only for the compile of its own.
    return kernelCache()
        .get(activeDeviceIndex(), nameText,
             [&] {
                 const std::string name = kernelNameOf(nameText);
                 return compileKernel(name.c_str(), source(name));
             })
        ->kernel;
}

CUfunction jitKernel(JIT::Node *root, bool linear) {
    return cachedKernel(jitNameText(root, linear), [&](const std::string &name) {
        return jitKernelSource(name, root, linear);
    });
}

namespace {

// Whether the kernel's 32-bit index arithmetic covers the output, every
// buffer it reads and every thread of the launch.
template <typename T>
bool fitsIndex32(const Param<T> &out, JIT::Node *root, bool linear) {
    if (out.dims[0] * out.dims[1] * out.dims[2] * out.dims[3] > common::jit::kMaxIndex32 ||
        !common::jit::viewFitsIndex32(out.dims, out.strides, 0) ||
        !common::jit::leavesFitIndex32(root))
        return false;
    const JitGeometry g = jitLaunchGeometry(out.dims, linear);
    if (linear) return common::jit::threadsFitIndex32(dim_t(g.grid[0]) * g.grid[1] * g.block[0]);
    return common::jit::threadsFitIndex32(dim_t(g.blkx) * g.block[0]) &&
           common::jit::threadsFitIndex32(dim_t(g.blky) * g.block[1]);
}

}  // namespace

template <typename T>
void evalNodes(Param<T> &out, JIT::Node *root) {
    common::jit::MarksGuard<JIT::Node> marks(root);
    if (out.dims[0] * out.dims[1] * out.dims[2] * out.dims[3] == 0) return;

    // The linear kernel writes a dense output from its first element.
    const bool linear =
        common::jit::denseStrides(out.dims, out.strides) && root->linearAccess(out.dims);
    // Refused before anything is compiled or launched: threads past the
    // 32-bit range would wrap negative, pass the bounds check and write
    // before the output.
    if (!fitsIndex32(out, root, linear))
        QL_ERROR("Too many elements for one fused kernel: its indices are 32-bit",
                 QL_ERR_INVALID_SIZE);
    CUfunction kernel = jitKernel(root, linear);

    std::vector<void *> args;
    root->pushArgs(args, linear);

    T *pointer = out.pointer;
    int strides[4], dims[4];
    for (int i = 0; i < 4; ++i) {
        strides[i] = (int)out.strides[i];
        dims[i] = (int)out.dims[i];
    }
    args.push_back(&pointer);
    for (int i = 0; i < 4; ++i) args.push_back(&strides[i]);
    for (int i = 0; i < 4; ++i) args.push_back(&dims[i]);

    int ndims = jitOutputDims(out.dims);
    const JitGeometry g = jitLaunchGeometry(out.dims, linear);
    int blkx = g.blkx, blky = g.blky;
    args.push_back(&blkx);
    args.push_back(&blky);
    args.push_back(&ndims);

    CUstream stream = (CUstream)deviceStream(activeDeviceIndex());
    const unsigned block[3] = {g.block[0], g.block[1], 1};
    QL_CU_CHECK(driver::launchKernel(kernel, g.grid, block, stream, args.data()));
}

double2 divideComplexByReal(double2 value, double divisor) {
    return make_double2(value.x / divisor, value.y / divisor);
}

float2 divideComplexByReal(float2 value, double divisor) {
    return make_float2((float)((double)value.x / divisor), (float)((double)value.y / divisor));
}

QL_INSTANCES(evalNodes, QL_TYPE_TABLE)

}  // namespace cuda
