// The table of the embedded device function libraries.
#include <jit/libraries.hpp>

namespace cuda {
namespace jit_lib {
#define QL_DECLARE_LIBRARY(NAME)    \
    extern const char NAME##_lib[]; \
    extern const size_t NAME##_lib_len;
QL_JIT_LIBRARIES(QL_DECLARE_LIBRARY)
#undef QL_DECLARE_LIBRARY
}  // namespace jit_lib

namespace {
#if defined(QL_CUDA_TOOLKIT_BUILD)
constexpr CUjitInputType kLibraryInput = CU_JIT_INPUT_FATBINARY;
#else
constexpr CUjitInputType kLibraryInput = CU_JIT_INPUT_PTX;  // the stand-in tells bitcode apart
#endif
}  // namespace

const DeviceLibrary *deviceLibraries() {
#define QL_LIBRARY_ENTRY(NAME) {#NAME, jit_lib::NAME##_lib, jit_lib::NAME##_lib_len, kLibraryInput},
    static const DeviceLibrary table[kDeviceLibraryCount] = {QL_JIT_LIBRARIES(QL_LIBRARY_ENTRY)};
#undef QL_LIBRARY_ENTRY
    return table;
}

}  // namespace cuda
