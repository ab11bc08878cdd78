// The clBLAS-style calls over CLBlast (see clblas.hpp). Each call checks
// what CLBlast cannot take (other than exactly one queue), waits for a
// given wait list on the host, translates the enumerations and passes the
// status on unchanged. CLBlast writes the kernels it builds on first use
// through streams and std::to_string, which follow the process's locales:
// each call runs in the classic locale.
#include <linalg/clblas.hpp>
#include <code_loading.hpp>
#include <exit_steps.hpp>
#include <platform.hpp>
#include <memory.hpp>
#include <pocl_cache.hpp>
#include <program.hpp>

#include <core/c_locale.hpp>

#include <clblast_c.h>

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace opencl {
namespace {

CLBlastLayout layoutOf(clblasOrder order) {
    return order == clblasRowMajor ? CLBlastLayoutRowMajor : CLBlastLayoutColMajor;
}

CLBlastTranspose transposeOf(clblasTranspose trans) {
    switch (trans) {
        case clblasTrans:
            return CLBlastTransposeYes;
        case clblasConjTrans:
            return CLBlastTransposeConjugate;
        default:
            return CLBlastTransposeNo;
    }
}

CLBlastTriangle triangleOf(clblasUplo uplo) {
    return uplo == clblasUpper ? CLBlastTriangleUpper : CLBlastTriangleLower;
}

CLBlastDiagonal diagonalOf(clblasDiag diag) {
    return diag == clblasUnit ? CLBlastDiagonalUnit : CLBlastDiagonalNonUnit;
}

CLBlastSide sideOf(clblasSide side) {
    return side == clblasLeft ? CLBlastSideLeft : CLBlastSideRight;
}

// CLBlast keeps the programs and binaries it built in caches that are static
// objects of its own library; their destructors release the programs into
// the OpenCL runtime when the library is unloaded at exit, after the
// runtime has shut down (under the race simulator that corrupts the heap).
// The caches are cleared as exit begins, with the other exit steps, while
// the runtime still works. A later call would build and cache its programs
// anew, to be released too late again: it is refused.
std::atomic<bool> cachesCleared{false};

void clearCachesAtExit() noexcept {
    cachesCleared.store(true);
    (void)CLBlastClearCache();
}

void refuseAtExit() {
    if (cachesCleared.load() || common::threadStateGone())
        QL_ERROR(
            "The process is exiting and the device BLAS library has released its programs: "
            "the call is refused",
            QL_ERR_RUNTIME);
    static const bool registered = (runAtExit(clearCachesAtExit), true);
    static_cast<void>(registered);
}

// The first call of routine on the context of queue builds CLBlast's
// programs for it: it is refused (requireRoomToCompile), and tried again
// next time, while the compiler's disk is full. Whether the call is the
// first (a context whose queue cannot be read counts as seen).
bool requireRoomForFirstCall(const char *routine, cl_command_queue queue) {
    cl_context context = nullptr;
    if (clGetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof context, &context, nullptr) !=
        CL_SUCCESS)
        return false;
    static std::mutex mutex;
    static std::set<std::pair<cl_context, std::string>> called;
    const std::lock_guard<std::mutex> lock(mutex);
    const std::pair<cl_context, std::string> call(context, routine);
    if (called.count(call) != 0) return false;
    requireRoomToCompile();
    called.insert(call);
    return true;
}

// The queue CLBlast runs on for routine, once the events to wait for have
// completed; 0 when the queue list or the wait list is unusable (the status
// in *status). Throws QL_ERR_RUNTIME once the process is exiting
// (refuseAtExit), and for the first call of a routine while the compiler's
// disk is full (requireRoomForFirstCall); *first says whether it is that
// call.
cl_command_queue *queueFor(cl_uint numCommandQueues, cl_command_queue *commandQueues,
                           cl_uint numEventsInWaitList, const cl_event *eventWaitList,
                           clblasStatus *status, const char *routine, bool *first) {
    refuseAtExit();
    // CLBlast's kernels run at sizes of each call's own, which are not kept.
    refuseCodeLoadUnderLoaderLock("a call of the matrix library");
    if (numCommandQueues != 1 || commandQueues == nullptr || *commandQueues == nullptr) {
        *status = clblasInvalidCommandQueue;
        return nullptr;
    }
    if ((numEventsInWaitList == 0) != (eventWaitList == nullptr)) {
        *status = clblasInvalidEventWaitList;
        return nullptr;
    }
    if (numEventsInWaitList > 0) {
        const cl_int waited = clWaitForEvents(numEventsInWaitList, eventWaitList);
        if (waited != CL_SUCCESS) {
            *status = static_cast<clblasStatus>(waited);
            return nullptr;
        }
    }
    *first = requireRoomForFirstCall(routine, *commandQueues);
    *status = clblasSuccess;
    return commandQueues;
}

// The status of a CLBlast call that has returned. CLBlast makes the caches
// that clearCachesAtExit empties on its first call: the exit steps are then
// registered once more, to run before those caches are destroyed.
clblasStatus statusOf(CLBlastStatusCode code) {
    static const bool reregistered = (runExitStepsBeforeStaticsMadeSoFar(), true);
    static_cast<void>(reregistered);
    return static_cast<clblasStatus>(code);
}

// Runs a CLBlast call (in the classic locale: CLBlast writes its kernels'
// text through streams that take the global locale). The first call of a
// routine on a context builds its programs: until a build of them has
// succeeded it takes its turn on the device's build lock, as the library's
// own builds do (DeviceLibraryTurn), and it is made again when its build
// failed with CL_BUILD_PROGRAM_FAILURE (another process's build of the same
// program in the OpenCL implementation's cache); CLBlast builds a routine's
// programs before it enqueues any of its work.
// The marks of built routines name CLBlast's version with the routine:
// another version builds other programs.
template <typename Call>
clblasStatus runClblast(const char *routine, bool first, Call &&call) {
    const common::ClassicLocaleCall classic;
    if (!first) return statusOf(call());
    static const std::string version = "CLBlast " + std::to_string(CLBLAST_VERSION_MAJOR) + "." +
                                       std::to_string(CLBLAST_VERSION_MINOR) + "." +
                                       std::to_string(CLBLAST_VERSION_PATCH) + " ";
    DeviceLibraryTurn turn("clblast builds", version + routine);
    const clblasStatus status = statusOf(retryBuildFailureStatus(call));
    // The first call's kernels load their code as they first run.
    keepCodeLoadOfQueuedWork();
    if (status == clblasSuccess) turn.built();
    return status;
}

// A bound on the temporaries CLBlast makes for a call over matrices of the
// shapes given (rows, columns), which the runtime takes from the host's heap
// at their first use: a copy of each matrix padded to the largest tile in
// both dimensions, twice (a routine's own copy, and the padded copies of the
// matrix product it runs on them).
size_t temporaries(size_t elementBytes, std::initializer_list<std::pair<size_t, size_t>> shapes) {
    constexpr size_t tile = 256;
    const auto padded = [](size_t extent) { return (extent + tile - 1) / tile * tile; };
    size_t elements = 0;
    for (const auto &shape : shapes) elements += padded(shape.first) * padded(shape.second);
    return 2 * elements * elementBytes;
}

bool isZero(cl_float v) { return v == 0.0f; }
bool isZero(cl_double v) { return v == 0.0; }
bool isZero(cl_float2 v) { return v.s[0] == 0.0f && v.s[1] == 0.0f; }
bool isZero(cl_double2 v) { return v.s[0] == 0.0 && v.s[1] == 0.0; }

// With beta zero the output vector is not read, as the interface has it:
// CLBlast's matrix-vector kernels compute beta * y all the same, so a NaN
// left in an uninitialised y would survive. The vector is cleared first.
template <typename T>
clblasStatus clearVector(cl_command_queue queue, cl_mem y, size_t offy, int incy, size_t length) {
    const T zero{};
    cl_int status = CL_SUCCESS;
    if (incy == 1) {
        status = clEnqueueFillBuffer(queue, y, &zero, sizeof(T), offy * sizeof(T),
                                     length * sizeof(T), 0, nullptr, nullptr);
    } else {
        for (size_t i = 0; i < length && status == CL_SUCCESS; ++i)
            status = clEnqueueFillBuffer(queue, y, &zero, sizeof(T),
                                         (offy + i * size_t(incy)) * sizeof(T), sizeof(T), 0,
                                         nullptr, nullptr);
    }
    return static_cast<clblasStatus>(status);
}

}  // namespace

clblasStatus clblasSetup() { return clblasSuccess; }

const char *clblasErrorString(int status) {
    switch (status) {
        case 0:
            return "Success";
        case -1024:
            return "Not implemented";
        case -1023:
            return "CLBLAS Not initialized";
        case -1022:
            return "Invalid matrix A";
        case -1021:
            return "Invalid matrix B";
        case -1020:
            return "Invalid matrix C";
        case -1019:
            return "Invalid vector X";
        case -1018:
            return "Invalid vector Y";
        case -1017:
            return "Invalid dimension";
        case -1016:
            return "Invalid lda";
        case -1015:
            return "Invalid ldb";
        case -1014:
            return "Invalid ldc";
        case -1013:
            return "Invalid incx";
        case -1012:
            return "Invalid incy";
        case -1011:
            return "Insufficient Memory for Matrix A";
        case -1010:
            return "Insufficient Memory for Matrix B";
        case -1009:
            return "Insufficient Memory for Matrix C";
        case -1008:
            return "Insufficient Memory for Vector X";
        case -1007:
            return "Insufficient Memory for Vector Y";
        case -59:
            return "Invalid operation";
        case -57:
            return "Invalid event list";
        case -38:
            return "Invalid memory object";
        case -36:
            return "Invalid queue";
        case -34:
            return "Invalid context";
        case -33:
            return "Invalid device";
        case -30:
            return "Invalid value";
        case -11:
            return "Build program failure";
        case -6:
            return "Out of host memory";
        case -5:
            return "Out of resources";
        case -3:
            return "Compiler not available";
        default:
            return "Unknown error";
    }
}

clblasTranspose toClblasTranspose(ql_mat_prop opt) {
    switch (opt) {
        case QL_MAT_NONE:
            return clblasNoTrans;
        case QL_MAT_TRANS:
            return clblasTrans;
        case QL_MAT_CTRANS:
            return clblasConjTrans;
        default:
            QL_ERROR("INVALID ql_mat_prop", QL_ERR_INVALID_ARGUMENT);
    }
}

void throwClblasError(const char *funcName, const char *fileName, int line, int status) {
    // CLBlast builds its programs on first use: a failure for want of the
    // folder the compiler writes in says which folder.
    char message[1024];
    std::snprintf(message, sizeof(message), "clblas Error (%d): %s%s\n", status,
                  clblasErrorString(status), compilerFolderCause().c_str());
    throw common::QlError(funcName, fileName, line, message, QL_ERR_INTERNAL);
}

#define QL_CLBLAS_GEMM_DEF_(L, T)                                                                 \
    clblasStatus clblas##L##gemm(                                                                 \
        clblasOrder order, clblasTranspose transA, clblasTranspose transB, size_t M, size_t N,    \
        size_t K, T alpha, const cl_mem A, size_t offA, size_t lda, const cl_mem B, size_t offB,  \
        size_t ldb, T beta, cl_mem C, size_t offC, size_t ldc, cl_uint numCommandQueues,          \
        cl_command_queue *commandQueues, cl_uint numEventsInWaitList,                             \
        const cl_event *eventWaitList, cl_event *events) {                                        \
        clblasStatus status;                                                                      \
        bool first = false;                                                                       \
        cl_command_queue *queue = queueFor(numCommandQueues, commandQueues, numEventsInWaitList,  \
                                           eventWaitList, &status, __func__, &first);             \
        if (!queue) return status;                                                                \
        checkLibraryRoom(__func__, temporaries(sizeof(T), {{M, K}, {K, N}, {M, N}}));             \
        return runClblast(__func__, first, [&] {                                                  \
            return CLBlast##L##gemm(layoutOf(order), transposeOf(transA), transposeOf(transB), M, \
                                    N, K, alpha, A, offA, lda, B, offB, ldb, beta, C, offC, ldc,  \
                                    queue, events);                                               \
        });                                                                                       \
    }                                                                                             \
    clblasStatus clblas##L##gemv(                                                                 \
        clblasOrder order, clblasTranspose transA, size_t M, size_t N, T alpha, const cl_mem A,   \
        size_t offA, size_t lda, const cl_mem x, size_t offx, int incx, T beta, cl_mem y,         \
        size_t offy, int incy, cl_uint numCommandQueues, cl_command_queue *commandQueues,         \
        cl_uint numEventsInWaitList, const cl_event *eventWaitList, cl_event *events) {           \
        clblasStatus status;                                                                      \
        bool first = false;                                                                       \
        cl_command_queue *queue = queueFor(numCommandQueues, commandQueues, numEventsInWaitList,  \
                                           eventWaitList, &status, __func__, &first);             \
        if (!queue) return status;                                                                \
        /* CLBlast takes increments as sizes: a negative one is refused. */                       \
        if (incx <= 0) return static_cast<clblasStatus>(-1013);                                   \
        if (incy <= 0) return static_cast<clblasStatus>(-1012);                                   \
        if (isZero(beta)) {                                                                       \
            const size_t length = transA == clblasNoTrans ? M : N;                                \
            status = clearVector<T>(*queue, y, offy, incy, length);                               \
            if (status != clblasSuccess) return status;                                           \
        }                                                                                         \
        checkLibraryRoom(__func__, 0);                                                            \
        return runClblast(__func__, first, [&] {                                                  \
            return CLBlast##L##gemv(layoutOf(order), transposeOf(transA), M, N, alpha, A, offA,   \
                                    lda, x, offx, size_t(incx), beta, y, offy, size_t(incy),      \
                                    queue, events);                                               \
        });                                                                                       \
    }
QL_CLBLAS_GEMM_DEF_(S, cl_float)
QL_CLBLAS_GEMM_DEF_(D, cl_double)
QL_CLBLAS_GEMM_DEF_(C, cl_float2)
QL_CLBLAS_GEMM_DEF_(Z, cl_double2)
#undef QL_CLBLAS_GEMM_DEF_

// The triangular solve (trsm) and product (trmm), which take the same
// arguments.
#define QL_CLBLAS_TRIANGULAR_DEF_(L, T, OP)                                                      \
    clblasStatus clblas##L##OP(clblasOrder order, clblasSide side, clblasUplo uplo,              \
                               clblasTranspose transA, clblasDiag diag, size_t M, size_t N,      \
                               T alpha, const cl_mem A, size_t offA, size_t lda, cl_mem B,       \
                               size_t offB, size_t ldb, cl_uint numCommandQueues,                \
                               cl_command_queue *commandQueues, cl_uint numEventsInWaitList,     \
                               const cl_event *eventWaitList, cl_event *events) {                \
        clblasStatus status;                                                                     \
        bool first = false;                                                                      \
        cl_command_queue *queue = queueFor(numCommandQueues, commandQueues, numEventsInWaitList, \
                                           eventWaitList, &status, __func__, &first);            \
        if (!queue) return status;                                                               \
        const size_t k = side == clblasLeft ? M : N;                                             \
        checkLibraryRoom(__func__, temporaries(sizeof(T), {{k, k}, {M, N}, {M, N}}));            \
        return runClblast(__func__, first, [&] {                                                 \
            return CLBlast##L##OP(layoutOf(order), sideOf(side), triangleOf(uplo),               \
                                  transposeOf(transA), diagonalOf(diag), M, N, alpha, A, offA,   \
                                  lda, B, offB, ldb, queue, events);                             \
        });                                                                                      \
    }
QL_CLBLAS_TRIANGULAR_DEF_(S, cl_float, trsm)
QL_CLBLAS_TRIANGULAR_DEF_(S, cl_float, trmm)
QL_CLBLAS_TRIANGULAR_DEF_(D, cl_double, trsm)
QL_CLBLAS_TRIANGULAR_DEF_(D, cl_double, trmm)
QL_CLBLAS_TRIANGULAR_DEF_(C, cl_float2, trsm)
QL_CLBLAS_TRIANGULAR_DEF_(C, cl_float2, trmm)
QL_CLBLAS_TRIANGULAR_DEF_(Z, cl_double2, trsm)
QL_CLBLAS_TRIANGULAR_DEF_(Z, cl_double2, trmm)
#undef QL_CLBLAS_TRIANGULAR_DEF_

#define QL_CLBLAS_RANKK_DEF_(NAME, CLBLAST, T, R)                                                  \
    clblasStatus NAME(clblasOrder order, clblasUplo uplo, clblasTranspose transA, size_t N,        \
                      size_t K, R alpha, const cl_mem A, size_t offA, size_t lda, R beta,          \
                      cl_mem C, size_t offC, size_t ldc, cl_uint numCommandQueues,                 \
                      cl_command_queue *commandQueues, cl_uint numEventsInWaitList,                \
                      const cl_event *eventWaitList, cl_event *events) {                           \
        clblasStatus status;                                                                       \
        bool first = false;                                                                        \
        cl_command_queue *queue = queueFor(numCommandQueues, commandQueues, numEventsInWaitList,   \
                                           eventWaitList, &status, __func__, &first);              \
        if (!queue) return status;                                                                 \
        checkLibraryRoom(__func__, temporaries(sizeof(T), {{N, K}, {N, N}}));                      \
        return runClblast(__func__, first, [&] {                                                   \
            return CLBLAST(layoutOf(order), triangleOf(uplo), transposeOf(transA), N, K, alpha, A, \
                           offA, lda, beta, C, offC, ldc, queue, events);                          \
        });                                                                                        \
    }
QL_CLBLAS_RANKK_DEF_(clblasSsyrk, CLBlastSsyrk, cl_float, cl_float)
QL_CLBLAS_RANKK_DEF_(clblasDsyrk, CLBlastDsyrk, cl_double, cl_double)
QL_CLBLAS_RANKK_DEF_(clblasCherk, CLBlastCherk, cl_float2, cl_float)
QL_CLBLAS_RANKK_DEF_(clblasZherk, CLBlastZherk, cl_double2, cl_double)
#undef QL_CLBLAS_RANKK_DEF_

}  // namespace opencl
