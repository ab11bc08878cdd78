// What the hybrid factorizations share: their option codes, the panel
// widths, the scalar constants, the matrix transfers between the device and
// host memory on one in-order queue, and the check of their device BLAS and
// host LAPACKE calls. A device matrix is (buffer, element offset, leading
// dimension), column-major: element (i, j) at offset + i + j * ld.
#pragma once

#include <core/err_common.hpp>
#include <err_opencl.hpp>
#include <linalg/clblas.hpp>
#include <linalg/linalg_types.hpp>
#include <types.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <type_traits>

namespace opencl {

enum magma_trans_t : int { MagmaNoTrans = 111, MagmaTrans = 112, MagmaConjTrans = 113 };
enum magma_uplo_t : int { MagmaUpper = 121, MagmaLower = 122, MagmaFull = 123 };
enum magma_side_t : int { MagmaLeft = 141, MagmaRight = 142 };
enum magma_direct_t : int { MagmaForward = 391 };
enum magma_storev_t : int { MagmaColumnwise = 401, MagmaRowwise = 402 };

// The info codes of failed work-area allocations.
constexpr int kMagmaHostAllocFailed = -112;
constexpr int kMagmaDeviceAllocFailed = -113;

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

// The LU panel width for m rows.
template <typename T>
int magma_getrf_block_size(int m) {
    if constexpr (std::is_same_v<T, float>) return m <= 3200 ? 128 : (m < 9000 ? 256 : 320);
    if constexpr (std::is_same_v<T, double>) return m <= 2048 ? 64 : (m < 7200 ? 192 : 256);
    if constexpr (std::is_same_v<T, cdouble>) return m <= 3072 ? 32 : (m <= 9024 ? 64 : 128);
    return m <= 2048 ? 64 : 128;
}

// The QR panel width for m rows.
template <typename T>
int magma_geqrf_block_size(int m) {
    if constexpr (std::is_same_v<T, float>) return 128;
    if constexpr (std::is_same_v<T, double>) return m <= 2048 ? 64 : 128;
    return m <= 2048 ? 32 : (m <= 4032 ? 64 : 128);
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

// Finishes the queue when a routine leaves by an exception, before the host
// memory of its transfers is released: a transfer into or out of it may
// still be queued.
class FinishOnThrow {
    cl_command_queue queue_;
    const int exceptions_ = std::uncaught_exceptions();

  public:
    explicit FinishOnThrow(cl_command_queue queue) : queue_(queue) {}
    ~FinishOnThrow() {
        if (std::uncaught_exceptions() > exceptions_) clFinish(queue_);
    }
    FinishOnThrow(const FinishOnThrow &) = delete;
    FinishOnThrow &operator=(const FinishOnThrow &) = delete;
};

// A device work buffer of n elements (one when n is 0) on the active
// context, released when it goes out of scope.
template <typename T>
class MagmaBuffer {
    cl_mem mem_ = nullptr;

  public:
    MagmaBuffer() = default;
    ~MagmaBuffer() {
        if (mem_) clReleaseMemObject(mem_);
    }
    MagmaBuffer(const MagmaBuffer &) = delete;
    MagmaBuffer &operator=(const MagmaBuffer &) = delete;
    // 0, or -113 when the buffer cannot be made.
    int allocate(int n);
    cl_mem get() const { return mem_; }
};

// A host work area of n elements (one when n is 0), 32-byte aligned.
template <typename T>
class MagmaHostBuffer {
    T *data_ = nullptr;

  public:
    MagmaHostBuffer() = default;
    ~MagmaHostBuffer() { std::free(data_); }
    MagmaHostBuffer(const MagmaHostBuffer &) = delete;
    MagmaHostBuffer &operator=(const MagmaHostBuffer &) = delete;
    // 0, or -112 when the area cannot be allocated.
    int allocate(int n) {
        std::free(data_);
        const size_t bytes = size_t(std::max(n, 1)) * sizeof(T);
        data_ = static_cast<T *>(std::aligned_alloc(32, (bytes + 31) / 32 * 32));
        return data_ ? 0 : kMagmaHostAllocFailed;
    }
    T *get() const { return data_; }
};

cl_mem magmaCreateBuffer(size_t bytes);

// The size of a buffer in bytes; 0 for a null or invalid one.
size_t magmaBufferBytes(cl_mem mem);

// Whether the m x n block at element offset (leading dimension ld) of a
// buffer of elements of T lies inside it.
template <typename T>
bool magmaBlockFits(cl_mem mem, size_t offset, int m, int n, int ld) {
    if (m <= 0 || n <= 0) return true;
    const size_t last = offset + size_t(m - 1) + size_t(n - 1) * size_t(ld);
    return last < magmaBufferBytes(mem) / sizeof(T);
}

template <typename T>
int MagmaBuffer<T>::allocate(int n) {
    if (mem_) clReleaseMemObject(mem_);
    mem_ = magmaCreateBuffer(size_t(std::max(n, 1)) * sizeof(T));
    return mem_ ? 0 : kMagmaDeviceAllocFailed;
}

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

// The same transfers, never blocking: the host block belongs to the copy
// until the queue is finished or the event (when a slot is given) is waited
// for.
template <typename T>
void magma_getmatrix_async(int m, int n, cl_mem dA, size_t offset, int ldda, T *hA, int ldha,
                           cl_command_queue queue, cl_event *event = nullptr) {
    if (m <= 0 || n <= 0) return;
    size_t origin[3], region[3];
    const size_t host[3] = {0, 0, 0};
    magma_detail::rect<T>(origin, region, m, n, offset, ldda);
    const cl_int status =
        clEnqueueReadBufferRect(queue, dA, CL_FALSE, origin, host, region, size_t(ldda) * sizeof(T),
                                0, size_t(ldha) * sizeof(T), 0, hA, 0, nullptr, event);
    clFlush(queue);
    if (status != CL_SUCCESS) throw cl::Error(status, "clEnqueueReadBufferRect");
}
template <typename T>
void magma_setmatrix_async(int m, int n, const T *hA, int ldha, cl_mem dA, size_t offset, int ldda,
                           cl_command_queue queue, cl_event *event = nullptr) {
    if (m <= 0 || n <= 0) return;
    size_t origin[3], region[3];
    const size_t host[3] = {0, 0, 0};
    magma_detail::rect<T>(origin, region, m, n, offset, ldda);
    const cl_int status = clEnqueueWriteBufferRect(
        queue, dA, CL_FALSE, origin, host, region, size_t(ldda) * sizeof(T), 0,
        size_t(ldha) * sizeof(T), 0, hA, 0, nullptr, event);
    clFlush(queue);
    if (status != CL_SUCCESS) throw cl::Error(status, "clEnqueueWriteBufferRect");
}

// The m x n device block at (dA, dA_offset, ldda) into the block at
// (dB, dB_offset, lddb), ordered by the queue and not waited for.
template <typename T>
void magma_copymatrix(int m, int n, cl_mem dA, size_t dA_offset, int ldda, cl_mem dB,
                      size_t dB_offset, int lddb, cl_command_queue queue) {
    if (m <= 0 || n <= 0) return;
    size_t from[3], to[3], region[3];
    magma_detail::rect<T>(from, region, m, n, dA_offset, ldda);
    magma_detail::rect<T>(to, region, m, n, dB_offset, lddb);
    const cl_int status =
        clEnqueueCopyBufferRect(queue, dA, dB, from, to, region, size_t(ldda) * sizeof(T), 0,
                                size_t(lddb) * sizeof(T), 0, 0, nullptr, nullptr);
    if (status != CL_SUCCESS) throw cl::Error(status, "clEnqueueCopyBufferRect");
}

inline void magma_queue_sync(cl_command_queue queue) {
    const cl_int status = clFinish(queue);
    if (status != CL_SUCCESS) throw cl::Error(status, "clFinish");
}

// The device BLAS calls of the hybrid routines: column-major, on queue,
// no wait list, the completion event released at once; a failed call
// throws QlError 998 "clblas Error (%d): %s\n".
template <typename T>
void gpu_trsm(clblasSide side, clblasUplo uplo, clblasTranspose trans, clblasDiag diag, int m,
              int n, T alpha, cl_mem dA, size_t offA, int lda, cl_mem dB, size_t offB, int ldb,
              cl_command_queue queue) {
    if (m <= 0 || n <= 0) return;
    ClblasEvent e;
    QL_CLBLAS_CHECK(ClblasRoutines<T>::trsm(clblasColumnMajor, side, uplo, trans, diag, size_t(m),
                                            size_t(n), alpha, dA, offA, size_t(lda), dB, offB,
                                            size_t(ldb), 1, &queue, 0, nullptr, e.slot()));
}

template <typename T>
void gpu_gemm(clblasTranspose transA, clblasTranspose transB, int m, int n, int k, T alpha,
              cl_mem dA, size_t offA, int lda, cl_mem dB, size_t offB, int ldb, T beta, cl_mem dC,
              size_t offC, int ldc, cl_command_queue queue) {
    if (m <= 0 || n <= 0 || k <= 0) return;
    ClblasEvent e;
    QL_CLBLAS_CHECK(ClblasRoutines<T>::gemm(clblasColumnMajor, transA, transB, size_t(m), size_t(n),
                                            size_t(k), alpha, dA, offA, size_t(lda), dB, offB,
                                            size_t(ldb), beta, dC, offC, size_t(ldc), 1, &queue, 0,
                                            nullptr, e.slot()));
}

template <typename T>
void gpu_trmm(clblasSide side, clblasUplo uplo, clblasTranspose trans, clblasDiag diag, int m,
              int n, T alpha, cl_mem dA, size_t offA, int lda, cl_mem dB, size_t offB, int ldb,
              cl_command_queue queue) {
    if (m <= 0 || n <= 0) return;
    ClblasEvent e;
    QL_CLBLAS_CHECK(ClblasRoutines<T>::trmm(clblasColumnMajor, side, uplo, trans, diag, size_t(m),
                                            size_t(n), alpha, dA, offA, size_t(lda), dB, offB,
                                            size_t(ldb), 1, &queue, 0, nullptr, e.slot()));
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
