// Recognising and parsing the inputs of the host JIT: NVVM IR text, the
// compiled result of the libNVVM stand-in (IR text behind a marker line) and
// LLVM bitcode.
#pragma once

#include <llvm/ADT/StringRef.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>

#include <cstddef>
#include <memory>
#include <string>

namespace qljit {

// First line of every result of nvvmCompileProgram. It is an IR comment, so
// the result as a whole is still IR text.
extern const char kCompiledMarker[];

// The bytes of a caller's buffer without the terminating zeros that text
// inputs carry in their size.
llvm::StringRef inputBytes(const void *data, size_t size);

bool isBitcode(llvm::StringRef bytes);
bool hasCompiledMarker(llvm::StringRef bytes);
// Real PTX assembly, which the host cannot run.
bool looksLikePtx(llvm::StringRef bytes);

// A context starts with its pointer mode undecided and takes the mode of the
// first pointer type it parses; typed-pointer text would then make it reject
// the bitcode libraries, which use opaque pointers. Contexts that link are
// therefore set to opaque pointers first; typed-pointer text parses there too.
void useOpaquePointers(llvm::LLVMContext &ctx);

// Parses IR text or bitcode into ctx. The text must be followed by a zero
// byte in memory (std::string storage is). Bitcode is loaded lazily when lazy
// is set, so that linking materialises only the functions it needs. On
// failure returns null and appends a readable message to log.
std::unique_ptr<llvm::Module> parseModule(llvm::StringRef bytes, const std::string &name,
                                          llvm::LLVMContext &ctx, bool lazy, std::string &log);

// Collects the error diagnostics of a context into a text for the logs.
class DiagnosticLog {
  public:
    explicit DiagnosticLog(llvm::LLVMContext &ctx);
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog &) = delete;
    DiagnosticLog &operator=(const DiagnosticLog &) = delete;

    const std::string &errors() const { return errors_; }
    bool hasErrors() const { return !errors_.empty(); }

  private:
    static void handle(const llvm::DiagnosticInfo &info, void *self);
    llvm::LLVMContext &ctx_;
    std::string errors_;
};

}  // namespace qljit
