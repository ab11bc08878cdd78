/* An OpenCL interop program, built with the flags pkg-config gives for
   qlopencl alone: it includes OpenCL first with a version of its own, which
   the library's header leaves as it is, and calls OpenCL on the device the
   library hands out. */
#define CL_TARGET_OPENCL_VERSION 300
#include <CL/cl.h>

#include <quelor.h>
#include <ql/opencl.h>

#include <stdio.h>

#if CL_TARGET_OPENCL_VERSION != 300
#error "ql/opencl.h changed the program's CL_TARGET_OPENCL_VERSION"
#endif

int main(void) {
    cl_device_id device = NULL;
    ql_err err = qlcl_get_device_id(&device);
    if (err != QL_SUCCESS) {
        printf("qlcl_get_device_id failed with %d\n", (int)err);
        return 1;
    }
    char name[256] = "";
    const cl_int status = clGetDeviceInfo(device, CL_DEVICE_NAME, sizeof name, name, NULL);
    printf("clGetDeviceInfo: %d, device %s\n", (int)status, name);
    return status == CL_SUCCESS && name[0] ? 0 : 1;
}
