// The device BLAS of the OpenCL library: a thin adapter of our own that
// gives the routines the calls and enumerations of the clBLAS interface
// (column-major order, a list of queues, a wait list and event slots) and
// runs them on CLBlast, which takes one queue and no wait list and needs no
// set-up. Status values are clBLAS's (CLBlast shares them from -1024 to
// -1007 and passes OpenCL statuses through); clblasErrorString gives their
// texts, and QL_CLBLAS_CHECK turns a failed call into QlError 998
// "clblas Error (%d): %s\n". Once the process is exiting (CLBlast's caches
// are cleared then), every routine throws QlError 103 instead.
#pragma once

#include <core/err_common.hpp>
#include <types.hpp>

#include <ql/linalg.h>

#include <mutex>

namespace opencl {

enum clblasOrder : int { clblasRowMajor = 0, clblasColumnMajor = 1 };
enum clblasTranspose : int { clblasNoTrans = 0, clblasTrans = 1, clblasConjTrans = 2 };
enum clblasUplo : int { clblasUpper = 0, clblasLower = 1 };
enum clblasDiag : int { clblasUnit = 0, clblasNonUnit = 1 };
enum clblasSide : int { clblasLeft = 0, clblasRight = 1 };

enum clblasStatus : int {
    clblasSuccess = 0,
    clblasInvalidValue = -30,
    clblasInvalidCommandQueue = -36,
    clblasInvalidEventWaitList = -57,
    clblasNotImplemented = -1024,
    clblasInvalidDim = -1017,
};

// Accepted repeatedly; CLBlast itself needs no set-up.
clblasStatus clblasSetup();

// The fixed text of a status ("Unknown error" for one without a text).
const char *clblasErrorString(int status);

// QL_MAT_NONE, QL_MAT_TRANS, QL_MAT_CTRANS; any other value throws
// QlError 202 "INVALID ql_mat_prop".
clblasTranspose toClblasTranspose(ql_mat_prop opt);

// Throws QlError 998 "clblas Error (<status>): <text>\n".
[[noreturn]] void throwClblasError(const char *funcName, const char *fileName, int line,
                                   int status);

#define QL_CLBLAS_GEMM_DECL_(L, T)                                                               \
    clblasStatus clblas##L##gemm(                                                                \
        clblasOrder order, clblasTranspose transA, clblasTranspose transB, size_t M, size_t N,   \
        size_t K, T alpha, const cl_mem A, size_t offA, size_t lda, const cl_mem B, size_t offB, \
        size_t ldb, T beta, cl_mem C, size_t offC, size_t ldc, cl_uint numCommandQueues,         \
        cl_command_queue *commandQueues, cl_uint numEventsInWaitList,                            \
        const cl_event *eventWaitList, cl_event *events);                                        \
    clblasStatus clblas##L##gemv(                                                                \
        clblasOrder order, clblasTranspose transA, size_t M, size_t N, T alpha, const cl_mem A,  \
        size_t offA, size_t lda, const cl_mem x, size_t offx, int incx, T beta, cl_mem y,        \
        size_t offy, int incy, cl_uint numCommandQueues, cl_command_queue *commandQueues,        \
        cl_uint numEventsInWaitList, const cl_event *eventWaitList, cl_event *events);           \
    clblasStatus clblas##L##trsm(clblasOrder order, clblasSide side, clblasUplo uplo,            \
                                 clblasTranspose transA, clblasDiag diag, size_t M, size_t N,    \
                                 T alpha, const cl_mem A, size_t offA, size_t lda, cl_mem B,     \
                                 size_t offB, size_t ldb, cl_uint numCommandQueues,              \
                                 cl_command_queue *commandQueues, cl_uint numEventsInWaitList,   \
                                 const cl_event *eventWaitList, cl_event *events);               \
    clblasStatus clblas##L##trmm(clblasOrder order, clblasSide side, clblasUplo uplo,            \
                                 clblasTranspose transA, clblasDiag diag, size_t M, size_t N,    \
                                 T alpha, const cl_mem A, size_t offA, size_t lda, cl_mem B,     \
                                 size_t offB, size_t ldb, cl_uint numCommandQueues,              \
                                 cl_command_queue *commandQueues, cl_uint numEventsInWaitList,   \
                                 const cl_event *eventWaitList, cl_event *events);
QL_CLBLAS_GEMM_DECL_(S, cl_float)
QL_CLBLAS_GEMM_DECL_(D, cl_double)
QL_CLBLAS_GEMM_DECL_(C, cl_float2)
QL_CLBLAS_GEMM_DECL_(Z, cl_double2)
#undef QL_CLBLAS_GEMM_DECL_

// The rank-k updates: symmetric for the real types, Hermitian (real
// scalars) for the complex ones.
#define QL_CLBLAS_RANKK_DECL_(NAME, T, R)                                                   \
    clblasStatus NAME(clblasOrder order, clblasUplo uplo, clblasTranspose transA, size_t N, \
                      size_t K, R alpha, const cl_mem A, size_t offA, size_t lda, R beta,   \
                      cl_mem C, size_t offC, size_t ldc, cl_uint numCommandQueues,          \
                      cl_command_queue *commandQueues, cl_uint numEventsInWaitList,         \
                      const cl_event *eventWaitList, cl_event *events);
QL_CLBLAS_RANKK_DECL_(clblasSsyrk, cl_float, cl_float)
QL_CLBLAS_RANKK_DECL_(clblasDsyrk, cl_double, cl_double)
QL_CLBLAS_RANKK_DECL_(clblasCherk, cl_float2, cl_float)
QL_CLBLAS_RANKK_DECL_(clblasZherk, cl_double2, cl_double)
#undef QL_CLBLAS_RANKK_DECL_

// The routines of one element type, for code written once over the four.
template <typename T>
struct ClblasRoutines;
#define QL_CLBLAS_ROUTINES_(L, T, RANKK)               \
    template <>                                        \
    struct ClblasRoutines<T> {                         \
        static constexpr auto gemm = clblas##L##gemm;  \
        static constexpr auto gemv = clblas##L##gemv;  \
        static constexpr auto trsm = clblas##L##trsm;  \
        static constexpr auto trmm = clblas##L##trmm;  \
        static constexpr auto herk = clblas##L##RANKK; \
    };
QL_CLBLAS_ROUTINES_(S, float, syrk)
QL_CLBLAS_ROUTINES_(D, double, syrk)
QL_CLBLAS_ROUTINES_(C, cfloat, herk)
QL_CLBLAS_ROUTINES_(Z, cdouble, herk)
#undef QL_CLBLAS_ROUTINES_

// An event slot that a routine fills, released (never waited for) when the
// slot goes, on every path out of the call.
class ClblasEvent {
    cl_event event_ = nullptr;

  public:
    ClblasEvent() = default;
    ~ClblasEvent() {
        if (event_) clReleaseEvent(event_);
    }
    ClblasEvent(const ClblasEvent &) = delete;
    ClblasEvent &operator=(const ClblasEvent &) = delete;
    cl_event *slot() { return &event_; }
};

namespace {
// The set-up of the unit that includes this header: the first call runs
// clblasSetup, whose status is not examined (a failed set-up shows in the
// status of the unit's calls); later calls return at once.
[[maybe_unused]] void initBlas() {
    static std::once_flag once;
    std::call_once(once, [] { (void)clblasSetup(); });
}
}  // namespace

}  // namespace opencl

#define QL_CLBLAS_CHECK(CALL)                                                   \
    do {                                                                        \
        const int ql_clblas_status_ = static_cast<int>(CALL);                   \
        if (ql_clblas_status_ != 0)                                             \
            ::opencl::throwClblasError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, \
                                       ql_clblas_status_);                      \
    } while (0)
