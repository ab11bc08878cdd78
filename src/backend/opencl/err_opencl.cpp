/*
 * Turns OpenCL status codes into text and caught cl::Error objects into the library's QlError, and
 * answers whether the active device can run double precision. A failure's status is looked up in a
 * fixed table, set into a message with the name of the failing call, extended for build failures,
 * and thrown with a library error code. The double-precision answer comes from the device unless a
 * process-wide override replaces it.
 */
#include "err_opencl.hpp"

#include "platform.hpp"
#include "pocl_cache.hpp"

#include <core/DeviceCache.hpp>

#include <cstdio>

namespace opencl {

namespace {

struct StatusText {
    cl_int status;
    const char *text;
};

// Searched by status value, so gaps in the numbering and the order of the entries do not matter.
const StatusText kStatusTexts[] = {
    {0, "Success"},
    {-1, "Device Not Found"},
    {-2, "Device Not Available"},
    {-3, "Compiler Not Available"},
    {-4, "Memory Object Allocation Failure"},
    {-5, "Out of Resources"},
    {-6, "Out of Host Memory"},
    {-7, "Profiling Information Not Available"},
    {-8, "Memory Copy Overlap"},
    {-9, "Image Format Mismatch"},
    {-10, "Image Format Not Supported"},
    {-11, "Build Program Failure"},
    {-12, "Map Failure"},
    {-15, "Compile Program Failure"},
    {-16, "Linker Not Available"},
    {-17, "Link Program Failure"},
    {-18, "Device Partition Failed"},
    {-19, "Kernel Argument Info Not Available"},
    {-30, "Invalid Value"},
    {-31, "Invalid Device Type"},
    {-32, "Invalid Platform"},
    {-33, "Invalid Device"},
    {-34, "Invalid Context"},
    {-35, "Invalid Queue Properties"},
    {-36, "Invalid Command Queue"},
    {-37, "Invalid Host Pointer"},
    {-38, "Invalid Memory Object"},
    {-39, "Invalid Image Format Descriptor"},
    {-40, "Invalid Image Size"},
    {-41, "Invalid Sampler"},
    {-42, "Invalid Binary"},
    {-43, "Invalid Build Options"},
    {-44, "Invalid Program"},
    {-45, "Invalid Program Executable"},
    {-46, "Invalid Kernel Name"},
    {-47, "Invalid Kernel Definition"},
    {-48, "Invalid Kernel"},
    {-49, "Invalid Argument Index"},
    {-50, "Invalid Argument Value"},
    {-51, "Invalid Argument Size"},
    {-52, "Invalid Kernel Arguments"},
    {-53, "Invalid Work Dimension"},
    {-54, "Invalid Work Group Size"},
    {-55, "Invalid Work Item Size"},
    {-56, "Invalid Global Offset"},
    {-57, "Invalid Event Wait List"},
    {-58, "Invalid Event"},
    {-59, "Invalid Operation"},
    {-60, "Invalid GL Object"},
    {-61, "Invalid Buffer Size"},
    {-62, "Invalid MIP Level"},
    {-63, "Invalid Global Work Size"},
    {-64, "Invalid Property"},
    {-65, "Invalid Image Descriptor"},
    {-66, "Invalid Compiler Options"},
    {-67, "Invalid Linker Options"},
    {-68, "Invalid Device Partition Count"},
};

// Any negative value leaves the decision to the device.
int doubleOverride = -1;

}  // namespace

std::string openclErrorString(cl_int status) {
    // A linear search is enough, as this runs only when an error is reported. A status outside the
    // table, such as -1001, keeps its number: "Unknown OpenCL Error (-1001)".
    for (const StatusText &entry : kStatusTexts)
        if (entry.status == status) return entry.text;
    return "Unknown OpenCL Error (" + std::to_string(status) + ")";
}

std::string openclErrorMessage(const cl::Error &err) {
    char buffer[1024];
    // snprintf cuts a longer text to fit the buffer and still ends it with a NUL, so a long call
    // name cannot overrun it.
    std::snprintf(buffer, sizeof(buffer), "OpenCL Error (%d): %s when calling %s", err.err(),
                  openclErrorString(err.err()).c_str(), err.what());
    return buffer;
}

void throwOpenCLError(const cl::Error &err, const char *func, const char *file, int line) {
    // Only status -4 is reported as out of memory. Others that concern memory, such as -5 and -6,
    // become internal errors.
    const ql_err code =
        err.err() == CL_MEM_OBJECT_ALLOCATION_FAILURE ? QL_ERR_OUT_OF_MEMORY : QL_ERR_INTERNAL;
    std::string message = openclErrorMessage(err);
    // A build that fails for want of the folder the compiler writes in says
    // which folder.
    const cl_int status = err.err();
    if (status == CL_BUILD_PROGRAM_FAILURE || status == CL_COMPILE_PROGRAM_FAILURE ||
        status == CL_LINK_PROGRAM_FAILURE || status == CL_INVALID_BINARY)
        message += compilerFolderCause();
    throw common::QlError(func, file, line, message.c_str(), code);
}

void rethrowCopy(const std::exception_ptr &failure) {
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. The cl::Error handler
        // leaves the function with a new object built from status and call name. The catch-all
        // handler stays empty on purpose: it ends the rethrow, and control goes on to
        // common::rethrowCopy with the untouched pointer.
        std::rethrow_exception(failure);
    } catch (const cl::Error &err) {
        throw cl::Error(err.err(), err.what());
    } catch (...) {
    }
    common::rethrowCopy(failure);
}

bool activeDeviceSupportsDouble() {
    // With an override set, the device is not asked. 1 means supported, and 0 or any larger value
    // means unsupported.
    if (doubleOverride >= 0) return doubleOverride == 1;
    return doubleSupported(activeDeviceIndex());
}

void setDoubleSupportOverride(int value) { doubleOverride = value; }

}  // namespace opencl
