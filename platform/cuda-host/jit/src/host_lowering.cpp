#include "host_lowering.hpp"
#include "host_symbols.hpp"

#include <llvm/ADT/SmallVector.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/Instructions.h>

#include <functional>
#include <set>
#include <vector>

namespace qljit {
namespace {

// The special registers a kernel may read, in the order of the extra
// arguments of a thread function: tid, ntid, ctaid, nctaid, each x, y, z.
constexpr unsigned kRegisterCount = 12;
constexpr const char kRegisterPrefix[] = "llvm.nvvm.read.ptx.sreg.";

int registerIndex(llvm::StringRef name) {
    static const char *const groups[] = {"tid.", "ntid.", "ctaid.", "nctaid."};
    if (!name.consume_front(kRegisterPrefix)) return -1;
    for (int group = 0; group < 4; ++group) {
        llvm::StringRef rest = name;
        if (!rest.consume_front(groups[group]) || rest.size() != 1) continue;
        if (rest[0] >= 'x' && rest[0] <= 'z') return group * 3 + (rest[0] - 'x');
    }
    return -1;
}

std::vector<llvm::Function *> annotatedKernels(llvm::Module &module) {
    std::set<llvm::Function *> kernels;
    if (llvm::NamedMDNode *notes = module.getNamedMetadata("nvvm.annotations")) {
        for (llvm::MDNode *note : notes->operands()) {
            if (note->getNumOperands() < 3) continue;
            auto *fn = llvm::mdconst::dyn_extract_or_null<llvm::Function>(note->getOperand(0));
            auto *kind = llvm::dyn_cast_or_null<llvm::MDString>(note->getOperand(1));
            auto *flag = llvm::mdconst::dyn_extract_or_null<llvm::ConstantInt>(note->getOperand(2));
            if (fn && kind && kind->getString() == "kernel" && flag && !flag->isZero())
                kernels.insert(fn);
        }
    }
    for (llvm::Function &fn : module)
        if (fn.getCallingConv() == llvm::CallingConv::PTX_Kernel) kernels.insert(&fn);
    std::vector<llvm::Function *> ordered;
    for (llvm::Function &fn : module)
        if (kernels.count(&fn) && !fn.isDeclaration()) ordered.push_back(&fn);
    return ordered;
}

void dropNvvmMetadata(llvm::Module &module) {
    std::vector<llvm::NamedMDNode *> doomed;
    for (llvm::NamedMDNode &node : module.named_metadata())
        if (node.getName().startswith("nvvm")) doomed.push_back(&node);
    for (llvm::NamedMDNode *node : doomed) module.eraseNamedMetadata(node);
}

// A value of one first-class type handed to a parameter of another of the
// same size, as the host ABI does when it passes a two-float vector as one
// double.
bool passable(llvm::Type *from, llvm::Type *to) {
    return from == to || llvm::CastInst::isBitCastable(from, to);
}

// Calls whose type differs from the callee's definition: the kernel calls a
// library function with the NVVM types (<2 x float>), while the host build of
// the library may take the same bits as another type of that size.
bool adaptCalls(llvm::Module &module, std::string &log) {
    std::vector<llvm::CallInst *> mismatched;
    for (llvm::Function &fn : module)
        for (llvm::BasicBlock &block : fn)
            for (llvm::Instruction &inst : block)
                if (auto *call = llvm::dyn_cast<llvm::CallInst>(&inst))
                    if (llvm::Function *callee = call->getCalledFunction())
                        if (call->getFunctionType() != callee->getFunctionType())
                            mismatched.push_back(call);
    bool ok = true;
    for (llvm::CallInst *call : mismatched) {
        llvm::Function *callee = call->getCalledFunction();
        llvm::FunctionType *want = callee->getFunctionType();
        llvm::FunctionType *have = call->getFunctionType();
        bool fits = want->getNumParams() == have->getNumParams() && !want->isVarArg() &&
                    passable(have->getReturnType(), want->getReturnType());
        for (unsigned i = 0; fits && i < want->getNumParams(); ++i)
            fits = passable(have->getParamType(i), want->getParamType(i));
        if (!fits) {
            log += "error   : '" + callee->getName().str() +
                   "' is called with a type that its definition does not take\n";
            ok = false;
            continue;
        }
        llvm::IRBuilder<> builder(call);
        llvm::SmallVector<llvm::Value *, 4> args;
        for (unsigned i = 0; i < want->getNumParams(); ++i)
            args.push_back(builder.CreateBitCast(call->getArgOperand(i), want->getParamType(i)));
        llvm::CallInst *replacement = builder.CreateCall(callee, args);
        replacement->setCallingConv(callee->getCallingConv());
        if (!call->getType()->isVoidTy())
            call->replaceAllUsesWith(builder.CreateBitCast(replacement, call->getType()));
        call->eraseFromParent();
    }
    return ok;
}

bool resolvableOnHost(const llvm::GlobalValue &symbol) {
    return hostSymbolAddress(symbol.getName().str().c_str()) != nullptr;
}

bool checkUndefined(llvm::Module &module, std::string &log) {
    bool ok = true;
    for (llvm::GlobalValue &symbol : module.global_values()) {
        if (!symbol.isDeclaration() || symbol.use_empty()) continue;
        auto *fn = llvm::dyn_cast<llvm::Function>(&symbol);
        if (fn && fn->isIntrinsic()) continue;
        if (symbol.getName().startswith(kRegisterPrefix)) continue;
        if (resolvableOnHost(symbol)) continue;
        log += "error   : Undefined reference to '" + symbol.getName().str() + "'\n";
        ok = false;
    }
    return ok;
}

// Moves the kernel's body into an internal function that takes the special
// registers as extra arguments, and replaces every register read by them.
llvm::Function *makeThreadFunction(llvm::Function &kernel, std::string &log) {
    llvm::LLVMContext &ctx = kernel.getContext();
    llvm::Type *i32 = llvm::Type::getInt32Ty(ctx);
    llvm::SmallVector<llvm::Type *, 24> params(kernel.getFunctionType()->param_begin(),
                                               kernel.getFunctionType()->param_end());
    params.append(kRegisterCount, i32);
    auto *type = llvm::FunctionType::get(llvm::Type::getVoidTy(ctx), params, false);
    llvm::Function *thread = llvm::Function::Create(
        type, llvm::GlobalValue::InternalLinkage, kernel.getName() + ".thread", kernel.getParent());
    thread->addFnAttr(llvm::Attribute::AlwaysInline);
    thread->getBasicBlockList().splice(thread->begin(), kernel.getBasicBlockList());
    for (unsigned i = 0; i < kernel.arg_size(); ++i) {
        kernel.getArg(i)->replaceAllUsesWith(thread->getArg(i));
        thread->getArg(i)->takeName(kernel.getArg(i));
    }
    std::vector<llvm::CallInst *> reads;
    for (llvm::BasicBlock &block : *thread)
        for (llvm::Instruction &inst : block)
            if (auto *call = llvm::dyn_cast<llvm::CallInst>(&inst))
                if (llvm::Function *callee = call->getCalledFunction())
                    if (callee->getName().startswith(kRegisterPrefix)) reads.push_back(call);
    bool ok = true;
    for (llvm::CallInst *call : reads) {
        llvm::StringRef name = call->getCalledFunction()->getName();
        int index = registerIndex(name);
        llvm::Value *value = nullptr;
        if (index >= 0)
            value = thread->getArg(kernel.arg_size() + index);
        else if (name == "llvm.nvvm.read.ptx.sreg.warpsize")
            value = llvm::ConstantInt::get(i32, 32);
        if (!value || value->getType() != call->getType()) {
            log += "error   : '" + name.str() + "' is not available on the host\n";
            ok = false;
            continue;
        }
        call->replaceAllUsesWith(value);
        call->eraseFromParent();
    }
    return ok ? thread : nullptr;
}

// Emits "for (iv = 0; iv < count; ++iv) body(iv)" for count >= 1, which the
// launch guarantees.
void emitLoop(llvm::IRBuilder<> &builder, llvm::Value *count, const char *name,
              const std::function<void(llvm::Value *)> &body) {
    llvm::LLVMContext &ctx = builder.getContext();
    llvm::Function *fn = builder.GetInsertBlock()->getParent();
    llvm::BasicBlock *before = builder.GetInsertBlock();
    llvm::BasicBlock *loop = llvm::BasicBlock::Create(ctx, name, fn);
    llvm::BasicBlock *after = llvm::BasicBlock::Create(ctx, std::string(name) + ".done", fn);
    builder.CreateBr(loop);
    builder.SetInsertPoint(loop);
    llvm::PHINode *iv = builder.CreatePHI(count->getType(), 2, name);
    iv->addIncoming(llvm::ConstantInt::get(count->getType(), 0), before);
    body(iv);
    llvm::Value *next = builder.CreateAdd(iv, llvm::ConstantInt::get(count->getType(), 1), "",
                                          /*HasNUW=*/true, /*HasNSW=*/true);
    iv->addIncoming(next, builder.GetInsertBlock());
    builder.CreateCondBr(builder.CreateICmpULT(next, count), loop, after);
    builder.SetInsertPoint(after);
}

// The host entry point: unpacks the parameters once, then loops over blocks
// (z, y, x) and threads (z, y, x), calling the thread function.
void makeLauncher(const std::string &name, llvm::FunctionType *kernelType, llvm::Function &thread) {
    llvm::Module &module = *thread.getParent();
    llvm::LLVMContext &ctx = module.getContext();
    llvm::Type *ptr = llvm::Type::getInt8PtrTy(ctx);
    llvm::Type *i32 = llvm::Type::getInt32Ty(ctx);
    auto *type = llvm::FunctionType::get(llvm::Type::getVoidTy(ctx), {ptr, ptr}, false);
    llvm::Function *entry =
        llvm::Function::Create(type, llvm::GlobalValue::ExternalLinkage, name, module);
    llvm::IRBuilder<> builder(llvm::BasicBlock::Create(ctx, "entry", entry));
    new llvm::GlobalVariable(module, i32, /*isConstant=*/true, llvm::GlobalValue::ExternalLinkage,
                             llvm::ConstantInt::get(i32, kernelType->getNumParams()),
                             name + kParamCountSuffix);
    std::vector<llvm::Constant *> layout;
    for (llvm::Type *param : kernelType->params()) {
        auto bytes = int(module.getDataLayout().getTypeAllocSize(param));
        layout.push_back(llvm::ConstantInt::get(i32, param->isPointerTy() ? -bytes : bytes));
    }
    auto *layoutType = llvm::ArrayType::get(i32, layout.size());
    new llvm::GlobalVariable(
        module, layoutType, /*isConstant=*/true, llvm::GlobalValue::ExternalLinkage,
        llvm::ConstantArray::get(layoutType, layout), name + kParamLayoutSuffix);

    llvm::SmallVector<llvm::Value *, 40> args;
    for (unsigned i = 0; i < kernelType->getNumParams(); ++i) {
        llvm::Value *slot = builder.CreateConstInBoundsGEP1_64(ptr, entry->getArg(0), i);
        llvm::Value *address = builder.CreateLoad(ptr, slot);
        args.push_back(
            builder.CreateAlignedLoad(kernelType->getParamType(i), address, llvm::Align(1)));
    }
    llvm::Value *geometry[kGeometryCount];
    for (unsigned i = 0; i < kGeometryCount; ++i)
        geometry[i] =
            builder.CreateLoad(i32, builder.CreateConstInBoundsGEP1_64(i32, entry->getArg(1), i));
    llvm::Value *const *grid = geometry;
    llvm::Value *const *block = geometry + 3;

    const size_t first = args.size();
    args.resize(first + kRegisterCount);
    for (int axis = 0; axis < 3; ++axis) {
        args[first + 3 + axis] = block[axis];
        args[first + 9 + axis] = grid[axis];
    }
    auto threads = [&](llvm::Value *) {
        emitLoop(builder, block[2], "tz", [&](llvm::Value *tz) {
            args[first + 2] = tz;
            emitLoop(builder, block[1], "ty", [&](llvm::Value *ty) {
                args[first + 1] = ty;
                emitLoop(builder, block[0], "tx", [&](llvm::Value *tx) {
                    args[first + 0] = tx;
                    builder.CreateCall(&thread, args);
                });
            });
        });
    };
    emitLoop(builder, grid[2], "bz", [&](llvm::Value *bz) {
        args[first + 8] = bz;
        emitLoop(builder, grid[1], "by", [&](llvm::Value *by) {
            args[first + 7] = by;
            emitLoop(builder, grid[0], "bx", [&](llvm::Value *bx) {
                args[first + 6] = bx;
                threads(bx);
            });
        });
    });
    builder.CreateRetVoid();
}

// Everything but the entry points becomes internal, so that the optimiser
// inlines the library functions and drops what no kernel uses.
void internalize(llvm::Module &module, const std::set<std::string> &entries) {
    for (llvm::GlobalValue &symbol : module.global_values()) {
        if (symbol.isDeclaration() || symbol.getName().startswith("llvm.")) continue;
        if (entries.count(symbol.getName().str())) continue;
        symbol.setLinkage(llvm::GlobalValue::InternalLinkage);
        symbol.setVisibility(llvm::GlobalValue::DefaultVisibility);
    }
}

}  // namespace

Lowering lowerToHost(llvm::Module &module, std::string &log) {
    std::vector<llvm::Function *> kernels = annotatedKernels(module);
    dropNvvmMetadata(module);
    if (!checkUndefined(module, log)) return Lowering::undefinedSymbol;
    if (!adaptCalls(module, log)) return Lowering::unsupported;

    std::set<std::string> entries;
    for (llvm::Function *kernel : kernels) {
        if (!kernel->getReturnType()->isVoidTy() || kernel->isVarArg()) {
            log += "error   : kernel '" + kernel->getName().str() + "' must return void\n";
            return Lowering::unsupported;
        }
        std::string name = kernel->getName().str();
        llvm::FunctionType *type = kernel->getFunctionType();
        llvm::Function *thread = makeThreadFunction(*kernel, log);
        if (!thread) return Lowering::unsupported;
        if (!kernel->use_empty()) {
            log += "error   : kernel '" + name + "' is called as a function\n";
            return Lowering::unsupported;
        }
        kernel->eraseFromParent();
        makeLauncher(name, type, *thread);
        entries.insert(name);
        entries.insert(name + kParamCountSuffix);
        entries.insert(name + kParamLayoutSuffix);
    }
    for (llvm::Function &fn : module) {
        if (!fn.getName().startswith("llvm.nvvm.") || fn.use_empty()) continue;
        log += "error   : '" + fn.getName().str() + "' is not available on the host\n";
        return Lowering::unsupported;
    }
    internalize(module, entries);
    return Lowering::done;
}

}  // namespace qljit
