// The host forms of the linear-algebra seams over OpenBLAS's CBLAS and
// LAPACKE (see host_lapack.hpp). The routines of each element type come
// from one table, mklFunction<T>; the LAPACK routines are the _work forms,
// their work areas sized by the routines' own workspace queries.
#include <linalg/host_lapack.hpp>

#include <linalg/layout.hpp>

#include <core/err_common.hpp>
#include <core/host_blas_room.hpp>
#include <types.hpp>

#include <complex>
// lapacke.h supplies its own complex types only where these two names are not yet defined, so both
// lines must stay above the includes. With them the LAPACKE prototypes take std::complex pointers,
// which is what lp() produces.
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <cblas.h>
#include <lapacke.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace opencl {
namespace cpu {
namespace {

// The host type of an element type as LAPACKE takes it (the OpenCL
// two-component vectors have the layout of std::complex).
template <typename T>
struct LapackType {
    using type = T;
};
// The primary template maps a type to itself, which serves float and double. Only the two complex
// types need a specialization.
template <>
struct LapackType<cfloat> {
    using type = std::complex<float>;
};
template <>
struct LapackType<cdouble> {
    using type = std::complex<double>;
};
template <typename T>
using LT = typename LapackType<T>::type;

// Casts the pointer without touching the elements; for the real types the type stays the same. The
// LAPACKE routines are typed, so a complex pointer passed without this cast would not compile.
template <typename T>
LT<T> *lp(T *p) {
    return reinterpret_cast<LT<T> *>(p);
}
// Keeps const on inputs, such as the reflectors and tau that ormqrHost only reads.
template <typename T>
const LT<T> *lp(const T *p) {
    return reinterpret_cast<const LT<T> *>(p);
}

// LAPACK calls these routines orthogonal ("or") for the real types and unitary ("un") for the
// complex ones, so the type letter alone cannot form the name. Each macro below gives the stem
// that belongs to one letter.
#define QL_APPLY_Q_s ormqr
#define QL_APPLY_Q_d ormqr
#define QL_APPLY_Q_c unmqr
#define QL_APPLY_Q_z unmqr
#define QL_GEN_Q_s orgqr
#define QL_GEN_Q_d orgqr
#define QL_GEN_Q_c ungqr
#define QL_GEN_Q_z ungqr
#define QL_GEN_BR_s orgbr
#define QL_GEN_BR_d orgbr
#define QL_GEN_BR_c ungbr
#define QL_GEN_BR_z ungbr
// Operands of ## are pasted before macro expansion, so two levels are needed. QL_LAPACKE_XCAT_
// first expands its arguments, and this one then pastes them: for z, QL_APPLY_Q_z becomes unmqr
// and the result is LAPACKE_zunmqr_work. Called directly, this macro would paste the unexpanded
// name QL_APPLY_Q_z into the identifier.
#define QL_LAPACKE_CAT_(A, B, C) A##B##C
#define QL_LAPACKE_XCAT_(A, B, C) QL_LAPACKE_CAT_(A, B, C)

}  // namespace

// The CBLAS and LAPACKE routines of one element type.
template <typename T>
struct mklFunction;

// Each member is a constant function pointer, so a seam written once for T calls the routine of
// its type. Signatures still differ between members of the same name: complex CBLAS routines take
// scalars by address, and complex gesdd has an extra real work array. The callers handle this with
// if constexpr or the helpers below. The primary template has no definition, so any other T fails
// to compile.
#define QL_HOST_ROUTINES_(T, L)                                                              \
    template <>                                                                              \
    struct mklFunction<T> {                                                                  \
        static constexpr auto gemm = cblas_##L##gemm;                                        \
        static constexpr auto gemv = cblas_##L##gemv;                                        \
        static constexpr auto trsm = cblas_##L##trsm;                                        \
        static constexpr auto getrf = LAPACKE_##L##getrf_work;                               \
        static constexpr auto getrs = LAPACKE_##L##getrs_work;                               \
        static constexpr auto potrf = LAPACKE_##L##potrf_work;                               \
        static constexpr auto geqrf = LAPACKE_##L##geqrf_work;                               \
        static constexpr auto applyQ = QL_LAPACKE_XCAT_(LAPACKE_##L, QL_APPLY_Q_##L, _work); \
        static constexpr auto gesdd = LAPACKE_##L##gesdd_work;                               \
        static constexpr auto laswp = LAPACKE_##L##laswp_work;                               \
        static constexpr auto larft = LAPACKE_##L##larft_work;                               \
        static constexpr auto scal = cblas_##L##scal;                                        \
        static constexpr auto axpy = cblas_##L##axpy;                                        \
        static constexpr auto larfg = LAPACKE_##L##larfg_work;                               \
        static constexpr auto gebrd = LAPACKE_##L##gebrd_work;                               \
        static constexpr auto lacpy = LAPACKE_##L##lacpy_work;                               \
        static constexpr auto bdsqr = LAPACKE_##L##bdsqr_work;                               \
        static constexpr auto orgbr = QL_LAPACKE_XCAT_(LAPACKE_##L, QL_GEN_BR_##L, _work);   \
        static constexpr auto orgqr = QL_LAPACKE_XCAT_(LAPACKE_##L, QL_GEN_Q_##L, _work);    \
    };
// The letter must match the element type. A mismatch in a complex row would not be caught in the
// CBLAS calls, whose complex arguments are untyped pointers; it would run in the wrong precision.
QL_HOST_ROUTINES_(float, s)
QL_HOST_ROUTINES_(double, d)
QL_HOST_ROUTINES_(cdouble, z)
QL_HOST_ROUTINES_(cfloat, c)
#undef QL_HOST_ROUTINES_

namespace {

int rows(const ql::dim4 &d) { return libraryInt(d[0]); }
int cols(const ql::dim4 &d) { return libraryInt(d[1]); }
// LAPACK and BLAS demand a leading dimension of at least max(1, rows), even for an empty matrix. A
// 3-row view with a column stride of 10 gives 10; an array with no rows and a zero stride gives 1.
template <typename T>
int ld(const Array<T> &a) {
    return libraryInt(std::max<dim_t>(a.strides()[1], std::max<dim_t>(a.dims()[0], 1)));
}

// The host library's routines for one call of a seam, run on this thread:
// entered only where the library finds the buffer it maps, and otherwise
// refused for want of memory before the library is reached (it would wait
// for ever; core/host_blas_room.hpp).
class HostLibraryCall {
    // Held for the lifetime of the object, so the entry lasts until the enclosing scope ends.
    common::HostBlasRun run_;

  public:
    // When the constructor throws, run_ is already built and is destroyed in the unwinding, and
    // the rest of the calling function does not run. The object must be a named local: a temporary
    // would end before the routine is called.
    HostLibraryCall() : run_(hostLibraryWorkers()) {
        if (!run_.entered()) QL_ERROR(common::hostBlasRefusal().c_str(), QL_ERR_OUT_OF_MEMORY);
    }
};

// A negative info names an argument the routine refused.
int checked(int info) {
    // Zero and positive values pass through, because a positive info is a numerical result the
    // caller must see, such as a zero pivot. An info of -5 throws with the text "LAPACKE Error
    // (-5)". The array seams and the workspace queries go through here, while the Host forms hand
    // back the info of their main call unchecked.
    if (info < 0) {
        char message[64];
        std::snprintf(message, sizeof(message), "LAPACKE Error (%d)", info);
        QL_ERROR(message, QL_ERR_INTERNAL);
    }
    return info;
}

// The size of a work area from a workspace query's answer.
template <typename T>
size_t workSize(const T &answer) {
    // A query writes the wanted length into the first work element, as a value of the element
    // type; for a complex type it sits in the real part, s[0]. An answer of 192.0 gives 192, and
    // an answer of 0 is raised to 1 so that the work vector has an element to point at.
    double size;
    if constexpr (common::ComplexTraits<T>::isComplex)
        size = double(answer.s[0]);
    else
        size = double(answer);
    return std::max<size_t>(1, static_cast<size_t>(size));
}

// alpha = 1 and beta = 0 as CBLAS takes them: by value for the real
// types, by address for the complex ones.
template <typename T>
struct Scalars {
    // For the complex types alpha() and beta() return the addresses of these members, so the
    // object must outlive the BLAS call. The seams therefore keep it in a local instead of using a
    // temporary.
    T one = fromReal<T>(1.0), zero = fromReal<T>(0.0);
    auto alpha() const {
        if constexpr (common::ComplexTraits<T>::isComplex)
            return static_cast<const void *>(&one);
        else
            return one;
    }
    auto beta() const {
        if constexpr (common::ComplexTraits<T>::isComplex)
            return static_cast<const void *>(&zero);
        else
            return zero;
    }
};

// Gives a complex pointer the untyped form CBLAS declares for complex arrays, and leaves a real
// pointer typed. The return type is deduced from the one branch that is compiled for T.
template <typename T>
auto blasPtr(T *p) {
    if constexpr (common::ComplexTraits<T>::isComplex)
        return static_cast<void *>(p);
    else
        return p;
}
template <typename T>
auto blasPtr(const T *p) {
    if constexpr (common::ComplexTraits<T>::isComplex)
        return static_cast<const void *>(p);
    else
        return p;
}

}  // namespace

// The count is read afresh each time, so a changed thread setting takes effect at the next
// HostLibraryCall. Eight threads give 7; the comparison comes before the subtraction so that a
// count below 1 cannot wrap to a huge unsigned value.
unsigned hostLibraryWorkers() {
    const int threads = openblas_get_num_threads();
    return threads > 1 ? unsigned(threads - 1) : 0u;
}

// Returns a plain int, so the header need not name a CBLAS type; the seams below cast it back to
// CBLAS_TRANSPOSE.
int toCblasTranspose(ql_mat_prop opt) {
    switch (opt) {
        case QL_MAT_NONE:
            return CblasNoTrans;
        case QL_MAT_TRANS:
            return CblasTrans;
        case QL_MAT_CTRANS:
            return CblasConjTrans;
        default:
            QL_ERROR("INVALID ql_mat_prop", QL_ERR_INVALID_ARGUMENT);
    }
}

// Computes C = op(A) op(B). The outer sizes come from C, which must already have the shape of the
// product; its old contents do not enter the result, since beta is 0.
template <typename T>
void gemm(ql_mat_prop optA, ql_mat_prop optB, const Array<T> &A, const Array<T> &B, Array<T> &C) {
    const auto opA = static_cast<CBLAS_TRANSPOSE>(toCblasTranspose(optA));
    const auto opB = static_cast<CBLAS_TRANSPOSE>(toCblasTranspose(optB));
    const int m = rows(C.dims()), n = cols(C.dims());
    // The inner dimension is the column count of op(A), not of A. A 4 x 3 matrix A gives k = 3
    // untransposed and k = 4 transposed.
    const int k = libraryInt(opA == CblasNoTrans ? A.dims()[1] : A.dims()[0]);
    if (m == 0 || n == 0 || k == 0) return;
    // Declared before the mappings on purpose: a refusal throws while nothing is mapped yet, and
    // since locals are destroyed in reverse order, the mappings are released before the library
    // entry ends. The other array seams keep the same order.
    const HostLibraryCall call;
    const std::shared_ptr<T> a = A.getMappedPtr(), b = B.getMappedPtr(), c = C.getMappedPtr();
    const Scalars<T> s;
    mklFunction<T>::gemm(CblasColMajor, opA, opB, m, n, k, s.alpha(), blasPtr<T>(a.get()), ld(A),
                         blasPtr<T>(b.get()), ld(B), s.beta(), blasPtr<T>(c.get()), ld(C));
}

// Computes y = op(A) x. Here m and n are the dimensions of A as stored, whatever optA is: a 4 x 3
// matrix reads 3 elements of x and writes 4 of y untransposed, and the reverse transposed. x is
// read with stride incx, but y is written with stride 1, so its elements must be contiguous.
template <typename T>
void gemv(ql_mat_prop optA, const Array<T> &A, const Array<T> &x, dim_t incx, Array<T> &y) {
    const auto opA = static_cast<CBLAS_TRANSPOSE>(toCblasTranspose(optA));
    const int m = rows(A.dims()), n = cols(A.dims());
    if (m == 0 || n == 0) return;
    const HostLibraryCall call;
    const std::shared_ptr<T> a = A.getMappedPtr(), px = x.getMappedPtr(), py = y.getMappedPtr();
    const Scalars<T> s;
    mklFunction<T>::gemv(CblasColMajor, opA, m, n, s.alpha(), blasPtr<T>(a.get()), ld(A),
                         blasPtr<T>(px.get()), libraryInt(incx), s.beta(), blasPtr<T>(py.get()), 1);
}

// Solves op(A) X = B, or X op(A) = B when left is false, and overwrites B with X. A is square, of
// order m on the left and n on the right, with m and n taken from B. Only the triangle chosen by
// upper is read, and with unitDiagonal its diagonal is taken as ones.
template <typename T>
void trsm(const Array<T> &A, Array<T> &B, ql_mat_prop trans, bool upper, bool left,
          bool unitDiagonal) {
    const auto op = static_cast<CBLAS_TRANSPOSE>(toCblasTranspose(trans));
    const int m = rows(B.dims()), n = cols(B.dims());
    if (m == 0 || n == 0) return;
    const HostLibraryCall call;
    const std::shared_ptr<T> a = A.getMappedPtr(), b = B.getMappedPtr();
    const Scalars<T> s;
    mklFunction<T>::trsm(CblasColMajor, left ? CblasLeft : CblasRight,
                         upper ? CblasUpper : CblasLower, op,
                         unitDiagonal ? CblasUnit : CblasNonUnit, m, n, s.alpha(),
                         blasPtr<T>(a.get()), ld(A), blasPtr<T>(b.get()), ld(B));
}

// Overwrites A with its L and U factors. pivot must have room for min(m, n) entries, which are
// 1-based row numbers. A positive result i means that U(i, i) is exactly zero; the factorization
// is still complete, but solving with it would divide by zero.
template <typename T>
int getrf(Array<T> &A, Array<int> &pivot) {
    const int m = rows(A.dims()), n = cols(A.dims());
    if (m == 0 || n == 0) return 0;
    const HostLibraryCall call;
    const std::shared_ptr<T> a = A.getMappedPtr();
    const std::shared_ptr<int> ipiv = pivot.getMappedPtr();
    return checked(mklFunction<T>::getrf(LAPACK_COL_MAJOR, m, n, lp(a.get()), ld(A), ipiv.get()));
}

// Expects A and pivot as getrf left them and overwrites B with the solution for the untransposed
// matrix. It does not detect a singular factor, so a positive result of getrf has to be dealt with
// before this call.
template <typename T>
int getrs(const Array<T> &A, const Array<int> &pivot, Array<T> &B) {
    const int n = rows(A.dims()), nrhs = cols(B.dims());
    if (n == 0 || nrhs == 0) return 0;
    const HostLibraryCall call;
    const std::shared_ptr<T> a = A.getMappedPtr(), b = B.getMappedPtr();
    const std::shared_ptr<int> ipiv = pivot.getMappedPtr();
    return checked(mklFunction<T>::getrs(LAPACK_COL_MAJOR, 'N', n, nrhs, lp(a.get()), ld(A),
                                         ipiv.get(), lp(b.get()), ld(B)));
}

// Reads and overwrites only the triangle chosen by upper; the other keeps its old contents, so a
// caller that needs a clean triangular factor must clear it. A positive result i means that the
// leading block of order i is not positive definite.
template <typename T>
int potrf(Array<T> &A, bool upper) {
    const int n = rows(A.dims());
    if (n == 0) return 0;
    const HostLibraryCall call;
    const std::shared_ptr<T> a = A.getMappedPtr();
    return checked(
        mklFunction<T>::potrf(LAPACK_COL_MAJOR, upper ? 'U' : 'L', n, lp(a.get()), ld(A)));
}

// Leaves R on and above the diagonal of A and the reflectors below it, with their min(m, n)
// factors in tau. unmqr takes both in this form.
template <typename T>
int geqrf(Array<T> &A, Array<T> &tau) {
    const int m = rows(A.dims()), n = cols(A.dims());
    if (m == 0 || n == 0) return 0;
    const HostLibraryCall call;
    const std::shared_ptr<T> a = A.getMappedPtr(), t = tau.getMappedPtr();
    T query{};
    // A work length of -1 makes the routine write its preferred length into query and return
    // without factoring A. The sizes must equal those of the real call, because the answer depends
    // on them.
    checked(mklFunction<T>::geqrf(LAPACK_COL_MAJOR, m, n, lp(a.get()), ld(A), lp(t.get()),
                                  lp(&query), -1));
    std::vector<T> work(workSize(query));
    return checked(mklFunction<T>::geqrf(LAPACK_COL_MAJOR, m, n, lp(a.get()), ld(A), lp(t.get()),
                                         lp(work.data()), libraryInt(dim_t(work.size()))));
}

// Multiplies C from the left by Q, or by its transpose, and overwrites it. Q is never formed: it
// is applied from the k reflectors that geqrf stored in A and tau.
template <typename T>
int unmqr(ql_mat_prop trans, const Array<T> &A, const Array<T> &tau, int k, Array<T> &C) {
    // The real routine accepts only 'N' and 'T', the complex one only 'N' and 'C', so every value
    // other than QL_MAT_NONE maps to the one transposed form the type has.
    const char op = trans == QL_MAT_NONE ? 'N' : (common::ComplexTraits<T>::isComplex ? 'C' : 'T');
    const int m = rows(C.dims()), n = cols(C.dims());
    if (m == 0 || n == 0 || k == 0) return 0;
    const HostLibraryCall call;
    const std::shared_ptr<T> a = A.getMappedPtr(), t = tau.getMappedPtr(), c = C.getMappedPtr();
    T query{};
    checked(mklFunction<T>::applyQ(LAPACK_COL_MAJOR, 'L', op, m, n, k, lp(a.get()), ld(A),
                                   lp(t.get()), lp(c.get()), ld(C), lp(&query), -1));
    std::vector<T> work(workSize(query));
    return checked(mklFunction<T>::applyQ(LAPACK_COL_MAJOR, 'L', op, m, n, k, lp(a.get()), ld(A),
                                          lp(t.get()), lp(c.get()), ld(C), lp(work.data()),
                                          libraryInt(dim_t(work.size()))));
}

namespace {

// The matrix a (m x n, leading dimension lda) copied with one column of
// slack after its last: the host library's complex matrix-vector kernel
// reads one stride past the last element of a vector stored along a row
// (a reflector of the bidiagonal reduction, whose stride is the leading
// dimension), one column past the matrix; on a mapped buffer that ends at a
// page boundary the read faults. The routine works on the copy, which
// writeBack() puts into a.
template <typename T>
class SlackCopy {
    // Not owned: the caller must keep the buffer mapped until writeBack() has run.
    T *const target_;
    const int m_, n_, lda_;
    std::vector<T> copy_;

  public:
    // The slack column makes the extra read land inside the vector. With lda = 4 and n = 3 there
    // are 16 elements; row i lies at i, i + 4 and i + 8, and the next stride, i + 12, is at most
    // 15. The sizes are widened before multiplying so that the product cannot overflow int. The
    // copy keeps the caller's lda, so the same leading dimension serves both.
    SlackCopy(T *a, int m, int n, int lda)
        : target_(a), m_(m), n_(n), lda_(lda), copy_(size_t(lda) * (size_t(n) + 1)) {
        checked(
            mklFunction<T>::lacpy(LAPACK_COL_MAJOR, 'A', m, n, lp(a), lda, lp(copy_.data()), lda));
    }
    T *get() { return copy_.data(); }
    // Copies only the m x n elements, so whatever lies between the columns of the target, such as
    // other rows of a parent array, stays untouched. It is an explicit step and not part of the
    // destructor: if a routine throws first, the target keeps its old contents.
    void writeBack() {
        checked(mklFunction<T>::lacpy(LAPACK_COL_MAJOR, 'A', m_, n_, lp(copy_.data()), lda_,
                                      lp(target_), lda_));
    }
};

}  // namespace

// The job 'A' asks for full bases, so u must be m x m and vt n x n, while s receives min(m, n)
// values in descending order. vt holds the right vectors already (conjugate) transposed, as rows.
// A itself is used as scratch and does not survive.
template <typename T>
int gesdd(Array<T> &A, Array<RealOf<T>> &s, Array<T> &u, Array<T> &vt) {
    using R = RealOf<T>;
    const int m = rows(A.dims()), n = cols(A.dims());
    if (m == 0 || n == 0) return 0;
    const HostLibraryCall call;
    const int mn = std::min(m, n), mx = std::max(m, n);
    const std::shared_ptr<R> ps = s.getMappedPtr();
    const std::shared_ptr<T> pu = u.getMappedPtr(), pvt = vt.getMappedPtr(),
                             mapped = A.getMappedPtr();
    SlackCopy<T> a(mapped.get(), m, n, ld(A));
    // The routine needs 8 * min(m, n) integers in both the real and the complex form.
    std::vector<lapack_int> iwork(size_t(8) * size_t(mn));
    T query{};
    int info = 0;
    // The complex routine takes the real work array rwork and the real one does not. The two calls
    // have different argument lists, so the choice must be made at compile time.
    if constexpr (common::ComplexTraits<T>::isComplex) {
        // The first term governs near-square matrices, the second long ones. For 10 x 10 it is
        // max(57, 41) * 10 = 570, for 100 x 10 max(57, 221) * 10 = 2210. The query does not report
        // this size, so it is computed here.
        const size_t rsize = size_t(mn) * size_t(std::max(5 * mn + 7, 2 * mx + 2 * mn + 1));
        std::vector<R> rwork(std::max<size_t>(1, rsize));
        checked(mklFunction<T>::gesdd(LAPACK_COL_MAJOR, 'A', m, n, lp(a.get()), ld(A), ps.get(),
                                      lp(pu.get()), ld(u), lp(pvt.get()), ld(vt), lp(&query), -1,
                                      rwork.data(), iwork.data()));
        std::vector<T> work(workSize(query));
        info = checked(mklFunction<T>::gesdd(LAPACK_COL_MAJOR, 'A', m, n, lp(a.get()), ld(A),
                                             ps.get(), lp(pu.get()), ld(u), lp(pvt.get()), ld(vt),
                                             lp(work.data()), libraryInt(dim_t(work.size())),
                                             rwork.data(), iwork.data()));
    } else {
        checked(mklFunction<T>::gesdd(LAPACK_COL_MAJOR, 'A', m, n, a.get(), ld(A), ps.get(),
                                      pu.get(), ld(u), pvt.get(), ld(vt), &query, -1,
                                      iwork.data()));
        std::vector<T> work(workSize(query));
        info = checked(mklFunction<T>::gesdd(LAPACK_COL_MAJOR, 'A', m, n, a.get(), ld(A), ps.get(),
                                             pu.get(), ld(u), pvt.get(), ld(vt), work.data(),
                                             libraryInt(dim_t(work.size())), iwork.data()));
    }
    // Reached for a positive info too, which reports that the iteration did not converge.
    a.writeBack();
    return info;
}

// Like the other Host forms it works on plain host memory, maps nothing and returns the info
// unchecked, so the caller must also look at negative values. Each call enters the library on its
// own and may throw the out-of-memory refusal.
template <typename T>
int potrfHost(char uplo, int n, T *a, int lda) {
    const HostLibraryCall call;
    return mklFunction<T>::potrf(LAPACK_COL_MAJOR, uplo, n, lp(a), lda);
}

// The pivots count from the first row of a, not of a larger matrix that contains it: for a panel
// starting 64 rows down, a pivot of 3 means row 67 of the whole, and the caller must add the
// offset.
template <typename T>
int getrfHost(int m, int n, T *a, int lda, int *ipiv) {
    const HostLibraryCall call;
    return mklFunction<T>::getrf(LAPACK_COL_MAJOR, m, n, lp(a), lda, ipiv);
}

// The order matters because the interchanges build on each other. With ipiv = {3, 3}, k1 = 1 and
// k2 = 2, rows 1 and 3 are swapped first, then rows 2 and 3; running the same list in descending
// order undoes it.
template <typename T>
int laswpHost(int n, T *a, int lda, int k1, int k2, const int *ipiv, int incx) {
    const HostLibraryCall call;
    return mklFunction<T>::laswp(LAPACK_COL_MAJOR, n, lp(a), lda, k1, k2, ipiv, incx);
}

// The caller owns work, so one buffer sized by geqrfWorkSize for the largest panel can serve a
// whole loop.
template <typename T>
int geqrfHost(int m, int n, T *a, int lda, T *tau, T *work, int lwork) {
    const HostLibraryCall call;
    return mklFunction<T>::geqrf(LAPACK_COL_MAJOR, m, n, lp(a), lda, lp(tau), lp(work), lwork);
}

// Null stands in for the matrix and tau, which a query does not read. The leading dimension is
// still checked, hence max(1, m). An empty matrix answers 1 without asking, and a refused argument
// throws here, unlike in geqrfHost.
template <typename T>
int geqrfWorkSize(int m, int n) {
    if (m == 0 || n == 0) return 1;
    T query{};
    checked(mklFunction<T>::geqrf(LAPACK_COL_MAJOR, m, n, nullptr, std::max(1, m), nullptr,
                                  lp(&query), -1));
    return libraryInt(dim_t(workSize(query)));
}

// Expects the reflectors in the first k columns of a, as geqrfHost leaves them, and overwrites
// them with the columns of Q. The sizes must satisfy m >= n >= k.
template <typename T>
int orgqrHost(int m, int n, int k, T *a, int lda, const T *tau, T *work, int lwork) {
    const HostLibraryCall call;
    return mklFunction<T>::orgqr(LAPACK_COL_MAJOR, m, n, k, lp(a), lda, lp(tau), lp(work), lwork);
}

// Ask with the same m, n and k as the orgqrHost call that will use the buffer.
template <typename T>
int orgqrWorkSize(int m, int n, int k) {
    if (m == 0 || n == 0) return 1;
    T query{};
    checked(mklFunction<T>::orgqr(LAPACK_COL_MAJOR, m, n, k, nullptr, std::max(1, m), nullptr,
                                  lp(&query), -1));
    return libraryInt(dim_t(workSize(query)));
}

// trans goes to the routine as given. Unlike unmqr, nothing is translated here, so the caller must
// pass 'T' for a real type and 'C' for a complex one to apply the transpose.
template <typename T>
int ormqrHost(char side, char trans, int m, int n, int k, const T *a, int lda, const T *tau, T *c,
              int ldc, T *work, int lwork) {
    const HostLibraryCall call;
    return mklFunction<T>::applyQ(LAPACK_COL_MAJOR, side, trans, m, n, k, lp(a), lda, lp(tau),
                                  lp(c), ldc, lp(work), lwork);
}

template <typename T>
int ormqrWorkSize(char side, char trans, int m, int n, int k) {
    if (m == 0 || n == 0 || k == 0) return 1;
    // Q has order m when applied from the left and n from the right, and the reflector matrix has
    // that many rows. For side 'R' with m = 5 and n = 3, the leading dimension of a must be at
    // least 3 and that of c at least 5.
    const int nq = side == 'L' ? m : n;
    T query{};
    checked(mklFunction<T>::applyQ(LAPACK_COL_MAJOR, side, trans, m, n, k, nullptr, std::max(1, nq),
                                   nullptr, nullptr, std::max(1, m), lp(&query), -1));
    return libraryInt(dim_t(workSize(query)));
}

// The unit diagonal of v is implied, so the output of geqrfHost can be passed with R still stored
// in its upper part.
template <typename T>
int larftHost(int n, int k, const T *v, int ldv, const T *tau, T *t, int ldt) {
    const HostLibraryCall call;
    return mklFunction<T>::larft(LAPACK_COL_MAJOR, 'F', 'C', n, k, lp(v), ldv, lp(tau), lp(t), ldt);
}

template <typename T>
void gemvHost(char trans, int m, int n, T alpha, const T *a, int lda, const T *x, int incx, T beta,
              T *y, int incy) {
    // Any letter other than 'N' counts as transposed, and for a complex type that means conjugated
    // as well.
    const bool noTrans = trans == 'N';
    const int ylen = noTrans ? m : n, inner = noTrans ? n : m;
    if (ylen <= 0) return;
    // The BLAS routine returns at once when either dimension is zero and would leave y unscaled,
    // so this case is done by hand. With trans 'N', m = 4 and n = 0, ylen is 4 and inner is 0, and
    // the four elements of y are multiplied by beta.
    if (inner <= 0) {
        // Nothing to add: beta scales y (the product of an empty matrix is 0).
        for (int i = 0; i < ylen; ++i) {
            T &v = y[size_t(i) * size_t(incy)];
            if constexpr (common::ComplexTraits<T>::isComplex) {
                // Both parts are computed before either is stored, since each needs the old v. For
                // v = 1 + 2i and beta = 3 + 4i, re = 3 - 8 = -5 and im = 4 + 6 = 10.
                const auto re = v.s[0] * beta.s[0] - v.s[1] * beta.s[1];
                const auto im = v.s[0] * beta.s[1] + v.s[1] * beta.s[0];
                v.s[0] = re;
                v.s[1] = im;
            } else {
                v = v * beta;
            }
        }
        return;
    }
    const HostLibraryCall call;
    const CBLAS_TRANSPOSE op =
        noTrans ? CblasNoTrans
                : (common::ComplexTraits<T>::isComplex ? CblasConjTrans : CblasTrans);
    // alpha and beta are by-value parameters, so their addresses stay valid throughout the call.
    if constexpr (common::ComplexTraits<T>::isComplex)
        mklFunction<T>::gemv(CblasColMajor, op, m, n, &alpha, a, lda, x, incx, &beta, y, incy);
    else
        mklFunction<T>::gemv(CblasColMajor, op, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

// Multiplies x by alpha in place. An empty vector returns before the library is entered, so it
// cannot be refused.
template <typename T>
void scalHost(int n, T alpha, T *x, int incx) {
    if (n <= 0) return;
    const HostLibraryCall call;
    if constexpr (common::ComplexTraits<T>::isComplex)
        mklFunction<T>::scal(n, &alpha, x, incx);
    else
        mklFunction<T>::scal(n, alpha, x, incx);
}

// Adds alpha times x to y; x is left as it was.
template <typename T>
void axpyHost(int n, T alpha, const T *x, int incx, T *y, int incy) {
    if (n <= 0) return;
    const HostLibraryCall call;
    if constexpr (common::ComplexTraits<T>::isComplex)
        mklFunction<T>::axpy(n, &alpha, x, incx, y, incy);
    else
        mklFunction<T>::axpy(n, alpha, x, incx, y, incy);
}

// n counts alpha as well as x, so n = 5 reads four elements of x. alpha is replaced by the value
// the reflector leaves there and x by the tail of the reflector, whose leading 1 is implied. A tau
// of 0 means that no reflection is needed.
template <typename T>
int larfgHost(int n, T *alpha, T *x, int incx, T *tau) {
    const HostLibraryCall call;
    return mklFunction<T>::larfg(n, lp(alpha), lp(x), incx, lp(tau));
}

// A plain loop that never enters the library, so it needs no HostLibraryCall. The result is always
// 0, in the form of the neighbouring routines.
template <typename T>
int lacgvHost(int n, T *x, int incx) {
    if constexpr (common::ComplexTraits<T>::isComplex) {
        for (int i = 0; i < n; ++i) {
            T &v = x[size_t(i) * size_t(incx)];
            v.s[1] = -v.s[1];
        }
    }
    return 0;
}

// d receives min(m, n) diagonal elements and e one fewer. The result is upper bidiagonal for m >=
// n and lower otherwise, which matters because bdsqrHost takes the upper form only. The reflectors
// stay in a, and orgbrHost expands them with tauq or taup.
template <typename T>
int gebrdHost(int m, int n, T *a, int lda, RealOf<T> *d, RealOf<T> *e, T *tauq, T *taup, T *work,
              int lwork) {
    const HostLibraryCall call;
    return mklFunction<T>::gebrd(LAPACK_COL_MAJOR, m, n, lp(a), lda, d, e, lp(tauq), lp(taup),
                                 lp(work), lwork);
}

// 'U' or 'L' copies just that triangle and leaves the rest of b alone; any other letter copies the
// whole matrix. a and b must not overlap.
template <typename T>
int lacpyHost(char uplo, int m, int n, const T *a, int lda, T *b, int ldb) {
    const HostLibraryCall call;
    return mklFunction<T>::lacpy(LAPACK_COL_MAJOR, uplo, m, n, lp(a), lda, lp(b), ldb);
}

// vect 'Q' expands the left reflectors of gebrdHost, using tauq, and 'P' the right ones, using
// taup, as the transposed matrix. The work area is allocated on each call. A refused query throws,
// whereas the info of the real call is returned.
template <typename T>
int orgbrHost(char vect, int m, int n, int k, T *a, int lda, const T *tau) {
    const HostLibraryCall call;
    T query{};
    checked(mklFunction<T>::orgbr(LAPACK_COL_MAJOR, vect, m, n, k, lp(a), lda, lp(tau), lp(&query),
                                  -1));
    std::vector<T> work(workSize(query));
    return mklFunction<T>::orgbr(LAPACK_COL_MAJOR, vect, m, n, k, lp(a), lda, lp(tau),
                                 lp(work.data()), libraryInt(dim_t(work.size())));
}

// Replaces d with the singular values in descending order and destroys e. The rotations are
// applied to what vt and u already hold, so to get the vectors of the original matrix they must
// come in as the output of orgbrHost. A positive result means that some values did not converge.
template <typename T>
int bdsqrHost(int n, int ncvt, int nru, RealOf<T> *d, RealOf<T> *e, T *vt, int ldvt, T *u,
              int ldu) {
    const HostLibraryCall call;
    std::vector<RealOf<T>> rwork(size_t(std::max(1, 4 * n)));
    // Stands in for the third matrix, which has no columns here; the routine still wants a valid
    // pointer and a leading dimension of at least 1.
    T c{};
    return mklFunction<T>::bdsqr(LAPACK_COL_MAJOR, 'U', n, ncvt, nru, 0, d, e, lp(vt), ldvt, lp(u),
                                 ldu, lp(&c), 1, rwork.data());
}

// The templates are defined in this source file and only declared in the header, so other sources
// link against these explicit instances. A new seam, or a changed signature, needs its line here
// too, or its users fail to link.
#define QL_HOST_INSTANCES_(CODE, ...)                                                              \
    template void gemvHost<TypeOf<CODE>>(char, int, int, TypeOf<CODE>, const TypeOf<CODE> *, int,  \
                                         const TypeOf<CODE> *, int, TypeOf<CODE>, TypeOf<CODE> *,  \
                                         int);                                                     \
    template void scalHost<TypeOf<CODE>>(int, TypeOf<CODE>, TypeOf<CODE> *, int);                  \
    template void axpyHost<TypeOf<CODE>>(int, TypeOf<CODE>, const TypeOf<CODE> *, int,             \
                                         TypeOf<CODE> *, int);                                     \
    template int larfgHost<TypeOf<CODE>>(int, TypeOf<CODE> *, TypeOf<CODE> *, int,                 \
                                         TypeOf<CODE> *);                                          \
    template int lacgvHost<TypeOf<CODE>>(int, TypeOf<CODE> *, int);                                \
    template int gebrdHost<TypeOf<CODE>>(int, int, TypeOf<CODE> *, int, RealOf<TypeOf<CODE>> *,    \
                                         RealOf<TypeOf<CODE>> *, TypeOf<CODE> *, TypeOf<CODE> *,   \
                                         TypeOf<CODE> *, int);                                     \
    template int lacpyHost<TypeOf<CODE>>(char, int, int, const TypeOf<CODE> *, int,                \
                                         TypeOf<CODE> *, int);                                     \
    template int orgbrHost<TypeOf<CODE>>(char, int, int, int, TypeOf<CODE> *, int,                 \
                                         const TypeOf<CODE> *);                                    \
    template int bdsqrHost<TypeOf<CODE>>(int, int, int, RealOf<TypeOf<CODE>> *,                    \
                                         RealOf<TypeOf<CODE>> *, TypeOf<CODE> *, int,              \
                                         TypeOf<CODE> *, int);                                     \
    template int geqrfHost<TypeOf<CODE>>(int, int, TypeOf<CODE> *, int, TypeOf<CODE> *,            \
                                         TypeOf<CODE> *, int);                                     \
    template int geqrfWorkSize<TypeOf<CODE>>(int, int);                                            \
    template int orgqrHost<TypeOf<CODE>>(int, int, int, TypeOf<CODE> *, int, const TypeOf<CODE> *, \
                                         TypeOf<CODE> *, int);                                     \
    template int orgqrWorkSize<TypeOf<CODE>>(int, int, int);                                       \
    template int ormqrHost<TypeOf<CODE>>(char, char, int, int, int, const TypeOf<CODE> *, int,     \
                                         const TypeOf<CODE> *, TypeOf<CODE> *, int,                \
                                         TypeOf<CODE> *, int);                                     \
    template int ormqrWorkSize<TypeOf<CODE>>(char, char, int, int, int);                           \
    template int larftHost<TypeOf<CODE>>(int, int, const TypeOf<CODE> *, int,                      \
                                         const TypeOf<CODE> *, TypeOf<CODE> *, int);               \
    template int potrfHost<TypeOf<CODE>>(char, int, TypeOf<CODE> *, int);                          \
    template int getrfHost<TypeOf<CODE>>(int, int, TypeOf<CODE> *, int, int *);                    \
    template int laswpHost<TypeOf<CODE>>(int, TypeOf<CODE> *, int, int, int, const int *, int);    \
    template void gemm<TypeOf<CODE>>(ql_mat_prop, ql_mat_prop, const Array<TypeOf<CODE>> &,        \
                                     const Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &);          \
    template void gemv<TypeOf<CODE>>(ql_mat_prop, const Array<TypeOf<CODE>> &,                     \
                                     const Array<TypeOf<CODE>> &, dim_t, Array<TypeOf<CODE>> &);   \
    template void trsm<TypeOf<CODE>>(const Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &,           \
                                     ql_mat_prop, bool, bool, bool);                               \
    template int getrf<TypeOf<CODE>>(Array<TypeOf<CODE>> &, Array<int> &);                         \
    template int getrs<TypeOf<CODE>>(const Array<TypeOf<CODE>> &, const Array<int> &,              \
                                     Array<TypeOf<CODE>> &);                                       \
    template int potrf<TypeOf<CODE>>(Array<TypeOf<CODE>> &, bool);                                 \
    template int geqrf<TypeOf<CODE>>(Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &);                \
    template int unmqr<TypeOf<CODE>>(ql_mat_prop, const Array<TypeOf<CODE>> &,                     \
                                     const Array<TypeOf<CODE>> &, int, Array<TypeOf<CODE>> &);     \
    template int gesdd<TypeOf<CODE>>(Array<TypeOf<CODE>> &, Array<RealOf<TypeOf<CODE>>> &,         \
                                     Array<TypeOf<CODE>> &, Array<TypeOf<CODE>> &);
// Expands the list once per element type of QL_LAPACK_TYPES. Each of those types needs a row in
// mklFunction.
QL_LAPACK_TYPES(QL_HOST_INSTANCES_)
#undef QL_HOST_INSTANCES_

}  // namespace cpu
}  // namespace opencl
