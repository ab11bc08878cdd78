/*
 * Builds kernel texts and takes them through compile, link, load and look-up to a function that
 * can be launched. nvvmText wraps a KernelText in the shared entry block, and floatBinaryKernel
 * fills one in for an element-wise operation on two float arrays. JitKernel's constructor hands
 * the text to compileNvvm, links the result with bitcode such as testLibrary returns, and keeps
 * the module and function for launch. The build stops at the first failure and keeps its code in
 * status_, so callers check status() before they launch.
 */
#include "jit_test_helpers.hpp"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace qljit_test {

// Numbers threads row by row within a block, and blocks row by row in the grid. On a 3 x 2 grid of
// 32 x 8 blocks, block (1, 1) is number 4 and its thread (5, 2) is 69, so %gid = 4 * 256 + 69 =
// 1093. The z coordinates do not enter. params must declare an i32 %n, paramTypes must list the
// same types in the same order, and non-empty declarations must end with a newline.
std::string nvvmText(const KernelText &kernel) {
    std::ostringstream out;
    out << "target datalayout = \"e-p:64:64:64-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-"
           "f32:32:32-f64:64:64-v16:16:16-v32:32:32-v64:64:64-v128:128:128-n16:32:64\"\n\n"
        << "target triple = \"nvptx64-unknown-cuda\"\n\n"
        << "define void @" << kernel.name << " (" << kernel.params << ") {\n"
        << "entry:\n"
        << "%tidx = call i32 @llvm.nvvm.read.ptx.sreg.tid.x()\n"
        << "%tidy = call i32 @llvm.nvvm.read.ptx.sreg.tid.y()\n"
        << "%bdmx = call i32 @llvm.nvvm.read.ptx.sreg.ntid.x()\n"
        << "%bdmy = call i32 @llvm.nvvm.read.ptx.sreg.ntid.y()\n"
        << "%bidx = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.x()\n"
        << "%bidy = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.y()\n"
        << "%gdmx = call i32 @llvm.nvvm.read.ptx.sreg.nctaid.x()\n"
        << "%two = alloca i32, align 4\n"
        << "store i32 2, i32* %two, align 4\n"
        << "%twoval = load i32, i32* %two, align 4\n"
        << "%boff = mul i32 %bidy, %gdmx\n"
        << "%bid = add i32 %boff, %bidx\n"
        << "%bsize = mul i32 %bdmx, %bdmy\n"
        << "%goff = mul i32 %bid, %bsize\n"
        << "%trow = mul i32 %tidy, %bdmx\n"
        << "%tid = add i32 %trow, %tidx\n"
        << "%gid = add i32 %goff, %tid\n"
        << "%idx = sext i32 %gid to i64\n"
        << "%cmp0 = icmp slt i32 %gid, %n\n"
        << "br i1 %cmp0, label %core, label %end\n\n"
        << "end:\n"
        << "ret void\n\n"
        << "core:\n"
        << kernel.core << "}\n\n"
        << kernel.declarations << "declare i32 @llvm.nvvm.read.ptx.sreg.tid.x() nounwind readnone\n"
        << "declare i32 @llvm.nvvm.read.ptx.sreg.tid.y() nounwind readnone\n"
        << "declare i32 @llvm.nvvm.read.ptx.sreg.ntid.x() nounwind readnone\n"
        << "declare i32 @llvm.nvvm.read.ptx.sreg.ntid.y() nounwind readnone\n"
        << "declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.x() nounwind readnone\n"
        << "declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.y() nounwind readnone\n"
        << "declare i32 @llvm.nvvm.read.ptx.sreg.nctaid.x() nounwind readnone\n\n"
        << "!nvvm.annotations = !{!1}\n"
        << "!1 = !{void (" << kernel.paramTypes << ")* @" << kernel.name
        << ", !\"kernel\", i32 1}\n"
        << "!nvvmir.version = !{!2}\n"
        << "!2 = !{i32 2, i32 0}\n";
    return out.str();
}

// statement may span several lines and needs no final newline. It must not define %pa, %pb, %po,
// %x or %y again, since an IR value is assigned once.
KernelText floatBinaryKernel(const std::string &name, const std::string &statement,
                             const std::string &declarations) {
    KernelText kernel;
    kernel.name = name;
    kernel.params = "float* %a, float* %b, float* %out, i32 %n";
    kernel.paramTypes = "float*, float*, float*, i32";
    kernel.core =
        "%pa = getelementptr inbounds float, float* %a, i64 %idx\n"
        "%x = load float, float* %pa, align 4\n"
        "%pb = getelementptr inbounds float, float* %b, i64 %idx\n"
        "%y = load float, float* %pb, align 4\n" +
        statement +
        "\n%po = getelementptr inbounds float, float* %out, i64 %idx\n"
        "store float %r, float* %po, align 4\n"
        "ret void\n";
    kernel.declarations = declarations;
    return kernel;
}

NvvmOutcome compileNvvm(const std::string &text) {
    NvvmOutcome outcome;
    nvvmProgram prog = nullptr;
    if ((outcome.status = nvvmCreateProgram(&prog)) != NVVM_SUCCESS) return outcome;
    outcome.status = nvvmAddModuleToProgram(prog, text.c_str(), text.size(), "generated kernel");
    if (outcome.status == NVVM_SUCCESS) outcome.status = nvvmCompileProgram(prog, 0, nullptr);
    // The log is read whatever the status, so a refused module brings its messages along. c_str()
    // cuts it at the first null, while the result below keeps its full reported size.
    size_t size = 0;
    if (nvvmGetProgramLogSize(prog, &size) == NVVM_SUCCESS) {
        std::string log(size, '\0');
        nvvmGetProgramLog(prog, &log[0]);
        outcome.log = log.c_str();
    }
    if (outcome.status == NVVM_SUCCESS && nvvmGetCompiledResultSize(prog, &size) == NVVM_SUCCESS) {
        outcome.result.assign(size, '\0');
        nvvmGetCompiledResult(prog, &outcome.result[0]);
    }
    nvvmDestroyProgram(&prog);
    return outcome;
}

// A path that cannot be opened gives an empty string and no error.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const std::string &testLibrary() {
    static const std::string library = readFile(QLJIT_TEST_BITCODE);
    return library;
}

JitKernel::JitKernel(const std::string &text, const std::string &entry,
                     const std::vector<std::string> &libraries) {
    NvvmOutcome compiled = compileNvvm(text);
    if (compiled.status != NVVM_SUCCESS) {
        status_ = CUDA_ERROR_INVALID_PTX;
        errorLog_ = compiled.log;
        return;
    }
    // values[i] belongs to options[i]; the sizes and the verbose flag are numbers cast to
    // pointers. The link may write to both buffers, so they must outlive it.
    char info[1024], error[1024];
    CUjit_option options[] = {CU_JIT_INFO_LOG_BUFFER, CU_JIT_INFO_LOG_BUFFER_SIZE_BYTES,
                              CU_JIT_ERROR_LOG_BUFFER, CU_JIT_ERROR_LOG_BUFFER_SIZE_BYTES,
                              CU_JIT_LOG_VERBOSE};
    void *values[] = {info, reinterpret_cast<void *>(uintptr_t{1024}), error,
                      reinterpret_cast<void *>(uintptr_t{1024}), reinterpret_cast<void *>(1)};
    CUlinkState link = nullptr;
    status_ = cuLinkCreate(5, options, values, &link);
    if (status_ != CUDA_SUCCESS) return;
    status_ = cuLinkAddData(link, CU_JIT_INPUT_PTX, &compiled.result[0], compiled.result.size(),
                            ("@" + entry).c_str(), 0, nullptr, nullptr);
    for (const std::string &library : libraries) {
        if (status_ != CUDA_SUCCESS) break;
        status_ = cuLinkAddData(link, CU_JIT_INPUT_PTX, const_cast<char *>(library.data()),
                                library.size(), "library", 0, nullptr, nullptr);
    }
    void *image = nullptr;
    size_t size = 0;
    // The image belongs to the link, so the module has to be loaded before cuLinkDestroy.
    if (status_ == CUDA_SUCCESS) status_ = cuLinkComplete(link, &image, &size);
    if (status_ == CUDA_SUCCESS) status_ = cuModuleLoadDataEx(&module_, image, 0, nullptr, nullptr);
    if (status_ == CUDA_SUCCESS) status_ = cuModuleGetFunction(&function_, module_, entry.c_str());
    errorLog_ = error;
    cuLinkDestroy(link);
}

JitKernel::~JitKernel() {
    // A failed look-up leaves a loaded module behind, so the test is on module_ and not on
    // status_.
    if (module_) cuModuleUnload(module_);
}

// args holds the address of each parameter value, in the kernel's order.
CUresult JitKernel::launch(unsigned gx, unsigned gy, unsigned gz, unsigned bx, unsigned by,
                           unsigned bz, std::vector<void *> args) const {
    return cuLaunchKernel(function_, gx, gy, gz, bx, by, bz, 0, nullptr, args.data(), nullptr);
}

}  // namespace qljit_test
