// The frame of every thrust call of the backend.
#pragma once

#include <core/err_common.hpp>
#include <launch_check.hpp>

#include <exception>
#include <new>

namespace cuda {
namespace kernel {

// Runs thrust work on the active stream: the host build's thrust runs at once,
// so queued work is finished first; afterwards the launch check (the stream's
// status in synchronous mode). A foreign exception becomes QlError 998, an
// allocation failure 101; the library's own errors pass unchanged.
template <typename Work>
void runThrust(Work &&work) {
    const cudaStream_t stream = deviceStream(activeDeviceIndex());
#if !defined(QL_CUDA_TOOLKIT_BUILD)
    const cudaError_t pending = cudaStreamSynchronize(stream);
    if (pending != cudaSuccess) throwCudaError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, pending);
#endif
    try {
        work(stream);
    } catch (const common::QlError &) {
        throw;
    } catch (const std::bad_alloc &) {
        QL_ERROR("Out of memory while sorting", QL_ERR_OUT_OF_MEMORY);
    } catch (const std::exception &err) {
        QL_ERROR(err.what(), QL_ERR_INTERNAL);
    }
    QL_CHECK_LAUNCH();
}

}  // namespace kernel
}  // namespace cuda
