// OpenCL status texts and the conversion of the wrapper's cl::Error into the
// library's QlError, used by every handler of the backend.
#pragma once

#include "cl_api.hpp"
#include "types.hpp"

#include <core/err_common.hpp>

#include <exception>
#include <string>

namespace opencl {

// Fixed English text of an OpenCL status; "Unknown OpenCL Error (n)" otherwise.
std::string openclErrorString(cl_int status);

// "OpenCL Error (%d): %s when calling %s" for err, at most 1024 characters.
std::string openclErrorMessage(const cl::Error &err);

// Raises the QlError for a caught cl::Error: code 101 for status -4, else 998.
[[noreturn]] void throwOpenCLError(const cl::Error &err, const char *func, const char *file,
                                   int line);

// Throws a copy of a cache build's failure for the calling thread alone: a
// cl::Error by its status and call name, every other failure as the core's
// caches copy it (common::rethrowCopy).
[[noreturn]] void rethrowCopy(const std::exception_ptr &failure);

// Whether the active device can run double-precision kernels; the seam lets
// tests model a device without double support.
bool activeDeviceSupportsDouble();
void setDoubleSupportOverride(int value);  // -1 none, 0 unsupported, 1 supported

// Refuses double and double-complex arrays on a device without fp64.
template <typename T>
void verifyDoubleSupport() {
    if constexpr (isDoubleType<T>()) {
        if (!activeDeviceSupportsDouble())
            QL_ERROR("Double precision not supported", QL_ERR_NO_DOUBLE);
    }
}

}  // namespace opencl

// Converts a caught cl::Error at a handler of the backend.
#define QL_CL_ERROR(ERR) ::opencl::throwOpenCLError(ERR, __PRETTY_FUNCTION__, QL_FILE_, __LINE__)

// Runs STATEMENTS, turning any cl::Error into the library's QlError.
#define QL_CL_GUARD(...)                 \
    try {                                \
        __VA_ARGS__;                     \
    } catch (const cl::Error &clErr__) { \
        QL_CL_ERROR(clErr__);            \
    }
