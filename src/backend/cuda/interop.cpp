// The CUDA interop exports of the library.
#include <ql/cuda.h>

#include "device_manager.hpp"
#include <core/err_common.hpp>

// Each export runs its body inside common::frame and passes argument checks by position, using
// device indices and native ids as two separate numberings.
ql_err qlcu_get_stream(cudaStream_t *stream, int id) {
    return common::frame([&] {
        QL_ARG_ASSERT(0, stream != nullptr);
        QL_ARG_ASSERT(1, id >= 0 && id < cuda::getDeviceCount());
        *stream = cuda::deviceStream(id);
    });
}

ql_err qlcu_get_native_id(int *nativeid, int id) {
    return common::frame([&] {
        QL_ARG_ASSERT(0, nativeid != nullptr);
        *nativeid = cuda::nativeDeviceId(id);
    });
}

ql_err qlcu_set_native_id(int nativeid) {
    return common::frame([&] {
        const int index = cuda::deviceIndexOfNative(nativeid);
        // The range check applies to the translated index, so it must come before setDevice
        // receives it.
        QL_ARG_ASSERT(0, index < cuda::getDeviceCount());
        cuda::setDevice(index);
    });
}
