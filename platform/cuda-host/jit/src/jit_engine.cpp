#include "jit_engine.hpp"

#include "disk_cache.hpp"
#include "host_symbols.hpp"
#include "host_target.hpp"
#include "ir_input.hpp"

#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/ExecutionEngine/ObjectCache.h>
#include <llvm/ExecutionEngine/Orc/CompileUtils.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/ExecutionEngine/Orc/ThreadSafeModule.h>
#include <llvm/Object/ObjectFile.h>
#include <llvm/Support/Error.h>
#include <llvm/Support/MemoryBuffer.h>

#include <map>
#include <mutex>

namespace qljit {
namespace {

// The machine code of kernel modules kept on disk: a module is named by the
// digest of its bitcode when it is loaded, and the code compiled for it is
// kept under that digest, so a later process that loads the same image
// skips the code generation. Used under the engine's lock only.
class KernelObjects : public llvm::ObjectCache {
  public:
    // The name of a module of bitcode, kept for the compile.
    std::string nameFor(llvm::StringRef bitcode) {
        const disk::Digest key = disk::Digest(disk::identity()).add("object").add(bitcode).done();
        const std::string name = "kernel image " + key.hex();
        keys_[name] = key;
        return name;
    }

    void notifyObjectCompiled(const llvm::Module *module, llvm::MemoryBufferRef object) override {
        const auto found = keys_.find(module->getModuleIdentifier());
        if (found == keys_.end()) return;
        const std::string dir = disk::directory();
        if (!dir.empty()) disk::save(dir, found->second, object.getBuffer());
    }

    std::unique_ptr<llvm::MemoryBuffer> getObject(const llvm::Module *module) override {
        const auto found = keys_.find(module->getModuleIdentifier());
        if (found == keys_.end()) return nullptr;
        std::string bytes;
        if (!disk::load(disk::directory(), found->second, bytes)) return nullptr;
        std::unique_ptr<llvm::MemoryBuffer> object =
            llvm::MemoryBuffer::getMemBufferCopy(bytes, module->getModuleIdentifier());
        // Code that is no object file of this machine is compiled again.
        llvm::Expected<std::unique_ptr<llvm::object::ObjectFile>> parsed =
            llvm::object::ObjectFile::createObjectFile(object->getMemBufferRef());
        if (!parsed) {
            llvm::consumeError(parsed.takeError());
            return nullptr;
        }
        if ((*parsed)->makeTriple().getArch() != llvm::Triple(module->getTargetTriple()).getArch())
            return nullptr;
        return object;
    }

  private:
    std::map<std::string, disk::Digest> keys_;
};

class Engine {
  public:
    // Never destroyed: kernels loaded and launched at exit (from atexit
    // handlers, static destructors) still find it.
    static Engine &instance() {
        static auto *engine = new Engine;
        return *engine;
    }

    CUresult load(llvm::StringRef bitcode, CUmodule *out, std::string &log) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!jit_) {
            log += "error   : the host JIT could not start: " + startError_ + "\n";
            return CUDA_ERROR_JIT_COMPILER_NOT_FOUND;
        }
        auto ctx = std::make_unique<llvm::LLVMContext>();
        useOpaquePointers(*ctx);
        llvm::Expected<std::unique_ptr<llvm::Module>> module =
            llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "image"), *ctx);
        if (!module) {
            log += "error   : " + llvm::toString(module.takeError()) + "\n";
            return CUDA_ERROR_INVALID_IMAGE;
        }
        (*module)->setModuleIdentifier(objects_.nameFor(bitcode));
        llvm::Expected<llvm::orc::JITDylib &> dylib =
            jit_->createJITDylib("module" + std::to_string(++modules_));
        if (!dylib) {
            log += "error   : " + llvm::toString(dylib.takeError()) + "\n";
            return CUDA_ERROR_UNKNOWN;
        }
        dylib->addGenerator(hostSymbolGenerator());
        llvm::orc::ThreadSafeModule unit(std::move(*module), std::move(ctx));
        if (llvm::Error error = jit_->addIRModule(*dylib, std::move(unit))) {
            log += "error   : " + llvm::toString(std::move(error)) + "\n";
            return CUDA_ERROR_INVALID_IMAGE;
        }
        auto handle = std::make_unique<CUmod_st>();
        handle->dylib = &*dylib;
        *out = handle.release();
        return CUDA_SUCCESS;
    }

    CUresult find(CUmodule module, const char *name, CUfunction *out) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto known = module->functions.find(name);
        if (known != module->functions.end()) {
            *out = known->second.get();
            return CUDA_SUCCESS;
        }
        // Only entry points have a parameter count; other functions of the
        // module are internal and cannot be looked up.
        llvm::Expected<llvm::orc::ExecutorAddr> count =
            jit_->lookup(*module->dylib, std::string(name) + kParamCountSuffix);
        if (!count) {
            llvm::consumeError(count.takeError());
            return CUDA_ERROR_NOT_FOUND;
        }
        llvm::Expected<llvm::orc::ExecutorAddr> address = jit_->lookup(*module->dylib, name);
        if (!address) {
            llvm::consumeError(address.takeError());
            return CUDA_ERROR_NOT_FOUND;
        }
        llvm::Expected<llvm::orc::ExecutorAddr> layout =
            jit_->lookup(*module->dylib, std::string(name) + kParamLayoutSuffix);
        if (!layout) {
            llvm::consumeError(layout.takeError());
            return CUDA_ERROR_NOT_FOUND;
        }
        auto function = std::make_unique<CUfunc_st>();
        function->entry = address->toPtr<HostEntry>();
        function->paramCount = *count->toPtr<const unsigned *>();
        function->paramLayout = layout->toPtr<const int *>();
        function->name = name;
        *out = function.get();
        module->functions.emplace(name, std::move(function));
        return CUDA_SUCCESS;
    }

    CUresult unload(CUmodule module) {
        std::lock_guard<std::mutex> lock(mutex_);
        llvm::Error error = jit_->getExecutionSession().removeJITDylib(*module->dylib);
        delete module;
        if (!error) return CUDA_SUCCESS;
        llvm::consumeError(std::move(error));
        return CUDA_ERROR_UNKNOWN;
    }

  private:
    Engine() {
        llvm::orc::JITTargetMachineBuilder machine = hostMachineBuilder();
        llvm::Expected<std::unique_ptr<llvm::orc::LLJIT>> jit =
            llvm::orc::LLJITBuilder()
                .setJITTargetMachineBuilder(std::move(machine))
                // Kernel modules have no static constructors to run.
                .setPlatformSetUp(llvm::orc::setUpInactivePlatform)
                .setCompileFunctionCreator(
                    [this](llvm::orc::JITTargetMachineBuilder builder)
                        -> llvm::Expected<std::unique_ptr<llvm::orc::IRCompileLayer::IRCompiler>> {
                        llvm::Expected<std::unique_ptr<llvm::TargetMachine>> target =
                            builder.createTargetMachine();
                        if (!target) return target.takeError();
                        return std::make_unique<llvm::orc::TMOwningSimpleCompiler>(
                            std::move(*target), &objects_);
                    })
                .create();
        if (jit)
            jit_ = std::move(*jit);
        else
            startError_ = llvm::toString(jit.takeError());
    }

    std::mutex mutex_;
    KernelObjects objects_;
    std::unique_ptr<llvm::orc::LLJIT> jit_;
    std::string startError_;
    unsigned long modules_ = 0;
};

}  // namespace

CUresult loadModule(llvm::StringRef bitcode, CUmodule *module, std::string &log) {
    return Engine::instance().load(bitcode, module, log);
}

CUresult findFunction(CUmodule module, const char *name, CUfunction *function) {
    return Engine::instance().find(module, name, function);
}

CUresult unloadModule(CUmodule module) { return Engine::instance().unload(module); }

}  // namespace qljit
