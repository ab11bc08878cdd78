// The library seams of the linear algebra in the OpenCL library. The BLAS
// seams run on the device through the clBLAS-style adapter over CLBlast
// (clblas.hpp), on the active queue, or on the host over the mapped
// buffers when host offload is on (cpuOffloadEnabled). The factorizations
// are the hybrid ones (magma/): panels on the host, updates on the device;
// the rest run on the host over LAPACKE, on the mapped buffers of their
// arrays (host_lapack.hpp). With host offload on, all of them run on the host. The split of a
// packed LU factor is two triangles.
#include <linalg/linalg.hpp>

#include <linalg/clblas.hpp>
#include <linalg/host_lapack.hpp>
#include <linalg/layout.hpp>
#include <magma/geqrf.hpp>
#include <magma/getrf.hpp>
#include <magma/getrs.hpp>
#include <magma/potrf.hpp>

#include <err_opencl.hpp>

#include <platform.hpp>
#include <triangle.hpp>
#include <types.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace opencl {
namespace {

size_t extent(dim_t value) { return static_cast<size_t>(libraryInt(value)); }

template <typename T>
size_t ld(const Array<T> &a) {
    return extent(std::max<dim_t>(a.strides()[1], std::max<dim_t>(a.dims()[0], 1)));
}

template <typename T>
cl_mem memOf(const Array<T> &a) {
    return (*a.get())();
}

template <typename T>
size_t offsetOf(const Array<T> &a) {
    return static_cast<size_t>(a.getOffset());
}

}  // namespace

namespace blas {

template <typename T>
void gemm(ql_mat_prop optA, ql_mat_prop optB, const Array<T> &A, const Array<T> &B, Array<T> &C) {
    if (cpuOffloadEnabled()) return cpu::gemm<T>(optA, optB, A, B, C);
    initBlas();
    const clblasTranspose opA = toClblasTranspose(optA), opB = toClblasTranspose(optB);
    const size_t m = extent(C.dims()[0]), n = extent(C.dims()[1]);
    const size_t k = extent(opA == clblasNoTrans ? A.dims()[1] : A.dims()[0]);
    if (m == 0 || n == 0 || k == 0) return;
    const cl_mem a = memOf(A), b = memOf(B), c = memOf(C);
    cl_command_queue queue = activeQueue()();
    ClblasEvent event;
    QL_CLBLAS_CHECK(ClblasRoutines<T>::gemm(clblasColumnMajor, opA, opB, m, n, k, fromReal<T>(1.0),
                                            a, offsetOf(A), ld(A), b, offsetOf(B), ld(B),
                                            fromReal<T>(0.0), c, offsetOf(C), ld(C), 1, &queue, 0,
                                            nullptr, event.slot()));
}

template <typename T>
void gemv(ql_mat_prop optA, const Array<T> &A, const Array<T> &x, dim_t incx, Array<T> &y) {
    if (cpuOffloadEnabled()) return cpu::gemv<T>(optA, A, x, incx, y);
    initBlas();
    const clblasTranspose opA = toClblasTranspose(optA);
    const size_t m = extent(A.dims()[0]), n = extent(A.dims()[1]);
    if (m == 0 || n == 0) return;
    const cl_mem a = memOf(A), px = memOf(x), py = memOf(y);
    cl_command_queue queue = activeQueue()();
    ClblasEvent event;
    QL_CLBLAS_CHECK(ClblasRoutines<T>::gemv(clblasColumnMajor, opA, m, n, fromReal<T>(1.0), a,
                                            offsetOf(A), ld(A), px, offsetOf(x), libraryInt(incx),
                                            fromReal<T>(0.0), py, offsetOf(y), 1, 1, &queue, 0,
                                            nullptr, event.slot()));
}

template <typename T>
void trsm(const Array<T> &A, Array<T> &B, ql_mat_prop trans, bool upper, bool left,
          bool unitDiagonal) {
    if (cpuOffloadEnabled()) return cpu::trsm<T>(A, B, trans, upper, left, unitDiagonal);
    initBlas();
    const clblasTranspose op = toClblasTranspose(trans);
    const size_t m = extent(B.dims()[0]), n = extent(B.dims()[1]);
    if (m == 0 || n == 0) return;
    const cl_mem a = memOf(A), b = memOf(B);
    cl_command_queue queue = activeQueue()();
    ClblasEvent event;
    QL_CLBLAS_CHECK(ClblasRoutines<T>::trsm(
        clblasColumnMajor, left ? clblasLeft : clblasRight, upper ? clblasUpper : clblasLower, op,
        unitDiagonal ? clblasUnit : clblasNonUnit, m, n, fromReal<T>(1.0), a, offsetOf(A), ld(A), b,
        offsetOf(B), ld(B), 1, &queue, 0, nullptr, event.slot()));
}

}  // namespace blas

namespace lapack {

bool available() { return true; }

// The hybrid factorizations report their failed work-area allocations as
// -112 (host) and -113 (device), other negative results as refused
// arguments.
void checkHybridInfo(int info, const char *what) {
    if (info == kMagmaHostAllocFailed || info == kMagmaDeviceAllocFailed)
        QL_ERROR(std::string("Out of memory for ") + what, QL_ERR_OUT_OF_MEMORY);
    if (info < 0) QL_ERROR(std::string("An argument was refused by ") + what, QL_ERR_INTERNAL);
}

// The n pivots between the host and their array.
void writePivots(Array<int> &pivot, const std::vector<int> &host) {
    if (host.empty()) return;
    activeQueue().enqueueWriteBuffer(*pivot.get(), CL_TRUE, offsetOf(pivot) * sizeof(int),
                                     host.size() * sizeof(int), host.data());
}
std::vector<int> readPivots(const Array<int> &pivot, int n) {
    std::vector<int> host(size_t(std::max(n, 0)));
    if (n > 0)
        activeQueue().enqueueReadBuffer(*pivot.get(), CL_TRUE, offsetOf(pivot) * sizeof(int),
                                        host.size() * sizeof(int), host.data());
    return host;
}

// The hybrid LU on the device, or the host one with host offload on. A
// positive info (the first exactly zero pivot) is a result.
template <typename T>
int getrf(Array<T> &A, Array<int> &pivot) {
    if (cpuOffloadEnabled()) return cpu::getrf<T>(A, pivot);
    initBlas();
    const int m = libraryInt(A.dims()[0]), n = libraryInt(A.dims()[1]);
    if (m == 0 || n == 0) return 0;
    std::vector<int> ipiv(size_t(std::min(m, n)));
    int info = 0;
    QL_CL_GUARD(magma_getrf_gpu<T>(m, n, memOf(A), offsetOf(A), libraryInt(dim_t(ld(A))),
                                   ipiv.data(), activeQueue()(), &info));
    checkHybridInfo(info, "the LU factorization");
    QL_CL_GUARD(writePivots(pivot, ipiv));
    return info;
}
template <typename T>
int getrs(const Array<T> &A, const Array<int> &pivot, Array<T> &B) {
    if (cpuOffloadEnabled()) return cpu::getrs<T>(A, pivot, B);
    initBlas();
    const int n = libraryInt(A.dims()[0]), nrhs = libraryInt(B.dims()[1]);
    if (n == 0 || nrhs == 0) return 0;
    int info = 0;
    QL_CL_GUARD({
        const std::vector<int> ipiv = readPivots(pivot, n);
        magma_getrs_gpu<T>(MagmaNoTrans, n, nrhs, memOf(A), offsetOf(A), libraryInt(dim_t(ld(A))),
                           ipiv.data(), memOf(B), offsetOf(B), libraryInt(dim_t(ld(B))),
                           activeQueue()(), &info);
    });
    checkHybridInfo(info, "the LU solve");
    return info;
}
// The hybrid factorization on the device, or the host one with host
// offload on.
template <typename T>
int potrf(Array<T> &A, bool upper) {
    if (cpuOffloadEnabled()) return cpu::potrf<T>(A, upper);
    initBlas();
    const int n = libraryInt(A.dims()[0]);
    if (n == 0) return 0;
    int info = 0;
    QL_CL_GUARD(magma_potrf_gpu<T>(upper ? MagmaUpper : MagmaLower, n, memOf(A), offsetOf(A),
                                   libraryInt(dim_t(ld(A))), activeQueue()(), &info));
    checkHybridInfo(info, "the Cholesky factorization");
    return info;
}
// A second in-order queue on the active device, released on every path.
class SecondQueue {
    cl_command_queue queue_ = nullptr;

  public:
    SecondQueue() {
        cl_int status = CL_SUCCESS;
        queue_ = clCreateCommandQueue(activeContext()(), deviceAt(-1)(), 0, &status);
        if (status != CL_SUCCESS) throw cl::Error(status, "clCreateCommandQueue");
    }
    ~SecondQueue() { clReleaseCommandQueue(queue_); }
    SecondQueue(const SecondQueue &) = delete;
    SecondQueue &operator=(const SecondQueue &) = delete;
    cl_command_queue get() const { return queue_; }
};

// The hybrid QR on the device (its updates on a second queue), or the host
// one with host offload on.
template <typename T>
int geqrf(Array<T> &A, Array<T> &tau) {
    if (cpuOffloadEnabled()) return cpu::geqrf<T>(A, tau);
    initBlas();
    const int m = libraryInt(A.dims()[0]), n = libraryInt(A.dims()[1]), k = std::min(m, n);
    if (k == 0) return 0;
    std::vector<T> hostTau(static_cast<size_t>(k));
    int info = 0;
    QL_CL_GUARD({
        SecondQueue second;
        cl_command_queue queues[2] = {activeQueue()(), second.get()};
        magma_geqrf2_gpu<T>(m, n, memOf(A), offsetOf(A), libraryInt(dim_t(ld(A))), hostTau.data(),
                            queues, &info);
        checkHybridInfo(info, "the QR factorization");
        activeQueue().enqueueWriteBuffer(*tau.get(), CL_TRUE, offsetOf(tau) * sizeof(T),
                                         hostTau.size() * sizeof(T), hostTau.data());
    });
    return info;
}
template <typename T>
int unmqr(ql_mat_prop trans, const Array<T> &A, const Array<T> &tau, int k, Array<T> &C) {
    if (cpuOffloadEnabled()) return cpu::unmqr<T>(trans, A, tau, k, C);
    initBlas();
    const int m = libraryInt(C.dims()[0]), n = libraryInt(C.dims()[1]);
    if (m == 0 || n == 0 || k == 0) return 0;
    int info = 0;
    QL_CL_GUARD({
        std::vector<T> hostTau(static_cast<size_t>(k));
        activeQueue().enqueueReadBuffer(*tau.get(), CL_TRUE, offsetOf(tau) * sizeof(T),
                                        hostTau.size() * sizeof(T), hostTau.data());
        magma_unmqr2_gpu<T>(trans == QL_MAT_NONE ? MagmaNoTrans : MagmaConjTrans, m, n, k, memOf(A),
                            offsetOf(A), libraryInt(dim_t(ld(A))), hostTau.data(), memOf(C),
                            offsetOf(C), libraryInt(dim_t(ld(C))), activeQueue()(), &info);
    });
    checkHybridInfo(info, "the application of Q");
    return info;
}
template <typename T>
int gesvd(Array<T> &A, Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt) {
    return cpu::gesdd<T>(A, s, u, vt);
}

}  // namespace lapack

template <typename T>
void luSplit(Array<T> &lower, Array<T> &upper, const Array<T> &packed) {
    const dim_t M = packed.dims()[0], N = packed.dims()[1], K = std::min(M, N);
    const Array<T> left(packed, ql::dim4(M, K, 1, 1), packed.getOffset(), packed.strides());
    const Array<T> top(packed, ql::dim4(K, N, 1, 1), packed.getOffset(), packed.strides());
    triangle<T, false, true>(lower, left);
    triangle<T, true, false>(upper, top);
}

#define QL_INSTANTIATE_SEAMS_(CODE, ...)                                              \
    QL_LIBRARY_SEAM_INSTANCES(CODE)                                                   \
    template void luSplit<TypeOf<CODE>>(Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &, \
                                        const Array<TypeOf<CODE>> &);
QL_LAPACK_TYPES(QL_INSTANTIATE_SEAMS_)
#undef QL_INSTANTIATE_SEAMS_

}  // namespace opencl
