// The JIT's driver calls: direct in the host build, loaded at first use in
// the toolkit build.
#include <jit/driver.hpp>

#include <core/err_common.hpp>

#if defined(QL_CUDA_TOOLKIT_BUILD)
#include <dlfcn.h>

#include <string>
#endif

namespace cuda {
namespace driver {

#if defined(QL_CUDA_TOOLKIT_BUILD)

namespace {

// Wrappers forward their arguments to one driver function each and hand back its CUresult, leaving
// error handling to the caller. In the toolkit branch they go through entries(), which opens the
// library and looks up the function pointers once; if that failed they return
// CUDA_ERROR_NO_DEVICE, while requireDriver throws with the stored reason. The other branch
// repeats the same signatures over direct calls, so a signature changed in one branch must change
// in both.
constexpr const char kLibraryName[] = "libcuda.so.1";

struct Entries {
    decltype(&::cuLinkCreate_v2) linkCreate = nullptr;
    decltype(&::cuLinkAddData_v2) linkAddData = nullptr;
    decltype(&::cuLinkComplete) linkComplete = nullptr;
    decltype(&::cuLinkDestroy) linkDestroy = nullptr;
    decltype(&::cuModuleLoadDataEx) moduleLoadData = nullptr;
    decltype(&::cuModuleGetFunction) moduleFunction = nullptr;
    decltype(&::cuModuleUnload) moduleUnload = nullptr;
    decltype(&::cuLaunchKernel) launchKernel = nullptr;
    bool loaded = false;
    std::string problem;  // why the driver is not usable, empty once loaded
};

// F is deduced from the entry, so the cast follows the header's declaration. A symbol that is not
// found leaves the entry null, which entries() tests after all lookups.
template <typename F>
void resolve(void *lib, const char *name, F &entry) {
    entry = reinterpret_cast<F>(dlsym(lib, name));
}

const Entries &entries() {
    // The initialiser of a function-local static runs once even when threads race here. A failure
    // is kept too: later calls see the same problem text and do not try the load again.
    static Entries e = [] {
        Entries r;
        // The handle is not closed after success, because the stored pointers refer to code inside
        // the library.
        void *lib = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char *why = dlerror();
            r.problem = std::string("The CUDA driver (") + kLibraryName +
                        ") could not be loaded: " + (why ? why : "unknown reason");
            return r;
        }
        resolve(lib, "cuLinkCreate_v2", r.linkCreate);
        resolve(lib, "cuLinkAddData_v2", r.linkAddData);
        resolve(lib, "cuLinkComplete", r.linkComplete);
        resolve(lib, "cuLinkDestroy", r.linkDestroy);
        resolve(lib, "cuModuleLoadDataEx", r.moduleLoadData);
        resolve(lib, "cuModuleGetFunction", r.moduleFunction);
        resolve(lib, "cuModuleUnload", r.moduleUnload);
        resolve(lib, "cuLaunchKernel", r.launchKernel);
        // One missing symbol makes the whole table unusable, so no wrapper has to test its own
        // pointer.
        r.loaded = r.linkCreate && r.linkAddData && r.linkComplete && r.linkDestroy &&
                   r.moduleLoadData && r.moduleFunction && r.moduleUnload && r.launchKernel;
        if (!r.loaded)
            r.problem = std::string("The CUDA driver (") + kLibraryName +
                        ") lacks the link, load and launch calls";
        return r;
    }();
    return e;
}

// Expands to a declaration and a return, so it has to be the whole body of a wrapper. ENTRY is a
// member name of Entries, and the arguments are evaluated only when the driver is loaded.
#define QL_DRIVER_CALL(ENTRY, ...) \
    const Entries &e = entries();  \
    return e.loaded ? e.ENTRY(__VA_ARGS__) : CUDA_ERROR_NO_DEVICE

}  // namespace

void requireDriver() {
    const Entries &e = entries();
    if (!e.loaded) QL_ERROR(e.problem.c_str(), QL_ERR_DRIVER_UNAVAILABLE);
}

CUresult linkCreate(unsigned n, CUjit_option *options, void **values, CUlinkState *state) {
    QL_DRIVER_CALL(linkCreate, n, options, values, state);
}
CUresult linkAddData(CUlinkState state, CUjitInputType type, void *data, size_t size,
                     const char *name) {
    // The trailing 0 and null pointers mean that this input carries no linker options of its own.
    QL_DRIVER_CALL(linkAddData, state, type, data, size, name, 0, nullptr, nullptr);
}
CUresult linkComplete(CUlinkState state, void **image, size_t *size) {
    QL_DRIVER_CALL(linkComplete, state, image, size);
}
CUresult linkDestroy(CUlinkState state) { QL_DRIVER_CALL(linkDestroy, state); }
CUresult moduleLoadData(CUmodule *module, const void *image) {
    QL_DRIVER_CALL(moduleLoadData, module, image, 0, nullptr, nullptr);
}
CUresult moduleGetFunction(CUfunction *function, CUmodule module, const char *name) {
    QL_DRIVER_CALL(moduleFunction, function, module, name);
}
CUresult moduleUnload(CUmodule module) { QL_DRIVER_CALL(moduleUnload, module); }
CUresult launchKernel(CUfunction f, const unsigned grid[3], const unsigned block[3],
                      CUstream stream, void **params) {
    // The 0 is the dynamic shared memory size. Kernel arguments travel as the params pointer
    // array, so the last parameter, the alternative packed form, stays null.
    QL_DRIVER_CALL(launchKernel, f, grid[0], grid[1], grid[2], block[0], block[1], block[2], 0,
                   stream, params, nullptr);
}

#undef QL_DRIVER_CALL

#else

void requireDriver() {}

CUresult linkCreate(unsigned n, CUjit_option *options, void **values, CUlinkState *state) {
    return cuLinkCreate_v2(n, options, values, state);
}
CUresult linkAddData(CUlinkState state, CUjitInputType type, void *data, size_t size,
                     const char *name) {
    return cuLinkAddData_v2(state, type, data, size, name, 0, nullptr, nullptr);
}
CUresult linkComplete(CUlinkState state, void **image, size_t *size) {
    return cuLinkComplete(state, image, size);
}
CUresult linkDestroy(CUlinkState state) { return cuLinkDestroy(state); }
CUresult moduleLoadData(CUmodule *module, const void *image) {
    return cuModuleLoadDataEx(module, image, 0, nullptr, nullptr);
}
CUresult moduleGetFunction(CUfunction *function, CUmodule module, const char *name) {
    return cuModuleGetFunction(function, module, name);
}
CUresult moduleUnload(CUmodule module) { return cuModuleUnload(module); }
CUresult launchKernel(CUfunction f, const unsigned grid[3], const unsigned block[3],
                      CUstream stream, void **params) {
    return cuLaunchKernel(f, grid[0], grid[1], grid[2], block[0], block[1], block[2], 0, stream,
                          params, nullptr);
}

#endif

}  // namespace driver
}  // namespace cuda
