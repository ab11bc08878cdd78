// The per-device cache of fused kernels, their launch geometry and the
// evaluation of an expression tree into an output buffer.
#include "jit/jit.hpp"

#include "Param.hpp"
#include "code_loading.hpp"
#include "err_opencl.hpp"
#include "kernel/forgotten_contexts.hpp"
#include "kernel/launch.hpp"
#include "linker_tasks.hpp"
#include "platform.hpp"
#include "program.hpp"

#include <kernel/programs.hpp>

#include <core/DeviceCache.hpp>
#include <core/thread_state.hpp>
#include <jit/index_limits.hpp>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace opencl {

namespace {

// A fused kernel: its program, shared by the kernels built with it, and the
// kernel's name in it. Each thread makes its own kernel object from them
// (kernel::threadKernel).
struct CachedKernel {
    std::shared_ptr<cl::Program> program;
    std::string name;
};

// The fused kernels of every device, keyed by the tree's full name text, and
// the number of programs built per device. Keyed as the launchers' program
// cache is. Entries and programs live until the process ends, or until
// their context is forgotten (forgetJitContext), when the programs go with
// the last of their kernels; the tables are never destroyed, so nothing is
// freed while the OpenCL runtime shuts down.
common::DeviceCache<ProgramCacheKey, CachedKernel> &kernelCache() {
    static auto *cache = new common::DeviceCache<ProgramCacheKey, CachedKernel>(
        "jit", common::CachePolicy::unbounded(), rethrowCopy);
    return *cache;
}

std::mutex buildCountLock;
std::map<ProgramCacheKey, size_t> &buildCounts() {
    static auto *counts = new std::map<ProgramCacheKey, size_t>();
    return *counts;
}

// Builds the shared scalar operations, the element conversions and the
// operation library followed by kernel text for the active device.
std::shared_ptr<cl::Program> buildProgram(const std::string &kernels, bool isDouble) {
    const char *texts[] = {kernel_src::scalar_ops_h, kernel_src::convert_cl, kernel_src::jit_cl,
                           kernels.c_str()};
    const int lengths[] = {static_cast<int>(kernel_src::scalar_ops_h_len),
                           static_cast<int>(kernel_src::convert_cl_len),
                           static_cast<int>(kernel_src::jit_cl_len),
                           static_cast<int>(kernels.size())};
    cl::Program built;
    compileProgram(built, 4, texts, lengths, isDouble ? " -D USE_DOUBLE" : "");
    {
        std::lock_guard<std::mutex> lock(buildCountLock);
        buildCounts()[activeProgramCacheKey()]++;
    }
    return std::make_shared<cl::Program>(built);
}

// The kernel name of program; the program object is shared by every kernel
// of it. The kernel is made once here, so a program that lacks it fails
// before anything is cached.
CachedKernel kernelOf(const std::string &name, std::shared_ptr<cl::Program> program) {
    const cl::Kernel check(*program, name.c_str());
    (void)check;
    return CachedKernel{std::move(program), name};
}

unsigned ceilDiv(unsigned num, unsigned den) { return (num + den - 1) / den; }

// The calling thread's kernel objects of the fused kernels it has launched,
// by device and full name text, in front of the shared cache: a small call
// that finds its kernel here takes no lock, makes no string and counts no
// reference of the kernel object. The key is the shared cache's own key, so
// the two never disagree. Entries live as long as the thread, as its kernel
// objects do, but for those of a forgotten context, which go at the
// thread's next lookup: until then they keep their context alive, so a
// device's handles here are never another's.
struct ThreadJitKernels {
    struct Device {
        ProgramCacheKey key;
        std::unordered_map<std::string, cl::Kernel> kernels;
    };
    std::vector<Device> devices;  // in the order this thread first used them; few
    std::string text;             // the name text being looked up, its capacity kept between calls
    std::uint64_t forgottenSeen = 0;

    // Drops the kernels of contexts forgotten since the table last looked.
    void dropForgottenContexts() {
        if (kernel::forgottenContextCount.load(std::memory_order_acquire) == forgottenSeen) return;
        const std::vector<cl_context> gone = kernel::forgottenContextsSince(forgottenSeen);
        devices.erase(std::remove_if(devices.begin(), devices.end(),
                                     [&](const Device &d) {
                                         return std::find(gone.begin(), gone.end(), d.key.first) !=
                                                gone.end();
                                     }),
                      devices.end());
    }

    std::unordered_map<std::string, cl::Kernel> &of(const ProgramCacheKey &device) {
        for (Device &known : devices)
            if (known.key == device) return known.kernels;
        devices.push_back(Device{device, {}});
        return devices.back().kernels;
    }
};

ThreadJitKernels &threadJitKernels() { return common::ThreadState<ThreadJitKernels>::get(); }

}  // namespace

cl::Kernel &jitKernel(JIT::Node *node, JitShape shape) {
    ThreadJitKernels &mine = threadJitKernels();
    mine.dropForgottenContexts();
    const ProgramCacheKey device = activeProgramCacheKey();
    std::unordered_map<std::string, cl::Kernel> &kernels = mine.of(device);
    writeJitNameText(mine.text, node, shape);
    const auto known = kernels.find(mine.text);
    if (known != kernels.end()) return known->second;

    // A miss: the shared cache, and a build there on the kernel's first use
    // on the device. The key is copied, so that nothing the build does on
    // this thread can change it.
    const std::string text = mine.text;
    const auto entry = kernelCache().get(device, text, [&] {
        const std::string name = kernelNameOf(text);
        return kernelOf(name, buildProgram(jitKernelSource(name, node, shape), usesDouble(node)));
    });
    cl::Kernel made = kernel::threadKernel(*entry->program, entry->name);
    return kernels.emplace(text, std::move(made)).first->second;
}

void jitPrebuild(const std::vector<JitTree> &trees) {
    const ProgramCacheKey device = activeProgramCacheKey();
    // Kernel texts by precision: [0] single and integer, [1] double, with
    // the name text and kernel name of each.
    std::string texts[2];
    std::vector<std::pair<std::string, std::string>> kernels[2];
    std::set<std::string> seen, names;
    try {
        for (const JitTree &tree : trees) {
            common::jit::MarksGuard<JIT::Node> clearOnExit(tree.root);
            const JitShape shape = jitShape(tree.root, tree.dims, cpuKernelForms());
            const std::string text = jitNameText(tree.root, shape);
            if (kernelCache().find(device, text) || !seen.insert(text).second) continue;
            const std::string name = kernelNameOf(text);
            // Two texts of one hashed name cannot share a program; the later
            // one is built on its first evaluation.
            if (!names.insert(name).second) continue;
            const bool isDouble = usesDouble(tree.root);
            texts[isDouble] += jitKernelSource(name, tree.root, shape);
            kernels[isDouble].emplace_back(text, name);
        }
        for (int isDouble = 0; isDouble < 2; isDouble++) {
            if (kernels[isDouble].empty()) continue;
            // Shared by the cache's entries from here on, even if a later
            // kernel fails.
            const std::shared_ptr<cl::Program> program =
                buildProgram(texts[isDouble], isDouble == 1);
            for (const auto &kernel : kernels[isDouble])
                kernelCache().insert(device, kernel.first, kernelOf(kernel.second, program));
        }
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
}

void forgetJitContext(cl_context context) {
    kernelCache().forgetDevices(
        [context](const ProgramCacheKey &device) { return device.first == context; });
    {
        std::lock_guard<std::mutex> lock(buildCountLock);
        std::map<ProgramCacheKey, size_t> &counts = buildCounts();
        for (auto it = counts.begin(); it != counts.end();)
            it = it->first.first == context ? counts.erase(it) : std::next(it);
    }
    threadJitKernels().dropForgottenContexts();
}

void dropJitKernelsForTesting() {
    const ProgramCacheKey device = activeProgramCacheKey();
    kernelCache().forgetDevices([&](const ProgramCacheKey &d) { return d == device; });
    threadJitKernels().devices.clear();
}

size_t jitCachedKernelCount() { return kernelCache().size(activeProgramCacheKey()); }

size_t jitProgramBuildCount() {
    std::lock_guard<std::mutex> lock(buildCountLock);
    return buildCounts()[activeProgramCacheKey()];
}

JitLaunch jitLaunchGeometry(const dim_t dims[4], const dim_t strides[4], bool linear,
                            bool cpuDevice) {
    JitLaunch geo;
    geo.numDims = 4;
    while (geo.numDims >= 1 && dims[geo.numDims - 1] == 1) geo.numDims--;

    const unsigned width = cpuDevice ? 1024 : 256;
    if (linear) {
        // Rows of at most 1000 groups; the kernel numbers groups row by row
        // and the few surplus groups of the last row return at once.
        const unsigned n = static_cast<unsigned>(dims[3] * strides[3]);
        const unsigned groups = ceilDiv(n, width);
        const unsigned rows = ceilDiv(groups, 1000);
        const unsigned columns = ceilDiv(groups, rows);
        geo.local[0] = width;
        geo.local[1] = 1;
        geo.global[0] = static_cast<size_t>(columns * width);
        geo.global[1] = rows;
    } else {
        const unsigned lx = width / 4;
        geo.local[0] = lx;
        geo.local[1] = 4;
        geo.groups0 = static_cast<unsigned>((dims[0] + lx - 1) / lx);
        geo.groups1 = static_cast<unsigned>((dims[1] + 3) / 4);
        geo.global[0] = static_cast<size_t>(dims[2]) * geo.groups0 * lx;
        geo.global[1] = static_cast<size_t>(dims[3]) * geo.groups1 * 4;
    }
    return geo;
}

JitLaunch jitRowsGeometry(const dim_t dims[4]) {
    JitLaunch geo;
    geo.numDims = 4;
    while (geo.numDims >= 1 && dims[geo.numDims - 1] == 1) geo.numDims--;
    // Work-groups of about 4096 elements, at most 64 lines.
    const unsigned lines = static_cast<unsigned>(dims[1] * dims[2] * dims[3]);
    const unsigned perGroup = static_cast<unsigned>(
        std::max<dim_t>(1, std::min<dim_t>(64, 4096 / std::max<dim_t>(1, dims[0]))));
    geo.local[0] = perGroup;
    geo.local[1] = 1;
    geo.global[0] = static_cast<size_t>(ceilDiv(lines, perGroup)) * perGroup;
    geo.global[1] = 1;
    return geo;
}

JitLaunch jitFlatGeometry(const dim_t dims[4]) {
    JitLaunch geo;
    geo.numDims = 4;
    while (geo.numDims >= 1 && dims[geo.numDims - 1] == 1) geo.numDims--;
    // The work-group size a CPU device runs its work-items in: the runtime's
    // own choice divides the element count, which a prime count would make
    // one work-item.
    constexpr dim_t width = 1024;
    const dim_t n = dims[0] * dims[1] * dims[2] * dims[3];
    geo.local[0] = width;
    geo.local[1] = 1;
    geo.global[0] = static_cast<size_t>((n + width - 1) / width * width);
    geo.global[1] = 1;
    return geo;
}

namespace {

const char *const kTooMany = "Too many elements for one fused kernel: its indices are 32-bit";

bool fitsIndex32(const KParam &out, const JitLeaves &leaves, const JitLaunch &geo) {
    return common::jit::viewFitsIndex32(out.dims, out.strides, out.offset) && leaves.fitIndex32 &&
           common::jit::threadsFitIndex32(dim_t(geo.global[0]) * dim_t(geo.global[1])) &&
           common::jit::threadsFitIndex32(dim_t(geo.global[0])) &&
           common::jit::threadsFitIndex32(dim_t(geo.global[1]));
}

}  // namespace

void evalNodes(Param &out, JIT::Node *node) {
    common::jit::MarksGuard<JIT::Node> clearOnExit(node);
    const dim_t *dims = out.info.dims;
    const dim_t elements = dims[0] * dims[1] * dims[2] * dims[3];
    if (elements <= 0) return;
    // The generated kernel indexes with 32-bit integers: the output, every
    // buffer it reads and every work-item of the launch must stay in their
    // range, or work-items past it would wrap negative, pass the bounds
    // check and write before the output. Refused before anything is built.
    if (elements > INT_MAX) QL_ERROR(kTooMany, QL_ERR_INVALID_SIZE);
    try {
        // The linear shape writes a dense output from its buffer's first element.
        const bool dense =
            common::jit::denseStrides(out.info.dims, out.info.strides) && out.info.offset == 0;
        const bool cpu = cpuKernelForms();
        const JitLeaves leaves = jitLeaves(node, dims);
        const JitShape shape = jitShape(leaves, dims, cpu, dense);
        const JitLaunch geo =
            shape == JitShape::rows ? jitRowsGeometry(dims)
            : shape == JitShape::flat
                ? jitFlatGeometry(dims)
                : jitLaunchGeometry(dims, out.info.strides, shape == JitShape::linear, cpu);
        if (!fitsIndex32(out.info, leaves, geo)) QL_ERROR(kTooMany, QL_ERR_INVALID_SIZE);
        cl::Kernel &kernel = jitKernel(node, shape);

        const cl_uint next = static_cast<cl_uint>(node->pushArgs(kernel, 0));
        kernel::setKernelArg(kernel, next, *out.data);
        kernel::setKernelArg(kernel, next + 1, out.info);
        kernel::setKernelArg(kernel, next + 2, geo.groups0);
        kernel::setKernelArg(kernel, next + 3, geo.groups1);
        kernel::setKernelArg(kernel, next + 4, geo.numDims);

        const cl::NDRange global(geo.global[0], geo.global[1]), local(geo.local[0], geo.local[1]);
        // Not waited for, even in synchronous mode: later reads on the same
        // in-order queue see the result.
        if (kernel::requireRoomForNewLaunch(kernel, global, local)) {
            cl::Event launched;
            activeQueue().enqueueNDRangeKernel(kernel, cl::NullRange, global, local, nullptr,
                                               &launched);
            keepCodeLoad(launched);
        } else {
            activeQueue().enqueueNDRangeKernel(kernel, cl::NullRange, global, local);
        }
    } catch (const cl::Error &err) {
        releaseLinkTasks();  // of a launch that was not queued
        QL_CL_ERROR(err);
    }
}

}  // namespace opencl
