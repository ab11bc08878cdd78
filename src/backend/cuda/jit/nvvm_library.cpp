// The JIT's libNVVM calls: direct in the host build, loaded at first use in
// the toolkit build.
#include <jit/nvvm_library.hpp>

#include <core/err_common.hpp>

#include <ql/defines.h>

#if defined(QL_CUDA_TOOLKIT_BUILD)
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>
#endif

namespace cuda {
namespace nvvm {

#if defined(QL_CUDA_TOOLKIT_BUILD)

namespace {

// Gives the JIT one set of libNVVM calls with two implementations. In the toolkit build the first
// call searches for the library, resolves its entry points and keeps the outcome, good or bad, for
// the rest of the process; each wrapper then goes through that table. In the host build the
// wrappers call the linked functions directly. Calling requireLibrary first turns a failed load
// into an exception with a readable message, where the wrappers can return only an error code.
constexpr const char kLibraryName[] = "libnvvm.so.4";

struct Entries {
    // The types come from the header through decltype, which does not evaluate its operand, so no
    // link-time reference to libNVVM arises.
    decltype(&::nvvmCreateProgram) createProgram = nullptr;
    decltype(&::nvvmAddModuleToProgram) addModuleToProgram = nullptr;
    decltype(&::nvvmCompileProgram) compileProgram = nullptr;
    decltype(&::nvvmGetProgramLogSize) getProgramLogSize = nullptr;
    decltype(&::nvvmGetProgramLog) getProgramLog = nullptr;
    decltype(&::nvvmGetCompiledResultSize) getCompiledResultSize = nullptr;
    decltype(&::nvvmGetCompiledResult) getCompiledResult = nullptr;
    decltype(&::nvvmDestroyProgram) destroyProgram = nullptr;
    std::string problem;  // empty once every entry point is there
};

template <typename F>
void resolve(void *lib, const char *name, F &entry, std::string &missing) {
    entry = reinterpret_cast<F>(dlsym(lib, name));
    // A later gap overwrites an earlier one, so the message names the last missing entry point in
    // the order of the resolve calls.
    if (!entry) missing = name;
}

// The places libNVVM lives: the loader's search path first, then the
// toolkit of $CUDA_PATH or $CUDA_HOME, then the toolkit the library was
// built with. QL_NVVM_PATH names the one file to load instead.
std::vector<std::string> candidates() {
    const char *chosen = std::getenv("QL_NVVM_PATH");
    // An explicit choice has no fallback: if that file does not load, no other place is tried.
    if (chosen && *chosen) return {chosen};
    std::vector<std::string> paths{kLibraryName};
    for (const char *variable : {"CUDA_PATH", "CUDA_HOME"}) {
        const char *root = std::getenv(variable);
        // An empty variable counts as unset; otherwise it would give paths starting at the file
        // system's root.
        if (!root || !*root) continue;
        // With CUDA_PATH=/opt/cuda this adds /opt/cuda/nvvm/lib64/libnvvm.so.4, then
        // /opt/cuda/lib/libnvvm.so.4.
        paths.push_back(std::string(root) + "/nvvm/lib64/" + kLibraryName);
        paths.push_back(std::string(root) + "/lib/" + kLibraryName);
    }
#if defined(QL_NVVM_BUILD_DIR)
    paths.push_back(std::string(QL_NVVM_BUILD_DIR) + "/" + kLibraryName);
#endif
    return paths;
}

const Entries &entries() {
    // The static's initializer runs once, even with concurrent first callers. A failure is kept
    // too, so changing the environment afterwards has no effect.
    static const Entries e = [] {
        Entries r;
        void *lib = nullptr;
        std::string firstError;
        for (const std::string &path : candidates()) {
            // RTLD_NOW brings unresolved symbols to light here, where the next candidate can still
            // be tried, and RTLD_LOCAL keeps the library's symbols out of the global scope. The
            // handle is never closed, so the resolved pointers stay valid.
            lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (lib) break;
            // The first candidate's error is the one reported. It is copied at once, because
            // dlerror's text does not survive later calls.
            if (firstError.empty()) firstError = dlerror();
        }
        if (!lib) {
            r.problem =
                std::string("libNVVM (") + kLibraryName + ") could not be loaded: " + firstError;
            return r;
        }
        std::string missing;
        resolve(lib, "nvvmCreateProgram", r.createProgram, missing);
        resolve(lib, "nvvmAddModuleToProgram", r.addModuleToProgram, missing);
        resolve(lib, "nvvmCompileProgram", r.compileProgram, missing);
        resolve(lib, "nvvmGetProgramLogSize", r.getProgramLogSize, missing);
        resolve(lib, "nvvmGetProgramLog", r.getProgramLog, missing);
        resolve(lib, "nvvmGetCompiledResultSize", r.getCompiledResultSize, missing);
        resolve(lib, "nvvmGetCompiledResult", r.getCompiledResult, missing);
        resolve(lib, "nvvmDestroyProgram", r.destroyProgram, missing);
        if (!missing.empty())
            r.problem = std::string("libNVVM (") + kLibraryName + ") has no " + missing;
        return r;
    }();
    return e;
}

// Expands to a whole function body, including the return. With a recorded problem the entry may be
// null, so an error code is returned in place of the call and output arguments stay untouched.
#define QL_NVVM_CALL(ENTRY, ...)  \
    const Entries &e = entries(); \
    return e.problem.empty() ? e.ENTRY(__VA_ARGS__) : NVVM_ERROR_INVALID_INPUT

}  // namespace

void requireLibrary() {
    const Entries &e = entries();
    if (!e.problem.empty()) QL_ERROR(e.problem.c_str(), QL_ERR_LOAD_LIBRARY);
}

nvvmResult createProgram(nvvmProgram *program) { QL_NVVM_CALL(createProgram, program); }
nvvmResult addModuleToProgram(nvvmProgram program, const char *buffer, size_t size,
                              const char *name) {
    QL_NVVM_CALL(addModuleToProgram, program, buffer, size, name);
}
nvvmResult compileProgram(nvvmProgram program, int numOptions, const char **options) {
    QL_NVVM_CALL(compileProgram, program, numOptions, options);
}
nvvmResult getProgramLogSize(nvvmProgram program, size_t *size) {
    QL_NVVM_CALL(getProgramLogSize, program, size);
}
// Takes no length: the buffer must hold the size getProgramLogSize reports. The same goes for
// getCompiledResult and getCompiledResultSize.
nvvmResult getProgramLog(nvvmProgram program, char *buffer) {
    QL_NVVM_CALL(getProgramLog, program, buffer);
}
nvvmResult getCompiledResultSize(nvvmProgram program, size_t *size) {
    QL_NVVM_CALL(getCompiledResultSize, program, size);
}
nvvmResult getCompiledResult(nvvmProgram program, char *buffer) {
    QL_NVVM_CALL(getCompiledResult, program, buffer);
}
nvvmResult destroyProgram(nvvmProgram *program) { QL_NVVM_CALL(destroyProgram, program); }

#undef QL_NVVM_CALL

#else

// Nothing to load here; it exists so that callers need not distinguish the builds.
void requireLibrary() {}

nvvmResult createProgram(nvvmProgram *program) { return nvvmCreateProgram(program); }
nvvmResult addModuleToProgram(nvvmProgram program, const char *buffer, size_t size,
                              const char *name) {
    return nvvmAddModuleToProgram(program, buffer, size, name);
}
nvvmResult compileProgram(nvvmProgram program, int numOptions, const char **options) {
    return nvvmCompileProgram(program, numOptions, options);
}
nvvmResult getProgramLogSize(nvvmProgram program, size_t *size) {
    return nvvmGetProgramLogSize(program, size);
}
nvvmResult getProgramLog(nvvmProgram program, char *buffer) {
    return nvvmGetProgramLog(program, buffer);
}
nvvmResult getCompiledResultSize(nvvmProgram program, size_t *size) {
    return nvvmGetCompiledResultSize(program, size);
}
nvvmResult getCompiledResult(nvvmProgram program, char *buffer) {
    return nvvmGetCompiledResult(program, buffer);
}
nvvmResult destroyProgram(nvvmProgram *program) { return nvvmDestroyProgram(program); }

#endif

}  // namespace nvvm
}  // namespace cuda
