#include "ir_input.hpp"

#include <llvm/AsmParser/Parser.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/IR/DiagnosticInfo.h>
#include <llvm/IR/DiagnosticPrinter.h>
#include <llvm/Support/Error.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

namespace qljit {

const char kCompiledMarker[] = "; NVVM host module\n";

llvm::StringRef inputBytes(const void *data, size_t size) {
    llvm::StringRef bytes(static_cast<const char *>(data), size);
    if (isBitcode(bytes)) return bytes;
    while (!bytes.empty() && bytes.back() == '\0') bytes = bytes.drop_back();
    return bytes;
}

void useOpaquePointers(llvm::LLVMContext &ctx) { ctx.setOpaquePointers(true); }

bool isBitcode(llvm::StringRef bytes) {
    static const char raw[] = {'B', 'C', '\xC0', '\xDE'};
    static const char wrapped[] = {'\xDE', '\xC0', '\x17', '\x0B'};
    return bytes.startswith(llvm::StringRef(raw, 4)) ||
           bytes.startswith(llvm::StringRef(wrapped, 4));
}

bool hasCompiledMarker(llvm::StringRef bytes) { return bytes.startswith(kCompiledMarker); }

bool looksLikePtx(llvm::StringRef bytes) {
    llvm::StringRef text = bytes.ltrim();
    return text.startswith("//") || text.startswith(".version");
}

std::unique_ptr<llvm::Module> parseModule(llvm::StringRef bytes, const std::string &name,
                                          llvm::LLVMContext &ctx, bool lazy, std::string &log) {
    llvm::MemoryBufferRef buffer(bytes, name);
    if (isBitcode(bytes)) {
        llvm::Expected<std::unique_ptr<llvm::Module>> module =
            lazy ? llvm::getLazyBitcodeModule(buffer, ctx) : llvm::parseBitcodeFile(buffer, ctx);
        if (module) return std::move(*module);
        log += name + ": error: " + llvm::toString(module.takeError()) + "\n";
        return nullptr;
    }
    llvm::SMDiagnostic diagnostic;
    std::unique_ptr<llvm::Module> module = llvm::parseAssembly(buffer, diagnostic, ctx);
    if (module) return module;
    llvm::raw_string_ostream out(log);
    diagnostic.print(name.c_str(), out, /*ShowColors=*/false);
    return nullptr;
}

DiagnosticLog::DiagnosticLog(llvm::LLVMContext &ctx) : ctx_(ctx) {
    ctx_.setDiagnosticHandlerCallBack(&DiagnosticLog::handle, this);
}

DiagnosticLog::~DiagnosticLog() { ctx_.setDiagnosticHandlerCallBack(nullptr, nullptr); }

void DiagnosticLog::handle(const llvm::DiagnosticInfo &info, void *self) {
    if (info.getSeverity() != llvm::DS_Error) return;
    auto *log = static_cast<DiagnosticLog *>(self);
    llvm::raw_string_ostream out(log->errors_);
    llvm::DiagnosticPrinterRawOStream printer(out);
    out << "error: ";
    info.print(printer);
    out << "\n";
}

}  // namespace qljit
