// The libNVVM stand-in. A program collects modules; compiling parses every
// module as libNVVM 2.0 would (typed pointers only, IR version 2.0), verifies
// it, and keeps the IR as the compiled result behind a marker line.
#include "guarded.hpp"
#include "ir_input.hpp"
#include "nvvm.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Linker/Linker.h>
#include <llvm/Support/raw_ostream.h>

#include <cstring>
#include <string>
#include <vector>

// The flag compiled guards result: the result getters refuse to answer while it is false. The log
// can be read at any time, which is how a caller learns why a compile failed.
struct _nvvmProgram {
    struct Source {
        std::string bytes;
        std::string name;
    };
    std::vector<Source> modules;
    std::string log;
    std::string result;
    bool compiled = false;
};

namespace {

constexpr int kIrMajor = 2;
constexpr int kIrMinor = 0;

// Only the start of an option is compared, so its value is not examined: "-opt=0" and "-opt=3"
// pass alike. The options are checked and then dropped; buildProgram never receives them.
bool knownOption(const std::string &option) {
    static const char *const prefixes[] = {
        "-arch=compute_", "-opt=",       "-ftz=",  "-prec-sqrt=",
        "-prec-div=",     "-fma=",       "-g",     "-generate-line-info",
        "-gen-lto",       "-libdevice=", "-maxreg"};
    for (const char *prefix : prefixes)
        if (option.rfind(prefix, 0) == 0) return true;
    return false;
}

// No options with a null array is valid. The first option refused ends the check and is named in
// the log, while a bad count or a null array returns without a message.
nvvmResult checkOptions(_nvvmProgram &prog, int numOptions, const char **options) {
    if (numOptions < 0 || (numOptions > 0 && !options)) return NVVM_ERROR_INVALID_OPTION;
    for (int i = 0; i < numOptions; ++i) {
        if (!options[i] || !knownOption(options[i])) {
            prog.log += std::string("libnvvm : error: ") + (options[i] ? options[i] : "(null)") +
                        " is an unsupported option\n";
            return NVVM_ERROR_INVALID_OPTION;
        }
    }
    return NVVM_SUCCESS;
}

// A missing operand, a null one and one that is not an integer constant all give -1, which can
// never equal the expected version.
int metadataInt(const llvm::MDNode &node, unsigned index) {
    if (index >= node.getNumOperands()) return -1;
    auto *value = llvm::mdconst::dyn_extract_or_null<llvm::ConstantInt>(node.getOperand(index));
    return value ? static_cast<int>(value->getSExtValue()) : -1;
}

// libNVVM 2.0 needs !nvvmir.version = !{!N} with !N = !{i32 2, i32 0}.
bool checkIrVersion(const llvm::Module &module, const std::string &name, std::string &log) {
    const llvm::NamedMDNode *version = module.getNamedMetadata("nvvmir.version");
    if (!version || version->getNumOperands() == 0) {
        log += name + ": error: the module has no !nvvmir.version metadata\n";
        return false;
    }
    // Every entry has to match, not just one. Only the first two operands are read, so !{i32 2,
    // i32 0, i32 3, i32 1} passes, while !{i32 1, i32 4} is reported as version 1.4.
    for (const llvm::MDNode *node : version->operands()) {
        int major = metadataInt(*node, 0);
        int minor = metadataInt(*node, 1);
        if (major != kIrMajor || minor != kIrMinor) {
            log += name + ": error: IR version " + std::to_string(major) + "." +
                   std::to_string(minor) + " is not supported (expected 2.0)\n";
            return false;
        }
    }
    return true;
}

// Parses one module the way the device compiler would: text in typed-pointer
// mode, so that opaque "ptr" is rejected as libNVVM rejects it.
std::unique_ptr<llvm::Module> readSource(const _nvvmProgram::Source &source, llvm::LLVMContext &ctx,
                                         std::string &log) {
    return qljit::parseModule(source.bytes, source.name, ctx, /*lazy=*/false, log);
}

nvvmResult buildProgram(_nvvmProgram &prog, bool keepResult) {
    if (prog.modules.empty()) {
        prog.log += "libnvvm : error: the program has no module\n";
        return NVVM_ERROR_NO_MODULE_IN_PROGRAM;
    }
    // A module belongs to the context it was parsed in, and only modules of one context can be
    // linked. Text is therefore checked in typedCtx and read again in linkCtx for linking. Both
    // contexts are declared ahead of the modules so that they are destroyed after them.
    llvm::LLVMContext typedCtx;
    typedCtx.setOpaquePointers(false);
    qljit::DiagnosticLog typedDiagnostics(typedCtx);
    llvm::LLVMContext linkCtx;
    qljit::useOpaquePointers(linkCtx);
    qljit::DiagnosticLog diagnostics(linkCtx);
    std::unique_ptr<llvm::Module> linked;
    for (const _nvvmProgram::Source &source : prog.modules) {
        bool text = !qljit::isBitcode(source.bytes);
        std::unique_ptr<llvm::Module> module =
            readSource(source, text ? typedCtx : linkCtx, prog.log);
        if (!module) return NVVM_ERROR_COMPILATION;
        if (!checkIrVersion(*module, source.name, prog.log)) return NVVM_ERROR_IR_VERSION_MISMATCH;
        std::string problems;
        llvm::raw_string_ostream out(problems);
        // verifyModule returns true when the module is broken.
        if (llvm::verifyModule(*module, &out)) {
            prog.log += source.name + ": error: invalid IR:\n" + out.str();
            return NVVM_ERROR_INVALID_IR;
        }
        // A lone text module needs no linking. Leaving linked null makes the result below the
        // source text itself, byte for byte.
        if (prog.modules.size() == 1 && text) break;
        // Several modules, or bitcode: link them in opaque-pointer mode.
        std::unique_ptr<llvm::Module> copy = readSource(source, linkCtx, prog.log);
        if (!copy) return NVVM_ERROR_COMPILATION;
        // The first copy becomes the destination and the others are linked into it in the order
        // they were added. linkModules returns true on failure.
        if (!linked) {
            linked = std::move(copy);
        } else if (llvm::Linker::linkModules(*linked, std::move(copy))) {
            prog.log += diagnostics.errors();
            return NVVM_ERROR_COMPILATION;
        }
    }
    // Verification goes through the same parsing and linking as a compile, but stops before it
    // touches the result.
    if (!keepResult) return NVVM_SUCCESS;
    // The marker has to come first: checkInput in the link step refuses IR text that lacks it.
    prog.result = qljit::kCompiledMarker;
    if (!linked) {
        prog.result += prog.modules.front().bytes;
    } else {
        // The stream appends to the string, so the printed IR follows the marker. Bitcode input
        // thus leaves as text as well.
        llvm::raw_string_ostream out(prog.result);
        linked->print(out, nullptr);
    }
    prog.compiled = true;
    return NVVM_SUCCESS;
}

// The bytes are copied, so the caller may free the buffer afterwards. Adding a module withdraws an
// earlier result until the program is compiled again.
nvvmResult addModule(nvvmProgram prog, const char *buffer, size_t size, const char *name) {
    if (!prog) return NVVM_ERROR_INVALID_PROGRAM;
    if (!buffer || size == 0) return NVVM_ERROR_INVALID_INPUT;
    llvm::StringRef bytes = qljit::inputBytes(buffer, size);
    prog->modules.push_back({bytes.str(), name ? name : "<unnamed>"});
    prog->compiled = false;
    return NVVM_SUCCESS;
}

// Copies the terminating zero too, which matches the + 1 in the size queries: an empty log reports
// size 1 and copies a single zero byte. The buffer must hold the size reported for the same text.
nvvmResult copyText(const std::string &text, char *buffer) {
    if (!buffer) return NVVM_ERROR_INVALID_INPUT;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return NVVM_SUCCESS;
}

}  // namespace

extern "C" {

// The strings are literals, so the caller must not free them. Without a default case a compiler
// can warn about an enumerator left out; values outside the enumeration reach the last return.
const char *nvvmGetErrorString(nvvmResult result) {
    switch (result) {
        case NVVM_SUCCESS:
            return "NVVM_SUCCESS";
        case NVVM_ERROR_OUT_OF_MEMORY:
            return "NVVM_ERROR_OUT_OF_MEMORY";
        case NVVM_ERROR_PROGRAM_CREATION_FAILURE:
            return "NVVM_ERROR_PROGRAM_CREATION_FAILURE";
        case NVVM_ERROR_IR_VERSION_MISMATCH:
            return "NVVM_ERROR_IR_VERSION_MISMATCH";
        case NVVM_ERROR_INVALID_INPUT:
            return "NVVM_ERROR_INVALID_INPUT";
        case NVVM_ERROR_INVALID_PROGRAM:
            return "NVVM_ERROR_INVALID_PROGRAM";
        case NVVM_ERROR_INVALID_IR:
            return "NVVM_ERROR_INVALID_IR";
        case NVVM_ERROR_INVALID_OPTION:
            return "NVVM_ERROR_INVALID_OPTION";
        case NVVM_ERROR_NO_MODULE_IN_PROGRAM:
            return "NVVM_ERROR_NO_MODULE_IN_PROGRAM";
        case NVVM_ERROR_COMPILATION:
            return "NVVM_ERROR_COMPILATION";
        case NVVM_ERROR_CANCELLED:
            return "NVVM_ERROR_CANCELLED";
    }
    return "NVVM_ERROR not found";
}

nvvmResult nvvmVersion(int *major, int *minor) {
    if (!major || !minor) return NVVM_ERROR_INVALID_INPUT;
    *major = 2;
    *minor = 0;
    return NVVM_SUCCESS;
}

// Reports the same IR version that checkIrVersion demands, through the shared constants. If one
// pointer is null, none of the values is written.
nvvmResult nvvmIRVersion(int *majorIR, int *minorIR, int *majorDbg, int *minorDbg) {
    if (!majorIR || !minorIR || !majorDbg || !minorDbg) return NVVM_ERROR_INVALID_INPUT;
    *majorIR = kIrMajor;
    *minorIR = kIrMinor;
    *majorDbg = 3;
    *minorDbg = 2;
    return NVVM_SUCCESS;
}

nvvmResult nvvmCreateProgram(nvvmProgram *prog) {
    if (!prog) return NVVM_ERROR_INVALID_PROGRAM;
    return qljit::guarded<NVVM_ERROR_OUT_OF_MEMORY>([&] {
        *prog = new _nvvmProgram();
        return NVVM_SUCCESS;
    });
}

// Clearing the caller's handle makes a second call through it return NVVM_ERROR_INVALID_PROGRAM
// instead of deleting twice. Other copies of the handle are not cleared and must not be used
// again.
nvvmResult nvvmDestroyProgram(nvvmProgram *prog) {
    if (!prog || !*prog) return NVVM_ERROR_INVALID_PROGRAM;
    delete *prog;
    *prog = nullptr;
    return NVVM_SUCCESS;
}

nvvmResult nvvmAddModuleToProgram(nvvmProgram prog, const char *buffer, size_t size,
                                  const char *name) {
    return qljit::guarded<NVVM_ERROR_OUT_OF_MEMORY>(
        [&] { return addModule(prog, buffer, size, name); });
}

// Works exactly as nvvmAddModuleToProgram: the module is kept like any other and later linked
// whole, not just where it is needed.
nvvmResult nvvmLazyAddModuleToProgram(nvvmProgram prog, const char *buffer, size_t size,
                                      const char *name) {
    return qljit::guarded<NVVM_ERROR_OUT_OF_MEMORY>(
        [&] { return addModule(prog, buffer, size, name); });
}

nvvmResult nvvmCompileProgram(nvvmProgram prog, int numOptions, const char **options) {
    if (!prog) return NVVM_ERROR_INVALID_PROGRAM;
    return qljit::guarded<NVVM_ERROR_OUT_OF_MEMORY>([&] {
        // Everything from an earlier compile goes first, so that a failure, even over an option,
        // leaves no old result to be fetched.
        prog->log.clear();
        prog->result.clear();
        prog->compiled = false;
        nvvmResult status = checkOptions(*prog, numOptions, options);
        if (status != NVVM_SUCCESS) return status;
        return qljit::llvmWork<NVVM_ERROR_OUT_OF_MEMORY>([&] { return buildProgram(*prog, true); });
    });
}

nvvmResult nvvmVerifyProgram(nvvmProgram prog, int numOptions, const char **options) {
    if (!prog) return NVVM_ERROR_INVALID_PROGRAM;
    return qljit::guarded<NVVM_ERROR_OUT_OF_MEMORY>([&] {
        // Only the log starts afresh. A result compiled earlier stays available, whatever the
        // verification finds.
        prog->log.clear();
        nvvmResult status = checkOptions(*prog, numOptions, options);
        if (status != NVVM_SUCCESS) return status;
        return qljit::llvmWork<NVVM_ERROR_OUT_OF_MEMORY>(
            [&] { return buildProgram(*prog, false); });
    });
}

// An uncompiled program is reported like a null one, with NVVM_ERROR_INVALID_PROGRAM, ahead of the
// check of the output pointer.
nvvmResult nvvmGetCompiledResultSize(nvvmProgram prog, size_t *bufferSizeRet) {
    if (!prog || !prog->compiled) return NVVM_ERROR_INVALID_PROGRAM;
    if (!bufferSizeRet) return NVVM_ERROR_INVALID_INPUT;
    *bufferSizeRet = prog->result.size() + 1;
    return NVVM_SUCCESS;
}

nvvmResult nvvmGetCompiledResult(nvvmProgram prog, char *buffer) {
    if (!prog || !prog->compiled) return NVVM_ERROR_INVALID_PROGRAM;
    return copyText(prog->result, buffer);
}

// Needs no successful compile, unlike the result size. The next compile or verification clears the
// log, so size and text should be fetched together.
nvvmResult nvvmGetProgramLogSize(nvvmProgram prog, size_t *bufferSizeRet) {
    if (!prog) return NVVM_ERROR_INVALID_PROGRAM;
    if (!bufferSizeRet) return NVVM_ERROR_INVALID_INPUT;
    *bufferSizeRet = prog->log.size() + 1;
    return NVVM_SUCCESS;
}

nvvmResult nvvmGetProgramLog(nvvmProgram prog, char *buffer) {
    if (!prog) return NVVM_ERROR_INVALID_PROGRAM;
    return copyText(prog->log, buffer);
}

}  // extern "C"
