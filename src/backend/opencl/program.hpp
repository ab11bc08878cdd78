// Building OpenCL programs from the sources stored in the library. Every
// program gets the double-precision prefix and the KParam declaration in
// front, and dim_t defined as the 64-bit OpenCL long.
#pragma once

#include "cl_api.hpp"

#include <string>
#include <vector>

namespace opencl {

// "\n" and three directive lines that enable cl_khr_fp64 when USE_DOUBLE is
// defined; 201 characters.
const std::string &programPrefix();
// " -D dim_t=long", put before every caller's options.
const std::string &dimTypeOption();

// What shapes a device binary besides the sources and options: the platform
// and its version, the device, its version, driver version and vendor.
std::vector<std::string> deviceIdentity(const cl::Device &device);

// Builds count sources (not necessarily NUL-terminated) for the active
// device. A failure leaves as the very cl::Error raised; with
// QL_OPENCL_SHOW_BUILD_INFO set (and not "0") the build logs are printed first.
void compileProgram(cl::Program &prog, const int count, const char **sources, const int *lengths,
                    std::string options);
void compileProgram(cl::Program &prog, const char *source, const int length, std::string options);

}  // namespace opencl
