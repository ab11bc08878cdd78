// What the BLAS and solver stand-ins share: the handle's device and stream,
// operand ranges in bytes, and the run of a routine's work in stream order.
#pragma once

#include <cuda_runtime.h>

#include "cudahost/launch.hpp"

#include <complex>
#include <cstddef>

namespace cudahost {
namespace library {

// A handle of either library: made on the device current at its creation,
// bound to that device's default stream until a stream is set.
struct HandleState {
    int device = 0;
    cudaStream_t stream = nullptr;
};

// Makes a handle for the current device; false when there is none.
bool initHandle(HandleState &state);

// Whether a routine of the host library (OpenBLAS) can run now without
// waiting for ever for a buffer under an address-space limit
// (core/host_blas_room.hpp); a routine refused is refused for want of
// memory.
bool hostLibraryHasRoom();

// The work of a routine of the host library, counted while it runs so that
// the buffers of its calls are known to exist once it has run.
cudahost::LibraryWork countedLibraryWork(cudahost::LibraryWork work);

// The bytes of a column-major rows x cols matrix with leading dimension ld
// (no elements: no bytes).
template <typename T>
size_t matrixBytes(long long rows, long long cols, long long ld) {
    if (rows <= 0 || cols <= 0) return 0;
    return size_t(ld * (cols - 1) + rows) * sizeof(T);
}

// The bytes of a vector of n elements, inc apart.
template <typename T>
size_t vectorBytes(long long n, long long inc) {
    if (n <= 0) return 0;
    return size_t((n - 1) * (inc < 0 ? -inc : inc) + 1) * sizeof(T);
}

// The C++ complex type of the LAPACKE and CBLAS calls for a library element
// type (float2 and double2 share its layout).
template <typename T>
struct HostType {
    using type = T;
};
template <>
struct HostType<float2> {
    using type = std::complex<float>;
};
template <>
struct HostType<double2> {
    using type = std::complex<double>;
};
template <typename T>
typename HostType<T>::type *host(T *p) {
    return reinterpret_cast<typename HostType<T>::type *>(p);
}
template <typename T>
const typename HostType<T>::type *host(const T *p) {
    return reinterpret_cast<const typename HostType<T>::type *>(p);
}

}  // namespace library
}  // namespace cudahost
