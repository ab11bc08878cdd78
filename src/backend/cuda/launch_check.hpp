// The check after every launch of a precompiled kernel.
#pragma once

#include <device_manager.hpp>
#include <err_cuda.hpp>
#include <launch.hpp>
#include <platform.hpp>

// The check after every launch of a precompiled kernel: the launch's own
// status (peeked, so the runtime keeps it; a refused configuration shows only
// here) and, in synchronous mode, the status of the whole stream, become a
// QlError of the launcher by the CUDA status rule (101, 102 or 998).
#define QL_CHECK_LAUNCH()                                                                     \
    do {                                                                                      \
        cudaError_t ql_launch_status_ = cudaPeekAtLastError();                                \
        if (ql_launch_status_ == cudaSuccess && cuda::synchronousCalls())                     \
            ql_launch_status_ =                                                               \
                cudaStreamSynchronize(cuda::deviceStream(cuda::activeDeviceIndex()));         \
        if (ql_launch_status_ != cudaSuccess)                                                 \
            cuda::throwCudaError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, ql_launch_status_); \
    } while (0)
