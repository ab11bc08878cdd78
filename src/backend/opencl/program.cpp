#include "program.hpp"

#include "linker_tasks.hpp"
#include "memory.hpp"
#include "platform.hpp"
#include "pocl_cache.hpp"
#include "program_store.hpp"

#include <kernel/programs.hpp>

#include <core/err_common.hpp>
#include <core/util.hpp>

#include <iostream>
#include <utility>
#include <vector>

namespace opencl {

namespace {

std::string directiveLine(const char *directive) { return std::string(43, ' ') + directive + "\n"; }

void printBuildLogs(const cl::Program &prog) {
    const cl_uint count = prog.getInfo<CL_PROGRAM_NUM_DEVICES>();
    for (cl_uint i = 0; i < count; i++) {
        const cl::Device device = prog.getInfo<CL_PROGRAM_DEVICES>()[i];
        std::cout << prog.getBuildInfo<CL_PROGRAM_BUILD_LOG>(device) << std::endl;
        std::cout << prog.getBuildInfo<CL_PROGRAM_BUILD_OPTIONS>(device) << std::endl;
    }
}

// The program from the binary kept for key; false when there is none or the
// implementation refuses it (the caller then builds from source).
bool buildFromStore(cl::Program &prog, const cl::Device &device, const std::string &dir,
                    const store::Digest &key, const std::string &options) {
    const std::vector<unsigned char> binary = store::load(dir, key);
    if (binary.empty()) return false;
    try {
        cl::Program loaded(activeContext(), {device}, cl::Program::Binaries{binary});
        const DeviceBuildCall building;
        loaded.build(std::vector<cl::Device>{device}, options.c_str());
        prog = loaded;
        return true;
    } catch (const cl::Error &) {
        return false;
    }
}

// Nothing is kept when the host cannot hold the binaries' room, or the
// tasks of the links PoCL makes to give them (holdTasksToLinkBinaries):
// reading them back would end the process (the program is built all the
// same).
void keepInStore(const cl::Program &prog, const std::string &dir, const store::Digest &key) {
    if (!hostHasRoom(kBinariesRoom)) return;
    try {
        if (!holdTasksToLinkBinaries(static_cast<unsigned>(prog.getInfo<CL_PROGRAM_NUM_KERNELS>())))
            return;
        std::vector<std::vector<unsigned char>> binaries;
        try {
            binaries = prog.getInfo<CL_PROGRAM_BINARIES>();
        } catch (...) {
            releaseLinkTasks();
            throw;
        }
        releaseLinkTasks();
        if (binaries.size() == 1) store::save(dir, key, binaries[0]);
    } catch (const cl::Error &) {
        // An implementation without binaries builds from source every time.
    }
}

bool activePlatformIsPocl() {
    constexpr int poclKind = 5;  // the platform kind qlcl_get_platform gives PoCL
    return activePlatformKind() == poclKind;
}

// " -D QL_NO_HINTS" for the race checker's simulator (its platform is named
// Oclgrind), which cannot load kernels that carry some of the hints meant
// for real devices: restrict pointers and prefetch requests. The kernels
// that carry them leave them out under this macro; every other device keeps
// them.
std::string hintOption(const cl::Device &device) {
    const cl::Platform platform(device.getInfo<CL_DEVICE_PLATFORM>());
    const bool simulator =
        platform.getInfo<CL_PLATFORM_NAME>().find("Oclgrind") != std::string::npos;
    return simulator ? " -D QL_NO_HINTS" : "";
}

// The digest of a program: what shapes the device's binary, the build
// options and the sources.
store::Digest programDigest(const std::vector<std::string> &identity, const std::string &options,
                            const cl::Program::Sources &sources) {
    std::vector<std::string> parts = identity;
    parts.push_back(options);
    parts.insert(parts.end(), sources.begin(), sources.end());
    return store::digestOf(parts);
}

}  // namespace

std::vector<std::string> deviceIdentity(const cl::Device &device) {
    const cl::Platform platform(device.getInfo<CL_DEVICE_PLATFORM>());
    return {platform.getInfo<CL_PLATFORM_NAME>(), platform.getInfo<CL_PLATFORM_VERSION>(),
            device.getInfo<CL_DEVICE_NAME>(),     device.getInfo<CL_DEVICE_VERSION>(),
            device.getInfo<CL_DRIVER_VERSION>(),  device.getInfo<CL_DEVICE_VENDOR>()};
}

std::vector<std::string> binaryIdentity(const cl::Device &device) {
    std::vector<std::string> parts = deviceIdentity(device);
    std::vector<std::string> settings = store::compilerSettings();
    // Without settings the keys are the device's alone, as before there
    // were settings to key by, so that the binaries kept then stay in use.
    if (settings.empty()) return parts;
    parts.push_back("compiler settings");
    for (std::string &setting : settings) parts.push_back(std::move(setting));
    return parts;
}

store::Lock deviceLibraryBuildLock(const char *library) {
    try {
        std::vector<std::string> parts = deviceIdentity(deviceAt(-1));
        parts.push_back(library);
        return store::Lock(store::lockDirectory(), store::digestOf(parts));
    } catch (...) {
        return store::Lock();
    }
}

std::string deviceLibraryMarkFolder() {
    try {
        if (activePlatformIsPocl()) {
            // With its cache off PoCL keeps nothing a mark could speak for.
            if (common::readEnvironment("POCL_KERNEL_CACHE") == "0") return "";
            return store::poclCacheDirectory() + "/" + kBuildMarkFolder;
        }
        const std::string locks = store::lockDirectory();
        return locks.empty() ? "" : locks + "/built";
    } catch (...) {
        return "";
    }
}

DeviceLibraryTurn::DeviceLibraryTurn(const char *library, const std::string &call) {
    try {
        folder_ = deviceLibraryMarkFolder();
        if (!folder_.empty()) {
            // What shapes the binaries the OpenCL implementation keeps: the
            // device, the compiler settings of the environment, the library
            // and the call.
            std::vector<std::string> parts = binaryIdentity(deviceAt(-1));
            parts.push_back(library);
            parts.push_back(call);
            mark_ = store::digestOf(parts);
            marked_ = !store::load(folder_, mark_).empty();
        }
    } catch (...) {
        folder_.clear();
        marked_ = false;
    }
    if (!marked_) lock_ = deviceLibraryBuildLock(library);
}

void DeviceLibraryTurn::built() {
    if (marked_ || folder_.empty()) return;
    store::save(folder_, mark_, {1});
}

void restoreCompilerDirectory() {
    try {
        if (!activePlatformIsPocl()) return;
        store::makeDirectories(store::poclCacheDirectory());
    } catch (...) {
        // Without an active device there is nothing to restore.
    }
}

const std::string &programPrefix() {
    static const std::string prefix =
        "\n" + directiveLine("#ifdef USE_DOUBLE") +
        directiveLine("#pragma OPENCL EXTENSION cl_khr_fp64 : enable") + directiveLine("#endif");
    return prefix;
}

const std::string &dimTypeOption() {
    static const std::string option = std::string(" -D dim_t=") + "long";
    return option;
}

void compileProgram(cl::Program &prog, const int count, const char **sources, const int *lengths,
                    std::string options) {
    // The OpenCL runtime's compiler may be shut down before an atexit
    // handler runs.
    common::refuseNewKernelWhenStateGone();
    requireRoomToCompile();
    try {
        cl::Program::Sources list;
        list.emplace_back(programPrefix().data(), programPrefix().size());
        list.emplace_back(kernel_src::KParam_cl, kernel_src::KParam_cl_len);
        for (int i = 0; i < count; i++)
            list.emplace_back(sources[i], static_cast<size_t>(lengths[i]));
        const cl::Device &device = deviceAt(-1);
        const std::string buildOptions = dimTypeOption() + hintOption(device) + options;
        const std::string dir = store::directory();
        const std::vector<std::string> identity = binaryIdentity(device);
        const store::Digest key = programDigest(identity, buildOptions, list);
        if (!dir.empty() && buildFromStore(prog, device, dir, key, buildOptions)) return;
        // Another process may be building this program: wait for it, and
        // take its binary when it kept one. The turns are taken with the
        // store off too: the OpenCL implementation's own cache, which breaks
        // when processes build one program at once, is shared either way,
        // and so they are whatever compiler settings each process has (that
        // cache need not tell them apart).
        const std::vector<std::string> plain = deviceIdentity(device);
        const store::Lock lock(
            store::lockDirectory(),
            identity.size() == plain.size() ? key : programDigest(plain, buildOptions, list));
        if (!dir.empty() && buildFromStore(prog, device, dir, key, buildOptions)) return;
        checkBuildRoom(false);
        // Each attempt builds a program object of its own: one whose build
        // failed is not built again.
        retryBuildFailures<cl::Error>(
            [&] {
                prog = cl::Program(activeContext(), list);
                prog.build(std::vector<cl::Device>{device}, buildOptions.c_str());
            },
            [](const cl::Error &err) { return err.err(); });
        if (!dir.empty()) keepInStore(prog, dir, key);
    } catch (...) {
        const std::string show = common::readEnvironment("QL_OPENCL_SHOW_BUILD_INFO");
        if (!show.empty() && show != "0") printBuildLogs(prog);
        throw;
    }
}

void compileProgram(cl::Program &prog, const char *source, const int length, std::string options) {
    compileProgram(prog, 1, &source, &length, std::move(options));
}

}  // namespace opencl
