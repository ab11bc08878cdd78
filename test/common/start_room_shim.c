/* Preloaded into a child process (LD_PRELOAD): takes the room of the
   process's address space as another thread of it could while the OpenCL
   library starts (a host library's workers mapping their buffers as the
   program loads). Where QL_TEST_ROOM_LEFT_MB is set, a mapping takes all but
   that many MB of what the soft address-space limit leaves: once the OpenCL
   loader has loaded its platform drivers (its first clGetPlatformIDs), or,
   where QL_TEST_TAKE_IN_DEVICE_START is set, as the driver's device start
   begins (the first clGetDeviceIDs), after every check the caller made.
   start_room_shim_take() takes it at once, and start_room_shim_give_back()
   unmaps it. */
#define _GNU_SOURCE
#include "address_space.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

static void *taken = NULL;
static size_t takenBytes = 0;
static int tookOnce = 0;

void start_room_shim_take(void) {
    const char *left = getenv("QL_TEST_ROOM_LEFT_MB");
    struct rlimit limit;
    if (tookOnce || left == NULL || getrlimit(RLIMIT_AS, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY)
        return;
    tookOnce = 1;
    const size_t keep = (size_t)atol(left) << 20, used = addressSpace();
    if (used + keep >= limit.rlim_cur) return;
    takenBytes = limit.rlim_cur - used - keep;
    taken = mmap(NULL, takenBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (taken == MAP_FAILED) taken = NULL;
}

void start_room_shim_give_back(void) {
    if (taken != NULL) munmap(taken, takenBytes);
    taken = NULL;
}

/* The OpenCL loader's entries, where its headers are installed (a build of
   the CUDA library alone needs none). */
#if __has_include(<CL/cl.h>)
#include <CL/cl.h>

CL_API_ENTRY cl_int CL_API_CALL clGetPlatformIDs(cl_uint entries, cl_platform_id *platforms,
                                                 cl_uint *count) {
    static cl_int (*real)(cl_uint, cl_platform_id *, cl_uint *);
    if (real == NULL)
        real =
            (cl_int(*)(cl_uint, cl_platform_id *, cl_uint *))dlsym(RTLD_NEXT, "clGetPlatformIDs");
    const cl_int status = real(entries, platforms, count);
    if (getenv("QL_TEST_TAKE_IN_DEVICE_START") == NULL) start_room_shim_take();
    return status;
}

CL_API_ENTRY cl_int CL_API_CALL clGetDeviceIDs(cl_platform_id platform, cl_device_type type,
                                               cl_uint entries, cl_device_id *devices,
                                               cl_uint *count) {
    static cl_int (*real)(cl_platform_id, cl_device_type, cl_uint, cl_device_id *, cl_uint *);
    if (real == NULL)
        real = (cl_int(*)(cl_platform_id, cl_device_type, cl_uint, cl_device_id *, cl_uint *))dlsym(
            RTLD_NEXT, "clGetDeviceIDs");
    if (getenv("QL_TEST_TAKE_IN_DEVICE_START") != NULL) start_room_shim_take();
    return real(platform, type, entries, devices, count);
}
#endif
