// Helpers of the JIT stand-in tests: kernel texts in the NVVM IR syntax that
// libNVVM 2.0 accepts, and a kernel built through the whole chain (libNVVM,
// link, load, look-up).
#pragma once

#include "cuda.h"
#include "cudahost/control.hpp"
#include "nvvm.h"

#include <string>
#include <vector>

namespace qljit_test {

// Kernels take device memory only.
using cudahost::DeviceVector;

// One kernel: its parameters (with names) and their types for the kernel
// annotation, the body from the "core" label on, and the declarations it
// needs. The entry block computes the global index %gid over a grid of 2D
// blocks, with %n as the element count, and branches to %core when in range.
struct KernelText {
    std::string name;
    std::string params;      // e.g. "float* %a, float* %out, i32 %n"
    std::string paramTypes;  // e.g. "float*, float*, i32"
    std::string core;        // ends with "ret void\n"
    std::string declarations;
};

std::string nvvmText(const KernelText &kernel);

// out[i] = a[i] <op> b[i] for float a, b; op is an IR statement defining
// %r from %x and %y.
KernelText floatBinaryKernel(const std::string &name, const std::string &statement,
                             const std::string &declarations = "");

struct NvvmOutcome {
    nvvmResult status = NVVM_SUCCESS;
    std::string result;
    std::string log;
};

NvvmOutcome compileNvvm(const std::string &text);

std::string readFile(const std::string &path);
const std::string &testLibrary();

// A loaded kernel; links the compiled text with the given bitcode libraries.
class JitKernel {
  public:
    JitKernel(const std::string &text, const std::string &entry,
              const std::vector<std::string> &libraries = {});
    ~JitKernel();
    JitKernel(const JitKernel &) = delete;
    JitKernel &operator=(const JitKernel &) = delete;

    CUfunction function() const { return function_; }
    CUresult status() const { return status_; }
    const std::string &errorLog() const { return errorLog_; }

    CUresult launch(unsigned gx, unsigned gy, unsigned gz, unsigned bx, unsigned by, unsigned bz,
                    std::vector<void *> args) const;

  private:
    CUmodule module_ = nullptr;
    CUfunction function_ = nullptr;
    CUresult status_ = CUDA_SUCCESS;
    std::string errorLog_;
};

}  // namespace qljit_test
