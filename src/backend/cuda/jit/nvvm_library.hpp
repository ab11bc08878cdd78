// The libNVVM calls of the JIT. The host build calls the stand-in directly;
// the toolkit build loads libNVVM when a kernel is first compiled, as it
// loads the driver, so that the library itself loads on machines that have
// only the driver and runtime.
#pragma once

#include <nvvm.h>

#include <cstddef>

namespace cuda {
namespace nvvm {

// Throws QlError QL_ERR_LOAD_LIBRARY, naming the library, when libNVVM or
// one of its entry points cannot be loaded.
void requireLibrary();

nvvmResult createProgram(nvvmProgram *program);
nvvmResult addModuleToProgram(nvvmProgram program, const char *buffer, size_t size,
                              const char *name);
nvvmResult compileProgram(nvvmProgram program, int numOptions, const char **options);
nvvmResult getProgramLogSize(nvvmProgram program, size_t *size);
nvvmResult getProgramLog(nvvmProgram program, char *buffer);
nvvmResult getCompiledResultSize(nvvmProgram program, size_t *size);
nvvmResult getCompiledResult(nvvmProgram program, char *buffer);
nvvmResult destroyProgram(nvvmProgram *program);

}  // namespace nvvm
}  // namespace cuda
