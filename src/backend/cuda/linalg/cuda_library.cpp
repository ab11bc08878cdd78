// The library seams of the linear algebra (linalg/library.hpp) over cuBLAS
// and the dense cuSOLVER interface: the same code in the toolkit build and
// in the host build, which links the stand-ins of platform/cuda-host. Every
// routine runs on the handle of the active device, which is bound to the
// device's stream; the solver's status word is read back once the routine
// has run.
#include <linalg/library.hpp>

#include <linalg/layout.hpp>
#include <linalg/library_handles.hpp>
#include <linalg/qr_by_applying.hpp>

#include <device_manager.hpp>
#include <err_cuda.hpp>
#include <memory.hpp>
#include <types.hpp>

#include <algorithm>

namespace cuda {
namespace {

// The plain forms paste their arguments unexpanded; the X forms let an argument that is itself a
// macro expand before it is pasted. Without that step, the letter S would give
// cusolverDnSQL_APPLY_Q_S instead of cusolverDnSormqr.
#define QL_CAT2_(A, B) A##B
#define QL_XCAT2_(A, B) QL_CAT2_(A, B)
#define QL_CAT3_(A, B, C) A##B##C
#define QL_XCAT3_(A, B, C) QL_CAT3_(A, B, C)
// The routine that applies Q of a QR factorization, per letter.
#define QL_APPLY_Q_S ormqr
#define QL_APPLY_Q_D ormqr
// Complex reflectors form a unitary Q, for which LAPACK's naming has unmqr in place of the
// orthogonal ormqr, so this name cannot be pasted from the letter alone.
#define QL_APPLY_Q_C unmqr
#define QL_APPLY_Q_Z unmqr

// The cuBLAS and cuSOLVER routines of one element type.
template <typename T>
struct Routines;

// Each specialization holds pointers to the typed C functions under common names, so the templates
// below are written once for all element types. For the letter D, gemm is cublasDgemm and
// applyQSize is cusolverDnDormqr_bufferSize.
#define QL_CUDA_ROUTINES_(CODE, L)                                                   \
    template <>                                                                      \
    struct Routines<TypeOf<CODE>> {                                                  \
        static constexpr auto gemm = QL_CAT3_(cublas, L, gemm);                      \
        static constexpr auto gemv = QL_CAT3_(cublas, L, gemv);                      \
        static constexpr auto trsm = QL_CAT3_(cublas, L, trsm);                      \
        static constexpr auto getrfSize = QL_CAT3_(cusolverDn, L, getrf_bufferSize); \
        static constexpr auto getrf = QL_CAT3_(cusolverDn, L, getrf);                \
        static constexpr auto getrs = QL_CAT3_(cusolverDn, L, getrs);                \
        static constexpr auto potrfSize = QL_CAT3_(cusolverDn, L, potrf_bufferSize); \
        static constexpr auto potrf = QL_CAT3_(cusolverDn, L, potrf);                \
        static constexpr auto geqrfSize = QL_CAT3_(cusolverDn, L, geqrf_bufferSize); \
        static constexpr auto geqrf = QL_CAT3_(cusolverDn, L, geqrf);                \
        static constexpr auto applyQSize =                                           \
            QL_XCAT3_(cusolverDn, L, QL_XCAT2_(QL_APPLY_Q_##L, _bufferSize));        \
        static constexpr auto applyQ = QL_XCAT3_(cusolverDn, L, QL_APPLY_Q_##L);     \
        static constexpr auto gesvdSize = QL_CAT3_(cusolverDn, L, gesvd_bufferSize); \
        static constexpr auto gesvd = QL_CAT3_(cusolverDn, L, gesvd);                \
    };
QL_LAPACK_TYPES(QL_CUDA_ROUTINES_)
#undef QL_CUDA_ROUTINES_

cublasOperation_t toCblasTranspose(ql_mat_prop opt) {
    // Only the three plain values are accepted; any other property, a combination of flags
    // included, raises the error instead of being ignored.
    switch (opt) {
        case QL_MAT_NONE:
            return CUBLAS_OP_N;
        case QL_MAT_TRANS:
            return CUBLAS_OP_T;
        case QL_MAT_CTRANS:
            return CUBLAS_OP_C;
        default:
            QL_ERROR("INVALID ql_mat_prop", QL_ERR_INVALID_ARGUMENT);
    }
}

// The operation that applies Q^H: the conjugate transpose of the complex
// types, the transpose of the real ones.
template <typename T>
cublasOperation_t adjointOp() {
    // Follows the LAPACK convention, where ormqr takes N or T and unmqr takes N or C.
    return is_complex<T>::value ? CUBLAS_OP_C : CUBLAS_OP_T;
}

template <typename T>
T one() {
    return scalar<T>(1.0);
}

// Matrices are column-major: dimension 0 counts rows and dimension 1 columns. Dimensions 2 and 3
// are not looked at, so these routines work on a single matrix.
int rows(const ql::dim4 &d) { return libraryInt(d[0]); }
int cols(const ql::dim4 &d) { return libraryInt(d[1]); }
template <typename T>
int ld(const Array<T> &a) {
    // The step between columns, raised to at least max(rows, 1), the smallest leading dimension
    // BLAS accepts. A 3-row view into a 10-row matrix has strides()[1] = 10 and gives 10; an array
    // without rows still gives 1.
    return libraryInt(std::max<dim_t>(a.strides()[1], std::max<dim_t>(a.dims()[0], 1)));
}

// Device scratch from the memory manager, given back on every exit.
template <typename T>
class Scratch {
    T *ptr_;

  public:
    explicit Scratch(dim_t elements) : ptr_(allocDeviceMemory<T>(elements)) {}
    ~Scratch() { freeDeviceMemory(ptr_); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    T *get() const { return ptr_; }
};

// The status word of a solver routine once it has run: a negative one names
// an argument the routine refused.
int readInfo(const Scratch<int> &info) {
    // The copy is asynchronous and its target is a local variable, so the value may be read only
    // after the synchronization. That wait also means the solver's work is finished when its
    // caller returns and releases its scratch.
    int value = 0;
    cudaStream_t stream = deviceStream(activeDeviceIndex());
    QL_CUDA_CHECK(cudaMemcpyAsync(&value, info.get(), sizeof(int), cudaMemcpyDeviceToHost, stream));
    QL_CUDA_CHECK(cudaStreamSynchronize(stream));
    // Positive values are numerical outcomes, not errors, and go back to the caller: 3 from getrf
    // means that the third pivot is exactly zero.
    if (value < 0) QL_ERROR("The solver refused an argument", QL_ERR_INTERNAL);
    return value;
}

}  // namespace

namespace blas {

template <typename T>
void gemm(ql_mat_prop optA, ql_mat_prop optB, const Array<T> &A, const Array<T> &B, Array<T> &C) {
    const cublasOperation_t opA = toCblasTranspose(optA), opB = toCblasTranspose(optB);
    const int m = rows(C.dims()), n = cols(C.dims());
    // The inner dimension is the column count of op(A). For a 4 x 3 A it is 3 untransposed and 4
    // when transposed.
    const int k = libraryInt(opA == CUBLAS_OP_N ? A.dims()[1] : A.dims()[0]);
    // With beta zero, BLAS does not read the old contents of C, so C may arrive uninitialised.
    // Both factors are host variables, which suits the host pointer mode a cuBLAS handle starts
    // in.
    const T alpha = one<T>(), beta = scalar<T>(0.0);
    T *c = C.get();
    const T *b = B.get();
    const T *a = A.get();
    QL_CUBLAS_CHECK(Routines<T>::gemm(getCublasHandle(), opA, opB, m, n, k, &alpha, a, ld(A), b,
                                      ld(B), &beta, c, ld(C)));
}

template <typename T>
void gemv(ql_mat_prop optA, const Array<T> &A, const Array<T> &x, dim_t incx, Array<T> &y) {
    const cublasOperation_t opA = toCblasTranspose(optA);
    const T alpha = one<T>(), beta = scalar<T>(0.0);
    T *py = y.get();
    const T *px = x.get();
    const T *pa = A.get();
    // The sizes are those of A as stored, before opA; x therefore has cols(A) elements
    // untransposed and rows(A) otherwise. x is read at steps of incx elements, while y is written
    // densely.
    QL_CUBLAS_CHECK(Routines<T>::gemv(getCublasHandle(), opA, rows(A.dims()), cols(A.dims()),
                                      &alpha, pa, ld(A), px, libraryInt(incx), &beta, py, 1));
}

template <typename T>
void trsm(const Array<T> &A, Array<T> &B, ql_mat_prop trans, bool upper, bool left,
          bool unitDiagonal) {
    const T alpha = one<T>();
    T *pb = B.get();
    const T *pa = A.get();
    const cublasOperation_t op = toCblasTranspose(trans);
    // Solves op(A) * X = B, or X * op(A) = B when left is false, and X overwrites B. Only the
    // named triangle of A is read, and with unitDiagonal its diagonal is taken as ones without
    // being read.
    QL_CUBLAS_CHECK(
        Routines<T>::trsm(getCublasHandle(), left ? CUBLAS_SIDE_LEFT : CUBLAS_SIDE_RIGHT,
                          upper ? CUBLAS_FILL_MODE_UPPER : CUBLAS_FILL_MODE_LOWER, op,
                          unitDiagonal ? CUBLAS_DIAG_UNIT : CUBLAS_DIAG_NON_UNIT, rows(B.dims()),
                          cols(B.dims()), &alpha, pa, ld(A), pb, ld(B)));
}

}  // namespace blas

namespace lapack {

bool available() { return true; }

// LU with partial pivoting in place: U lands on and above the diagonal, L below it with its unit
// diagonal implied. pivot needs min(m, n) elements and holds 1-based row numbers.
template <typename T>
int getrf(Array<T> &A, Array<int> &pivot) {
    const int m = rows(A.dims()), n = cols(A.dims());
    T *a = A.get();
    int lwork = 0;
    QL_CUSOLVER_CHECK(Routines<T>::getrfSize(getCusolverDnHandle(), m, n, a, ld(A), &lwork));
    Scratch<T> work(lwork);
    Scratch<int> info(1);
    // Unlike potrf and geqrf, this routine takes no work length; the buffer must simply have the
    // size queried above.
    QL_CUSOLVER_CHECK(Routines<T>::getrf(getCusolverDnHandle(), m, n, a, ld(A), work.get(),
                                         pivot.get(), info.get()));
    return readInfo(info);
}

// Takes A and pivot as getrf left them and overwrites B with the solution. It does not report a
// zero pivot, so singularity has to be judged from getrf's return value.
template <typename T>
int getrs(const Array<T> &A, const Array<int> &pivot, Array<T> &B) {
    const int n = rows(A.dims()), nrhs = cols(B.dims());
    T *b = B.get();
    Scratch<int> info(1);
    QL_CUSOLVER_CHECK(Routines<T>::getrs(getCusolverDnHandle(), CUBLAS_OP_N, n, nrhs, A.get(),
                                         ld(A), pivot.get(), b, ld(B), info.get()));
    return readInfo(info);
}

// Cholesky factorization in place of the chosen triangle; the other one is not part of the result,
// so a caller wanting a clean factor must clear it. A return of i > 0 means the leading minor of
// order i is not positive definite.
template <typename T>
int potrf(Array<T> &A, bool upper) {
    const cublasFillMode_t fill = upper ? CUBLAS_FILL_MODE_UPPER : CUBLAS_FILL_MODE_LOWER;
    const int n = rows(A.dims());
    T *a = A.get();
    int lwork = 0;
    QL_CUSOLVER_CHECK(Routines<T>::potrfSize(getCusolverDnHandle(), fill, n, a, ld(A), &lwork));
    Scratch<T> work(lwork);
    Scratch<int> info(1);
    QL_CUSOLVER_CHECK(Routines<T>::potrf(getCusolverDnHandle(), fill, n, a, ld(A), work.get(),
                                         lwork, info.get()));
    return readInfo(info);
}

// Leaves R on and above A's diagonal and the Householder vectors below it; with tau's min(m, n)
// factors they represent Q, the form unmqr takes.
template <typename T>
int geqrf(Array<T> &A, Array<T> &tau) {
    const int m = rows(A.dims()), n = cols(A.dims());
    T *a = A.get();
    int lwork = 0;
    QL_CUSOLVER_CHECK(Routines<T>::geqrfSize(getCusolverDnHandle(), m, n, a, ld(A), &lwork));
    Scratch<T> work(lwork);
    Scratch<int> info(1);
    QL_CUSOLVER_CHECK(Routines<T>::geqrf(getCusolverDnHandle(), m, n, a, ld(A), tau.get(),
                                         work.get(), lwork, info.get()));
    return readInfo(info);
}

// Q is the reflectors applied to an identity.
template <typename T>
int geqrfWithQ(Array<T> &A, Array<T> &r, Array<T> &tau) {
    return geqrfWithQByApplying<T>(A, r, tau);
}

template <typename T>
int unmqr(ql_mat_prop trans, const Array<T> &A, const Array<T> &tau, int k, Array<T> &C) {
    // Anything but QL_MAT_NONE applies Q^H, so QL_MAT_TRANS on a complex type conjugates too.
    const cublasOperation_t op = trans == QL_MAT_NONE ? CUBLAS_OP_N : adjointOp<T>();
    const int m = rows(C.dims()), n = cols(C.dims());
    T *c = C.get();
    const T *a = A.get();
    const T *t = tau.get();
    int lwork = 0;
    // C is overwritten with op(Q) * C. Q stands on the left, so its order is m, the rows of C, and
    // k reflectors are taken from the first k columns of A.
    QL_CUSOLVER_CHECK(Routines<T>::applyQSize(getCusolverDnHandle(), CUBLAS_SIDE_LEFT, op, m, n, k,
                                              a, ld(A), t, c, ld(C), &lwork));
    Scratch<T> work(lwork);
    Scratch<int> info(1);
    QL_CUSOLVER_CHECK(Routines<T>::applyQ(getCusolverDnHandle(), CUBLAS_SIDE_LEFT, op, m, n, k, a,
                                          ld(A), t, c, ld(C), work.get(), lwork, info.get()));
    return readInfo(info);
}

template <typename T>
int gesvd(Array<T> &A, Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt) {
    const int m = rows(A.dims()), n = cols(A.dims());
    int lwork = 0;
    // This size query needs only the shape, not the matrix. cuSOLVER's gesvd requires m >= n, so a
    // wide matrix has to be transposed by the caller.
    QL_CUSOLVER_CHECK(Routines<T>::gesvdSize(getCusolverDnHandle(), m, n, &lwork));
    Scratch<T> work(lwork);
    // Real work space of the size LAPACK's complex gesvd asks for: 15 elements for a 4 x 3 matrix.
    Scratch<RealOf<T>> rwork(5 * std::min(m, n));
    Scratch<int> info(1);
    T *pvt = vt.get();
    T *pu = u.get();
    RealOf<T> *ps = s.get();
    T *a = A.get();
    // 'A' asks for all singular vectors, so u must be m x m and vt n x n; vt receives V^H, not V.
    // The contents of A are destroyed. A positive status means the iteration did not converge.
    QL_CUSOLVER_CHECK(Routines<T>::gesvd(getCusolverDnHandle(), 'A', 'A', m, n, a, ld(A), ps, pu,
                                         ld(u), pvt, ld(vt), work.get(), lwork, rwork.get(),
                                         info.get()));
    return readInfo(info);
}

}  // namespace lapack

// The templates are defined in this source file, so other translation units can link only against
// the instances made here, after all the definitions.
QL_LAPACK_TYPES(QL_LIBRARY_SEAM_INSTANCES)

}  // namespace cuda
