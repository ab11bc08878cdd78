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
#include <linalg/qr_by_applying.hpp>
#include <linalg/magma/gebrd.hpp>
#include <linalg/magma/geqrf.hpp>
#include <linalg/magma/geqrf3.hpp>
#include <linalg/magma/getrf.hpp>
#include <linalg/magma/getrs.hpp>
#include <linalg/magma/potrf.hpp>
#include <linalg/magma/swapdblk.hpp>

#include <err_opencl.hpp>

#include <platform.hpp>
#include <array/triangle.hpp>
#include <types.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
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
// Whether the n x n packed LU factor A has an exactly zero pivot: its
// diagonal, read as one row whose elements lie ld + 1 apart.
template <typename T>
bool hasZeroPivot(const Array<T> &A, int n) {
    std::vector<T> diagonal(static_cast<size_t>(n));
    magma_getmatrix<T>(1, n, memOf(A), offsetOf(A), libraryInt(dim_t(ld(A))) + 1, diagonal.data(),
                       1, activeQueue()());
    return std::any_of(diagonal.begin(), diagonal.end(), [](const T &v) {
        if constexpr (common::ComplexTraits<T>::isComplex)
            return v.s[0] == 0 && v.s[1] == 0;
        else
            return v == 0;
    });
}

template <typename T>
int getrs(const Array<T> &A, const Array<int> &pivot, Array<T> &B) {
    if (cpuOffloadEnabled()) return cpu::getrs<T>(A, pivot, B);
    initBlas();
    const int n = libraryInt(A.dims()[0]), nrhs = libraryInt(B.dims()[1]);
    if (n == 0 || nrhs == 0) return 0;
    // The device's triangular solves pass over an exactly zero pivot and give
    // finite values that look like a solution; the host solve divides by it,
    // so a singular system gives the non-finite values it should.
    bool singular = false;
    QL_CL_GUARD(singular = hasZeroPivot(A, n));
    if (singular) return cpu::getrs<T>(A, pivot, B);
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
template <typename T>
T mulByReal(T v, RealOf<T> f) {
    if constexpr (common::ComplexTraits<T>::isComplex) {
        v.s[0] *= f;
        v.s[1] *= f;
        return v;
    } else {
        return v * f;
    }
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
// The QR that keeps its block-reflector factors on the device, R taken
// from the factored matrix and those factors, and Q formed in place from
// them; with host offload on, the host QR and its Q applied to an identity.
template <typename T>
int geqrfWithQ(Array<T> &A, Array<T> &r, Array<T> &tau) {
    if (cpuOffloadEnabled()) return geqrfWithQByApplying<T>(A, r, tau);
    initBlas();
    const int m = libraryInt(A.dims()[0]), n = libraryInt(r.dims()[1]), k = std::min(m, n);
    if (k == 0) return 0;
    const int nb = magma_geqrf_block_size<T>(m);
    // The T factors, R's diagonal blocks and the work of the updates.
    const dim_t factorLength = dim_t(nb) * (2 * dim_t(k) + (dim_t(n) + 31) / 32 * 32);
    Array<T> factors = emptyArray<T>(ql::dim4(factorLength, 1, 1, 1));
    std::vector<T> hostTau(static_cast<size_t>(k));
    const size_t tAt = offsetOf(factors);
    const int lda = libraryInt(dim_t(ld(A)));
    int info = 0;
    QL_CL_GUARD({
        cl_command_queue queue = activeQueue()();
        A.eval();
        magma_geqrf3_gpu<T>(m, n, memOf(A), offsetOf(A), lda, hostTau.data(), memOf(factors), tAt,
                            queue, &info);
        checkHybridInfo(info, "the QR factorization");
        // The blocked panels' diagonal blocks hold their reflectors' unit
        // triangle; R's part of them is in the factor buffer.
        triangle<T, true, false>(r, leadingBlock(A, dim_t(m), dim_t(n)));
        magma_swapdblk<T>(k - 1, nb, memOf(r), offsetOf(r), libraryInt(dim_t(ld(r))), 1,
                          memOf(factors), tAt + size_t(k) * size_t(nb), nb, 0, queue);
        magma_ungqr_gpu<T>(m, m, k, memOf(A), offsetOf(A), lda, hostTau.data(), memOf(factors), tAt,
                           nb, queue, &info);
        checkHybridInfo(info, "the generation of Q");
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
// The largest modulus of the m x n host matrix a.
template <typename T>
double largestModulus(const std::vector<T> &a) {
    double largest = 0;
    for (const T &v : a) {
        double modulus;
        if constexpr (common::ComplexTraits<T>::isComplex)
            modulus = std::hypot(double(v.s[0]), double(v.s[1]));
        else
            modulus = std::fabs(double(v));
        largest = std::max(largest, modulus);
    }
    return largest;
}

// The decomposition on the device path: the hybrid bidiagonal reduction,
// then the factors formed and the bidiagonal decomposition computed on the
// host (the host decomposition with host offload on). A matrix whose
// largest modulus is so small or large that the reduction would underflow
// or overflow is scaled first, and its singular values scaled back. A
// positive result counts superdiagonals that did not converge.
template <typename T>
int gesvd(Array<T> &A, Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt) {
    using R = RealOf<T>;
    if (cpuOffloadEnabled()) return cpu::gesdd<T>(A, s, u, vt);
    initBlas();
    const int m = libraryInt(A.dims()[0]), n = libraryInt(A.dims()[1]);
    if (m == 0 || n == 0) return 0;
    if (m < n)
        QL_ERROR("The decomposition needs at least as many rows as columns", QL_ERR_INTERNAL);
    const int nb = magma_gebrd_block_size<T>(), lwork = nb * (m + n);
    cl_command_queue queue = activeQueue()();
    const size_t mm = static_cast<size_t>(m), nn = static_cast<size_t>(n);
    // Each host matrix has one column of slack after its last: the host
    // library's matrix-vector kernel reads one stride past the last element
    // of a vector stored along a row (a reflector of the bidiagonal
    // reduction, with a stride of the leading dimension): one column past the
    // matrix, which faults when the allocation ends at a page boundary.
    std::vector<T> a(mm * nn + mm), tauq(nn), taup(nn), work(static_cast<size_t>(lwork)),
        uh(mm * mm + mm), vth(nn * nn + nn);
    std::vector<R> d(nn), e(nn);
    int result = 0;
    QL_CL_GUARD({
        magma_getmatrix<T>(m, n, memOf(A), offsetOf(A), libraryInt(dim_t(ld(A))), a.data(), m,
                           queue);
        const double eps = double(std::numeric_limits<R>::epsilon());
        const double smlnum = std::sqrt(double(std::numeric_limits<R>::min())) / eps;
        const double bignum = 1.0 / smlnum;
        const double anrm = largestModulus(a);
        double factor = 1.0;
        if (anrm > 0 && anrm < smlnum)
            factor = smlnum / anrm;
        else if (anrm > bignum)
            factor = bignum / anrm;
        const bool scaled = factor != 1.0;
        if (scaled)
            for (T &v : a) v = mulByReal(v, R(factor));
        int info = 0;
        magma_gebrd_hybrid<T>(m, n, a.data(), m, memOf(A), offsetOf(A), libraryInt(dim_t(ld(A))),
                              d.data(), e.data(), tauq.data(), taup.data(), work.data(), lwork,
                              queue, &info, scaled);
        checkHybridInfo(info, "the bidiagonal reduction");
        magma_lapacke_checked(cpu::lacpyHost<T>('L', m, n, a.data(), m, uh.data(), m));
        magma_lapacke_checked(cpu::orgbrHost<T>('Q', m, m, n, uh.data(), m, tauq.data()));
        magma_lapacke_checked(cpu::lacpyHost<T>('U', n, n, a.data(), m, vth.data(), n));
        magma_lapacke_checked(cpu::orgbrHost<T>('P', n, n, n, vth.data(), n, taup.data()));
        result = magma_lapacke_checked(
            cpu::bdsqrHost<T>(n, n, m, d.data(), e.data(), vth.data(), n, uh.data(), m));
        if (scaled)
            for (R &v : d) v = R(double(v) / factor);
        magma_setmatrix<T>(m, m, uh.data(), m, memOf(u), offsetOf(u), libraryInt(dim_t(ld(u))),
                           queue);
        magma_setmatrix<T>(n, n, vth.data(), n, memOf(vt), offsetOf(vt), libraryInt(dim_t(ld(vt))),
                           queue);
        magma_setmatrix<R>(n, 1, d.data(), n, memOf(s), offsetOf(s), std::max(n, 1), queue);
    });
    return result;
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
