// What the hybrid factorizations share: their option codes, the panel
// widths, the scalar constants, the matrix transfers between the device and
// host memory on one in-order queue, and the check of their device BLAS and
// host LAPACKE calls. A device matrix is (buffer, element offset, leading
// dimension), column-major: element (i, j) at offset + i + j * ld.
#pragma once

#include <core/err_common.hpp>
#include <err_opencl.hpp>
#include <linalg/clblas.hpp>
#include <types.hpp>

#include <cstdio>

namespace opencl {

enum magma_uplo_t : int { MagmaUpper = 121, MagmaLower = 122 };

template <typename T>
constexpr bool magma_is_real() {
    return std::is_same_v<T, float> || std::is_same_v<T, double>;
}

// The block width of the Cholesky factorization of order n.
template <typename T>
int magma_potrf_block_size(int n) {
    if constexpr (std::is_same_v<T, float>) return n <= 1024 ? 128 : 320;
    if constexpr (std::is_same_v<T, double>) return n <= 4256 ? 128 : 256;
    if constexpr (std::is_same_v<T, cdouble>) return 64;
    return 128;
}

template <typename T>
T magma_scalar(double x) {
    if constexpr (magma_is_real<T>()) {
        return static_cast<T>(x);
    } else {
        T v;
        v.s[0] = static_cast<std::remove_reference_t<decltype(v.s[0])>>(x);
        v.s[1] = 0;
        return v;
    }
}
template <typename T>
T magma_one() {
    return magma_scalar<T>(1.0);
}
template <typename T>
T magma_neg_one() {
    return magma_scalar<T>(-1.0);
}

// The transpose that conjugates for the complex types.
template <typename T>
clblasTranspose magma_conj_trans() {
    return magma_is_real<T>() ? clblasTrans : clblasConjTrans;
}

// An event that a transfer or routine fills, released on every path.
class MagmaEvent {
    cl_event event_ = nullptr;

  public:
    MagmaEvent() = default;
    ~MagmaEvent() { reset(); }
    MagmaEvent(const MagmaEvent &) = delete;
    MagmaEvent &operator=(const MagmaEvent &) = delete;
    void reset() {
        if (event_) clReleaseEvent(event_);
        event_ = nullptr;
    }
    cl_event *slot() {
        reset();
        return &event_;
    }
    // Waits for the event, if there is one.
    void sync() {
        if (!event_) return;
        const cl_int status = clWaitForEvents(1, &event_);
        if (status != CL_SUCCESS) throw cl::Error(status, "clWaitForEvents");
        reset();
    }
};

namespace magma_detail {

template <typename T>
void rect(size_t origin[3], size_t region[3], int m, int n, size_t offset, int ld) {
    origin[0] = (offset % size_t(ld)) * sizeof(T);
    origin[1] = offset / size_t(ld);
    origin[2] = 0;
    region[0] = size_t(m) * sizeof(T);
    region[1] = size_t(n);
    region[2] = 1;
}

}  // namespace magma_detail

// The m x n device block at (dA, offset, ldda) into host memory hA with
// leading dimension ldha; blocking unless an event slot is given.
template <typename T>
void magma_getmatrix(int m, int n, cl_mem dA, size_t offset, int ldda, T *hA, int ldha,
                     cl_command_queue queue, cl_event *event = nullptr) {
    if (m <= 0 || n <= 0) return;
    size_t origin[3], region[3];
    const size_t host[3] = {0, 0, 0};
    magma_detail::rect<T>(origin, region, m, n, offset, ldda);
    const cl_int status = clEnqueueReadBufferRect(
        queue, dA, event ? CL_FALSE : CL_TRUE, origin, host, region, size_t(ldda) * sizeof(T), 0,
        size_t(ldha) * sizeof(T), 0, hA, 0, nullptr, event);
    if (status != CL_SUCCESS) throw cl::Error(status, "clEnqueueReadBufferRect");
    if (event) clFlush(queue);
}

// The m x n host block hA (leading dimension ldha) into the device block.
template <typename T>
void magma_setmatrix(int m, int n, const T *hA, int ldha, cl_mem dA, size_t offset, int ldda,
                     cl_command_queue queue, cl_event *event = nullptr) {
    if (m <= 0 || n <= 0) return;
    size_t origin[3], region[3];
    const size_t host[3] = {0, 0, 0};
    magma_detail::rect<T>(origin, region, m, n, offset, ldda);
    const cl_int status = clEnqueueWriteBufferRect(
        queue, dA, event ? CL_FALSE : CL_TRUE, origin, host, region, size_t(ldda) * sizeof(T), 0,
        size_t(ldha) * sizeof(T), 0, hA, 0, nullptr, event);
    if (status != CL_SUCCESS) throw cl::Error(status, "clEnqueueWriteBufferRect");
    if (event) clFlush(queue);
}

inline void magma_queue_sync(cl_command_queue queue) {
    const cl_int status = clFinish(queue);
    if (status != CL_SUCCESS) throw cl::Error(status, "clFinish");
}

// A negative result of a host factorization names an argument it refused.
inline int magma_lapacke_checked(int result) {
    if (result < 0) {
        char message[64];
        std::snprintf(message, sizeof(message), "LAPACKE Error (%d)", result);
        QL_ERROR(message, QL_ERR_INTERNAL);
    }
    return result;
}

}  // namespace opencl
