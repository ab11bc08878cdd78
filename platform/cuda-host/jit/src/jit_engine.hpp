// The ORC JIT that holds every loaded module of the process. Each module gets
// its own JIT library, so that kernels of equal names in different modules
// stay apart, and is compiled to machine code when a function of it is first
// looked up.
#pragma once

#include "cuda.h"
#include "host_lowering.hpp"

#include <llvm/ADT/StringRef.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace llvm::orc {
class JITDylib;
}

struct CUfunc_st {
    qljit::HostEntry entry = nullptr;
    unsigned paramCount = 0;
    const int *paramLayout = nullptr;  // see kParamLayoutSuffix
    std::string name;
};

struct CUmod_st {
    llvm::orc::JITDylib *dylib = nullptr;
    std::map<std::string, std::unique_ptr<CUfunc_st>> functions;
};

namespace qljit {

CUresult loadModule(llvm::StringRef bitcode, CUmodule *module, std::string &log);
CUresult findFunction(CUmodule module, const char *name, CUfunction *function);
CUresult unloadModule(CUmodule module);

}  // namespace qljit
