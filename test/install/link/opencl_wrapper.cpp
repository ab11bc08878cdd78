// An OpenCL interop program of the C++ wrapper: it chooses its OpenCL version
// through the wrapper's own setting, includes the library's header and then
// the wrapper, which must compile at the version the program chose.
#define CL_HPP_TARGET_OPENCL_VERSION 200
#include <ql/opencl.h>
#include <quelor.h>

#include <CL/opencl.hpp>

#include <cstdio>
#include <string>

static_assert(CL_TARGET_OPENCL_VERSION == 200, "the OpenCL headers target the program's version");

int main() {
    cl_device_id id = nullptr;
    if (qlcl_get_device_id(&id) != QL_SUCCESS) return 1;
    const cl::Device device(id, true);
    const std::string name = device.getInfo<CL_DEVICE_NAME>();
    std::printf("device %s\n", name.c_str());
    return name.empty() ? 1 : 0;
}
