#include "host_symbols.hpp"

#include <llvm/Support/DynamicLibrary.h>

#include <string>

#include <dlfcn.h>

namespace qljit {
namespace {

// A handle of this library, whose lookups search it and its dependencies in
// the loader's order; null if the loader does not know it (never so for a
// library it loaded). The reference is kept: the library stays loaded until
// the process ends.
void *ownHandle() {
    static void *const handle = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void *>(&hostSymbolAddress), &info) == 0 ||
            info.dli_fname == nullptr)
            return static_cast<void *>(nullptr);
        return dlopen(info.dli_fname, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    }();
    return handle;
}

class HostSymbols : public llvm::orc::DefinitionGenerator {
  public:
    llvm::Error tryToGenerate(llvm::orc::LookupState &, llvm::orc::LookupKind,
                              llvm::orc::JITDylib &library, llvm::orc::JITDylibLookupFlags,
                              const llvm::orc::SymbolLookupSet &symbols) override {
        llvm::orc::SymbolMap found;
        for (const auto &entry : symbols) {
            void *address = hostSymbolAddress((*entry.first).str().c_str());
            if (address == nullptr) continue;
            found[entry.first] = llvm::JITEvaluatedSymbol(llvm::pointerToJITTargetAddress(address),
                                                          llvm::JITSymbolFlags::Exported);
        }
        if (found.empty()) return llvm::Error::success();
        return library.define(llvm::orc::absoluteSymbols(std::move(found)));
    }
};

}  // namespace

void *hostSymbolAddress(const char *name) {
    if (void *handle = ownHandle())
        if (void *address = dlsym(handle, name)) return address;
    return llvm::sys::DynamicLibrary::SearchForAddressOfSymbol(name);
}

std::unique_ptr<llvm::orc::DefinitionGenerator> hostSymbolGenerator() {
    return std::make_unique<HostSymbols>();
}

}  // namespace qljit
