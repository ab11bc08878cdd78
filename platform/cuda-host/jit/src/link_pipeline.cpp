/*
 * Turns kernel modules and bitcode libraries into one image: a magic, a size and the bitcode of
 * the lowered, optimised host module. linkImage first looks for a kept image on disk; failing
 * that, a ModuleLinker takes the modules whole, then draws on the libraries for what is still
 * undefined, and the result is lowered, optimised, verified and written. checkInput vets a single
 * input beforehand in a context of its own, and imageBitcode finds the bitcode in a finished image
 * again.
 */
#include "link_pipeline.hpp"

#include "disk_cache.hpp"
#include "host_lowering.hpp"
#include "host_target.hpp"
#include "ir_input.hpp"

#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Linker/Linker.h>
#include <llvm/Support/raw_ostream.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace qljit {
namespace {

constexpr char kImageMagic[8] = {'Q', 'L', 'J', 'I', 'T', 'I', 'M', '1'};
// The magic has no terminating zero, so the header is 8 + 8 = 16 bytes. writeImage, wholeImage and
// imageBitcode all depend on this layout.
constexpr size_t kImageHeader = sizeof(kImageMagic) + sizeof(uint64_t);

// The functions a library defines, read from its lazily loaded symbol table.
std::set<std::string> definedFunctions(const llvm::Module &library) {
    std::set<std::string> names;
    // A function with local linkage cannot satisfy a declaration in another module, so it does not
    // count as defined.
    for (const llvm::Function &fn : library)
        if (!fn.isDeclaration() && !fn.hasLocalLinkage()) names.insert(fn.getName().str());
    return names;
}

// Intrinsics are declarations too, but no library is expected to define them; counting them would
// only widen the search.
std::set<std::string> undefinedFunctions(const llvm::Module &module) {
    std::set<std::string> names;
    for (const llvm::Function &fn : module)
        if (fn.isDeclaration() && !fn.isIntrinsic()) names.insert(fn.getName().str());
    return names;
}

bool needed(const std::set<std::string> &defined, const std::set<std::string> &wanted) {
    for (const std::string &name : wanted)
        if (defined.count(name)) return true;
    return false;
}

// Members are initialised in the order of their declaration: module_ has to stay ahead of linker_,
// which is built on *module_. The context, the machine and the log are borrowed and must outlive
// the linker.
class ModuleLinker {
  public:
    ModuleLinker(llvm::LLVMContext &ctx, llvm::TargetMachine &machine, std::string &log)
        : ctx_(ctx),
          machine_(machine),
          log_(log),
          diagnostics_(ctx),
          module_(std::make_unique<llvm::Module>("host kernel", ctx)),
          linker_(*module_) {
        retarget(*module_, machine_);
    }

    // linkInModule returns true on failure and consumes the module either way. Its messages go to
    // the context's diagnostics, so they are copied to the log here, while parseModule writes to
    // the log itself.
    bool add(const LinkInput &input, unsigned flags) {
        std::unique_ptr<llvm::Module> module =
            parseModule(input.bytes, input.name, ctx_, input.library, log_);
        if (!module) return false;
        retarget(*module, machine_);
        if (!linker_.linkInModule(std::move(module), flags)) return true;
        log_ += diagnostics_.errors();
        return false;
    }

    // Links the libraries that define what the module still lacks, until no
    // library helps any more; a library may need a function of another one.
    bool resolve(const std::vector<const LinkInput *> &libraries) {
        // defined[i] belongs to libraries[i]. The sets are gathered once, and add parses a library
        // afresh whenever it is linked, since linking uses the module up.
        std::vector<std::set<std::string>> defined;
        for (const LinkInput *library : libraries) {
            std::unique_ptr<llvm::Module> lazy =
                parseModule(library->bytes, library->name, ctx_, /*lazy=*/true, log_);
            if (!lazy) return false;
            defined.push_back(definedFunctions(*lazy));
        }
        // Example: library 0 defines g, library 1 defines f, which calls g, and the kernel calls
        // f. Round one skips library 0 and links library 1; round two links library 0 for g; round
        // three finds nothing to do and ends the loop.
        for (bool progress = true; progress;) {
            progress = false;
            for (size_t i = 0; i < libraries.size(); ++i) {
                if (!needed(defined[i], undefinedFunctions(*module_))) continue;
                if (!add(*libraries[i], llvm::Linker::LinkOnlyNeeded)) return false;
                progress = true;
            }
        }
        // Names that no library defines are no failure here. lowerToHost judges them later, and
        // linkImage reports its undefinedSymbol as CUDA_ERROR_NOT_FOUND.
        return true;
    }

    llvm::Module &module() { return *module_; }

  private:
    llvm::LLVMContext &ctx_;
    llvm::TargetMachine &machine_;
    std::string &log_;
    DiagnosticLog diagnostics_;
    std::unique_ptr<llvm::Module> module_;
    llvm::Linker linker_;
};

void writeImage(const llvm::Module &module, std::string &image) {
    std::string bitcode;
    llvm::raw_string_ostream out(bitcode);
    llvm::WriteBitcodeToFile(module, out);
    out.flush();
    uint64_t size = bitcode.size();
    image.assign(kImageMagic, sizeof(kImageMagic));
    image.append(reinterpret_cast<const char *>(&size), sizeof(size));
    image += bitcode;
}

}  // namespace

CUresult checkInput(const LinkInput &input, std::string &log) {
    // Bitcode passes on its kind alone; whether it parses shows only in linkImage.
    if (isBitcode(input.bytes)) return CUDA_SUCCESS;
    if (!hasCompiledMarker(input.bytes)) {
        log += "error   : " + input.name +
               (looksLikePtx(input.bytes)
                    ? ": PTX assembly cannot run on the host; link the result of "
                      "nvvmCompileProgram or LLVM bitcode\n"
                    : ": not the result of nvvmCompileProgram nor LLVM bitcode\n");
        return CUDA_ERROR_INVALID_PTX;
    }
    llvm::LLVMContext ctx;
    useOpaquePointers(ctx);
    return parseModule(input.bytes, input.name, ctx, false, log) ? CUDA_SUCCESS
                                                                 : CUDA_ERROR_INVALID_PTX;
}

namespace {

// The key of a link: the inputs in their order, each with its kind.
disk::Digest linkKey(const std::vector<LinkInput> &inputs) {
    disk::Digest key = disk::identity();
    key.add("link");
    for (const LinkInput &input : inputs)
        key.add(input.library ? "library" : "module").add(input.name).add(input.bytes);
    return key.done();
}

// Whether bytes are one image as writeImage makes it, no more, no less,
// whose bitcode parses.
bool wholeImage(const std::string &bytes) {
    // An image needs at least one byte after the header. This also keeps the reads below in range
    // and the subtraction from wrapping: 1016 bytes must state a size of 1000.
    if (bytes.size() <= kImageHeader ||
        std::memcmp(bytes.data(), kImageMagic, sizeof(kImageMagic)) != 0)
        return false;
    uint64_t size = 0;
    std::memcpy(&size, bytes.data() + sizeof(kImageMagic), sizeof(size));
    if (size != bytes.size() - kImageHeader) return false;
    llvm::LLVMContext ctx;
    useOpaquePointers(ctx);
    // Parse messages are dropped, because a refused entry only leads to a new link and is no error
    // of the caller's.
    std::string ignored;
    return parseModule(llvm::StringRef(bytes.data() + kImageHeader, size), "kept image", ctx,
                       /*lazy=*/false, ignored) != nullptr;
}

// Only the first character counts: "1" and "10" turn the dump on, "0" and "true" do not.
bool dumpingIr() {
    const char *dump = std::getenv("QLJIT_DUMP_IR");
    return dump && *dump == '1';
}

}  // namespace

CUresult linkImage(const std::vector<LinkInput> &inputs, std::string &image, std::string &log) {
    // The same inputs linked before, by this build of the stand-in for this
    // machine, give the image kept then; a dump of the module needs the link.
    const std::string cacheDir = dumpingIr() ? std::string() : disk::directory();
    disk::Digest key;
    if (!cacheDir.empty()) {
        key = linkKey(inputs);
        std::string kept;
        if (disk::load(cacheDir, key, kept) && wholeImage(kept)) {
            image = std::move(kept);
            return CUDA_SUCCESS;
        }
    }
    std::unique_ptr<llvm::TargetMachine> machine = createHostMachine(log);
    if (!machine) return CUDA_ERROR_JIT_COMPILER_NOT_FOUND;
    llvm::LLVMContext ctx;
    useOpaquePointers(ctx);
    ModuleLinker linker(ctx, *machine, log);
    std::vector<const LinkInput *> libraries;
    // Libraries wait until every module is in, so their place among the inputs does not matter to
    // what the modules can find in them.
    for (const LinkInput &input : inputs) {
        if (input.library) {
            libraries.push_back(&input);
        } else if (!linker.add(input, llvm::Linker::None)) {
            return CUDA_ERROR_INVALID_PTX;
        }
    }
    if (!linker.resolve(libraries)) return CUDA_ERROR_INVALID_IMAGE;
    llvm::Module &module = linker.module();
    switch (lowerToHost(module, log)) {
        case Lowering::done:
            break;
        case Lowering::undefinedSymbol:
            return CUDA_ERROR_NOT_FOUND;
        case Lowering::unsupported:
            return CUDA_ERROR_INVALID_IMAGE;
    }
    optimize(module, *machine);
    // QLJIT_DUMP_IR=1 prints every optimised host module, to look into the code
    // that a kernel becomes.
    if (dumpingIr()) module.print(llvm::errs(), nullptr);
    // Verifying after both lowering and optimising covers the work of both. The image is written
    // only past this check, so a failed link leaves the caller's image as it was and saves nothing
    // to the cache.
    std::string problems;
    llvm::raw_string_ostream out(problems);
    if (llvm::verifyModule(module, &out)) {
        log += "error   : the host module is invalid:\n" + out.str();
        return CUDA_ERROR_INVALID_IMAGE;
    }
    writeImage(module, image);
    if (!cacheDir.empty()) disk::save(cacheDir, key, image);
    return CUDA_SUCCESS;
}

// The result points into image, which must outlive it. As no length is passed in, the size in the
// header alone sets where the bitcode ends.
llvm::StringRef imageBitcode(const void *image) {
    const char *bytes = static_cast<const char *>(image);
    if (std::memcmp(bytes, kImageMagic, sizeof(kImageMagic)) != 0) return {};
    uint64_t size = 0;
    std::memcpy(&size, bytes + sizeof(kImageMagic), sizeof(size));
    return llvm::StringRef(bytes + kImageHeader, size);
}

}  // namespace qljit
