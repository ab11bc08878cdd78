// The host machine that JIT kernels are compiled for, and the optimisation
// pipeline they go through.
#pragma once

#include <llvm/ExecutionEngine/Orc/JITTargetMachineBuilder.h>
#include <llvm/IR/Module.h>
#include <llvm/Target/TargetMachine.h>

#include <memory>
#include <string>

namespace qljit {

// Describes the calling process's machine (triple, CPU, features); the native
// target is initialised on first use.
const llvm::orc::JITTargetMachineBuilder &hostMachineBuilder();

// A target machine for the host, or null with a message in log.
std::unique_ptr<llvm::TargetMachine> createHostMachine(std::string &log);

// Gives module the host triple and data layout.
void retarget(llvm::Module &module, const llvm::TargetMachine &machine);

// Runs the O3 pipeline tuned for machine.
void optimize(llvm::Module &module, llvm::TargetMachine &machine);

}  // namespace qljit
