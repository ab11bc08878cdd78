#include "host_target.hpp"

#include <llvm/Analysis/CGSCCPassManager.h>
#include <llvm/Analysis/LoopAnalysisManager.h>
#include <llvm/IR/PassManager.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/DynamicLibrary.h>
#include <llvm/Support/Error.h>
#include <llvm/Support/Host.h>
#include <llvm/Support/TargetSelect.h>

namespace qljit {

// Never destroyed: kernels compiled at exit (from atexit handlers, static
// destructors) still find it.
const llvm::orc::JITTargetMachineBuilder &hostMachineBuilder() {
    static const auto *builder = new llvm::orc::JITTargetMachineBuilder([] {
        llvm::InitializeNativeTarget();
        llvm::InitializeNativeTargetAsmPrinter();
        llvm::InitializeNativeTargetAsmParser();
        // Makes the symbols of the process (libm, libc) visible to the JIT.
        llvm::sys::DynamicLibrary::LoadLibraryPermanently(nullptr);
        llvm::Expected<llvm::orc::JITTargetMachineBuilder> detected =
            llvm::orc::JITTargetMachineBuilder::detectHost();
        if (!detected) {
            llvm::consumeError(detected.takeError());
            return llvm::orc::JITTargetMachineBuilder(llvm::Triple(llvm::sys::getProcessTriple()));
        }
        detected->setCodeGenOptLevel(llvm::CodeGenOpt::Aggressive);
        return std::move(*detected);
    }());
    return *builder;
}

std::unique_ptr<llvm::TargetMachine> createHostMachine(std::string &log) {
    llvm::orc::JITTargetMachineBuilder builder = hostMachineBuilder();
    llvm::Expected<std::unique_ptr<llvm::TargetMachine>> machine = builder.createTargetMachine();
    if (machine) return std::move(*machine);
    log += "error   : no target for the host: " + llvm::toString(machine.takeError()) + "\n";
    return nullptr;
}

void retarget(llvm::Module &module, const llvm::TargetMachine &machine) {
    module.setTargetTriple(machine.getTargetTriple().str());
    module.setDataLayout(machine.createDataLayout());
}

void optimize(llvm::Module &module, llvm::TargetMachine &machine) {
    llvm::LoopAnalysisManager loops;
    llvm::FunctionAnalysisManager functions;
    llvm::CGSCCAnalysisManager sccs;
    llvm::ModuleAnalysisManager modules;
    // Every thread tests its index against the element count, so the loop over
    // the threads of a block stores under a condition; the loop vectoriser
    // would turn that into masked loads and stores, which are slower than
    // scalar code on several processors. Straight-line vectorisation stays on.
    llvm::PipelineTuningOptions tuning;
    tuning.LoopVectorization = false;
    tuning.SLPVectorization = true;
    // Unrolling the nested grid loops triples the compile time and gains
    // nothing measurable on memory-bound element-wise kernels.
    tuning.LoopUnrolling = false;
    llvm::PassBuilder builder(&machine, tuning);
    builder.registerModuleAnalyses(modules);
    builder.registerCGSCCAnalyses(sccs);
    builder.registerFunctionAnalyses(functions);
    builder.registerLoopAnalyses(loops);
    builder.crossRegisterProxies(loops, functions, sccs, modules);
    llvm::ModulePassManager pipeline =
        builder.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2);
    pipeline.run(module, modules);
}

}  // namespace qljit
