// The host functions that kernel code calls: the math library's functions
// (sinf, pow, ...) that device math and the code generator's lowering of math
// intrinsics call, and the C library's (memcpy, memset).
#pragma once

#include <llvm/ExecutionEngine/Orc/Core.h>

#include <memory>

namespace qljit {

// The address of the host function or object name, or null: looked up in
// this library and its own dependencies, as the loader bound them (the math
// and C libraries among them), then in the process's global scope. A program
// may load the CUDA library with dlopen(RTLD_LOCAL) and link no math library
// of its own: the math library is then in the library's scope alone, and a
// lookup in the global scope finds none of its functions.
void *hostSymbolAddress(const char *name);

// A generator that defines, in the JIT library it is added to, each symbol
// that hostSymbolAddress finds.
std::unique_ptr<llvm::orc::DefinitionGenerator> hostSymbolGenerator();

}  // namespace qljit
