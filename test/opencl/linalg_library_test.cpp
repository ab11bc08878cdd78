// The OpenCL library's linear-algebra plumbing: the clBLAS-style adapter
// over CLBlast (status texts, transposition codes, what it refuses, a
// status CLBlast gives), the mapped pointers the host routines work on, and
// the host-offload switch. The routines' results are checked by the shared
// suite (test/api/linalg), which ctest also runs with host offload on.
#include "opencl_test_util.hpp"

#include <Array.hpp>
#include <err_opencl.hpp>
#include <linalg/clblas.hpp>
#include <linalg/host_lapack.hpp>
#include <linalg/magma/potrf.hpp>
#include <platform.hpp>

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace opencl;

namespace {

template <typename F>
common::QlError thrown(F &&f) {
    try {
        f();
    } catch (const common::QlError &e) {
        return e;
    }
    ADD_FAILURE() << "nothing was thrown";
    return common::QlError("", "", 0, "", QL_SUCCESS);
}

TEST(ClblasAdapter, StatusTextsAndTheErrorTheyBecome) {
    const struct {
        int status;
        const char *text;
    } cases[] = {
        {0, "Success"},
        {-1024, "Not implemented"},
        {-1023, "CLBLAS Not initialized"},
        {-1017, "Invalid dimension"},
        {-1014, "Invalid ldc"},
        {-1007, "Insufficient Memory for Vector Y"},
        {-59, "Invalid operation"},
        {-36, "Invalid queue"},
        {-3, "Compiler not available"},
        // Not in the table: the allocation failure, CLBlast's own statuses.
        {-4, "Unknown error"},
        {-2044, "Unknown error"},
        {1, "Unknown error"},
    };
    for (const auto &c : cases) EXPECT_STREQ(c.text, clblasErrorString(c.status)) << c.status;

    const common::QlError e = thrown([] { throwClblasError("f", "file", 1, -1017); });
    EXPECT_EQ(QL_ERR_INTERNAL, e.errorCode());
    EXPECT_STREQ("clblas Error (-1017): Invalid dimension\n", e.what());
}

TEST(ClblasAdapter, TranspositionCodesOfBothInterfaces) {
    EXPECT_EQ(clblasNoTrans, toClblasTranspose(QL_MAT_NONE));
    EXPECT_EQ(clblasTrans, toClblasTranspose(QL_MAT_TRANS));
    EXPECT_EQ(clblasConjTrans, toClblasTranspose(QL_MAT_CTRANS));
    EXPECT_EQ(111, cpu::toCblasTranspose(QL_MAT_NONE));
    EXPECT_EQ(112, cpu::toCblasTranspose(QL_MAT_TRANS));
    EXPECT_EQ(113, cpu::toCblasTranspose(QL_MAT_CTRANS));
    for (ql_mat_prop bad : {QL_MAT_UPPER, QL_MAT_CONJ, QL_MAT_UNIT_DIAG}) {
        const common::QlError a = thrown([&] { toClblasTranspose(bad); });
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, a.errorCode());
        EXPECT_STREQ("INVALID ql_mat_prop", a.what());
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { cpu::toCblasTranspose(bad); }).errorCode());
    }
}

// C = A B through the adapter for 2 x 2 matrices, with the given queues,
// wait list and leading dimension of C.
struct Product {
    Array<float> a, b, c;
    Product()
        : a(arrayFromHostData<float>(ql::dim4(2, 2, 1, 1), std::vector<float>{1, 2, 3, 4}.data())),
          b(arrayFromHostData<float>(ql::dim4(2, 2, 1, 1), std::vector<float>{1, 0, 0, 2}.data())),
          c(emptyArray<float>(ql::dim4(2, 2, 1, 1))) {}
    int run(cl_uint queues, cl_command_queue *queue, cl_uint waits, const cl_event *list,
            size_t ldc) {
        ClblasEvent event;
        return clblasSgemm(clblasColumnMajor, clblasNoTrans, clblasNoTrans, 2, 2, 2, 1.0f,
                           (*a.get())(), 0, 2, (*b.get())(), 0, 2, 0.0f, (*c.get())(), 0, ldc,
                           queues, queue, waits, list, event.slot());
    }
    std::vector<float> result() {
        std::vector<float> host(4);
        copyData(host.data(), c);
        return host;
    }
};

TEST(ClblasAdapter, RunsOnOneQueueAfterItsWaitListAndPassesStatusesOn) {
    initBlas();
    cl_command_queue queue = activeQueue()();
    cl_command_queue two[2] = {queue, queue};
    Product p;
    EXPECT_EQ(clblasInvalidCommandQueue, p.run(2, two, 0, nullptr, 2));
    EXPECT_EQ(clblasInvalidCommandQueue, p.run(1, nullptr, 0, nullptr, 2));
    EXPECT_EQ(clblasInvalidEventWaitList, p.run(1, &queue, 1, nullptr, 2));
    // CLBlast's own check of the leading dimension of C.
    EXPECT_EQ(-1014, p.run(1, &queue, 0, nullptr, 1));

    // A wait list is waited for on the host before the routine is queued.
    cl_int made = CL_SUCCESS;
    cl_event done = clCreateUserEvent(activeContext()(), &made);
    ASSERT_EQ(CL_SUCCESS, made);
    ASSERT_EQ(CL_SUCCESS, clSetUserEventStatus(done, CL_COMPLETE));
    EXPECT_EQ(clblasSuccess, p.run(1, &queue, 1, &done, 2));
    clReleaseEvent(done);
    EXPECT_EQ((std::vector<float>{1, 2, 6, 8}), p.result());
}

// With beta zero the output vector is written whatever it held before:
// an uninitialised one may hold NaN.
TEST(ClblasAdapter, MatrixVectorProductIgnoresTheOutputWithBetaZero) {
    initBlas();
    cl_command_queue queue = activeQueue()();
    const std::vector<float> ones(12, 1.0f), x{1, 2, 3}, nan(8, std::nanf(""));
    Array<float> a = arrayFromHostData<float>(ql::dim4(4, 3, 1, 1), ones.data());
    Array<float> v = arrayFromHostData<float>(ql::dim4(3, 1, 1, 1), x.data());
    for (int incy : {1, 2}) {
        Array<float> y = arrayFromHostData<float>(ql::dim4(8, 1, 1, 1), nan.data());
        ClblasEvent event;
        ASSERT_EQ(clblasSuccess,
                  clblasSgemv(clblasColumnMajor, clblasNoTrans, 4, 3, 1.0f, (*a.get())(), 0, 4,
                              (*v.get())(), 0, 1, 0.0f, (*y.get())(), 0, incy, 1, &queue, 0,
                              nullptr, event.slot()));
        std::vector<float> back(8);
        copyData(back.data(), y);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(6.0f, back[size_t(i * incy)]) << incy;
        if (incy == 2) {
            EXPECT_TRUE(std::isnan(back[1]));
        }
    }
}

TEST(MappedPointer, SeesValuesFromTheFirstElementAndWritesBack) {
    // A pending expression is evaluated before it is mapped.
    Array<float> constant = constantArray<float>(ql::dim4(3, 2, 1, 1), 2.5f);
    {
        const std::shared_ptr<float> p = constant.getMappedPtr();
        for (int i = 0; i < 6; i++) EXPECT_EQ(2.5f, p.get()[i]);
    }

    // A view maps from its own first element to the end of the buffer.
    const std::vector<int> host = ocltest::sequence<int>(12);
    Array<int> whole = arrayFromHostData<int>(ql::dim4(4, 3, 1, 1), host.data());
    Array<int> view(whole, ql::dim4(2, 2, 1, 1), 5, whole.strides());
    {
        const std::shared_ptr<int> p = view.getMappedPtr();
        EXPECT_EQ(host[5], p.get()[0]);
        EXPECT_EQ(host[11], p.get()[6]);
        p.get()[0] = -7;
    }
    // The write is seen by device work queued after the release.
    std::vector<int> back(12);
    copyData(back.data(), whole);
    EXPECT_EQ(-7, back[5]);
    EXPECT_EQ(host[4], back[4]);

    Array<float> none = emptyArray<float>(ql::dim4(0, 3, 1, 1));
    EXPECT_EQ(nullptr, none.getMappedPtr().get());
}

// The host decomposition of a complex matrix whose buffer ends at a page
// with no access after it: the host library reads one column past a
// reflector stored along a row, which the decomposition's copy with slack
// absorbs. The buffer is the caller's memory (CL_MEM_USE_HOST_PTR), which
// the mapping hands back on this platform.
TEST(HostDecomposition, ReadsNothingPastAMatrixAtTheEndOfAPage) {
    const int n = 8;
    const size_t page = size_t(sysconf(_SC_PAGESIZE)), bytes = size_t(n) * n * sizeof(cdouble);
    const size_t pages = (bytes + page - 1) / page + 1;
    void *region =
        mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, region);
    char *const end = static_cast<char *>(region) + (pages - 1) * page;
    ASSERT_EQ(0, mprotect(end, page, PROT_NONE));
    auto *host = reinterpret_cast<cdouble *>(end - bytes);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> d(-1, 1);
    for (int i = 0; i < n * n; ++i) host[i] = cdouble{{d(gen), d(gen)}};
    {
        cl_int status = CL_SUCCESS;
        cl_mem mem = clCreateBuffer(activeContext()(), CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR,
                                    bytes, host, &status);
        ASSERT_EQ(CL_SUCCESS, status);
        Array<cdouble> a(ql::dim4(n, n, 1, 1), mem, 0, false);
        if (a.getMappedPtr().get() != host) {
            activeQueue().finish();
            GTEST_SKIP() << "the platform maps a copy of the caller's memory";
        }
        Array<double> s = emptyArray<double>(ql::dim4(n, 1, 1, 1));
        Array<cdouble> u = emptyArray<cdouble>(ql::dim4(n, n, 1, 1));
        Array<cdouble> vt = emptyArray<cdouble>(ql::dim4(n, n, 1, 1));
        EXPECT_EQ(0, cpu::gesdd<cdouble>(a, s, u, vt));
        activeQueue().finish();
        const std::shared_ptr<double> sv = s.getMappedPtr();
        for (int i = 1; i < n; ++i) EXPECT_LE(sv.get()[i], sv.get()[i - 1]);
    }
    munmap(region, pages * page);
}

TEST(HostOffload, FollowsTheEnvironmentAndTheDevice) {
    const char *text = std::getenv("QL_OPENCL_CPU_OFFLOAD");
    const bool asked = text != nullptr && std::string(text) == "1";
    EXPECT_EQ(asked && hostUnifiedMemory(deviceAt(-1)), cpuOffloadEnabled());
}

TEST(MagmaPotrf, BlockWidths) {
    EXPECT_EQ(128, magma_potrf_block_size<float>(1024));
    EXPECT_EQ(320, magma_potrf_block_size<float>(1025));
    EXPECT_EQ(128, magma_potrf_block_size<double>(4256));
    EXPECT_EQ(256, magma_potrf_block_size<double>(4257));
    EXPECT_EQ(64, magma_potrf_block_size<cdouble>(1));
    EXPECT_EQ(128, magma_potrf_block_size<cfloat>(100000));
}

TEST(MagmaPotrf, RefusesBadArgumentsAndLeavesTheMatrix) {
    const std::vector<float> host = ocltest::sequence<float>(25);
    Array<float> a = arrayFromHostData<float>(ql::dim4(25, 1, 1, 1), host.data());
    cl_mem mem = (*a.get())();
    cl_command_queue queue = activeQueue()();
    const struct {
        int uplo, n, ldda, info;
    } cases[] = {{123, 5, 5, -1}, {MagmaUpper, -1, 5, -2}, {MagmaLower, 5, 4, -4}};
    for (const auto &c : cases) {
        int info = 7;
        EXPECT_EQ(c.info, magma_potrf_gpu<float>(static_cast<magma_uplo_t>(c.uplo), c.n, mem, 0,
                                                 c.ldda, queue, &info));
        EXPECT_EQ(c.info, info);
    }
    std::vector<float> back(25);
    copyData(back.data(), a);
    EXPECT_EQ(host, back);
}

template <typename T>
double difference(const T &a, const T &b) {
    if constexpr (std::is_same_v<T, cfloat> || std::is_same_v<T, cdouble>)
        return std::hypot(double(a.s[0]) - double(b.s[0]), double(a.s[1]) - double(b.s[1]));
    else
        return std::fabs(double(a) - double(b));
}
template <typename T>
T valueOf(double re, double im) {
    if constexpr (std::is_same_v<T, cfloat> || std::is_same_v<T, cdouble>)
        return ocltest::complexOf<T>(re, im);
    else
        return T(re);
}

// A Hermitian, diagonally dominant n x n matrix with leading dimension ld,
// its first element at offset; the rest of the buffer holds 9.
template <typename T>
std::vector<T> definite(int n, int ld, int offset, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<T> m(size_t(offset) + size_t(ld) * size_t(n), valueOf<T>(9, 0));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) {
            const double re = i == j ? double(n) : d(gen), im = i == j ? 0.0 : d(gen);
            m[size_t(offset + i + j * ld)] = valueOf<T>(re, im);
            m[size_t(offset + j + i * ld)] = valueOf<T>(re, -im);
        }
    return m;
}

template <typename T>
class MagmaPotrfTyped : public ::testing::Test {};
using MagmaTypes = ::testing::Types<float, double, cdouble, cfloat>;
TYPED_TEST_SUITE(MagmaPotrfTyped, MagmaTypes);

// The device factor equals the host library's in the named triangle at
// the block boundaries, from an offset and with a leading dimension of its
// own; the other triangle and the rest of the buffer keep their values.
TYPED_TEST(MagmaPotrfTyped, MatchesTheHostFactorAtTheBlockBoundaries) {
    using T = TypeParam;
    const int nb = magma_potrf_block_size<T>(1);
    std::vector<int> sizes = {1, nb, nb + 1, 2 * nb + 5};
    if (std::is_same_v<T, float>) sizes.push_back(1025);
    const bool single = std::is_same_v<T, float> || std::is_same_v<T, cfloat>;
    for (int n : sizes)
        for (magma_uplo_t uplo : {MagmaUpper, MagmaLower}) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " uplo " << int(uplo));
            const int ld = n + 3, offset = 2;
            const std::vector<T> host = definite<T>(n, ld, offset, unsigned(n));
            Array<T> a = arrayFromHostData<T>(ql::dim4(dim_t(host.size()), 1, 1, 1), host.data());
            int info = -9;
            ASSERT_EQ(
                0, magma_potrf_gpu<T>(uplo, n, (*a.get())(), offset, ld, activeQueue()(), &info));
            std::vector<T> got(host.size()), want = host;
            copyData(got.data(), a);
            ASSERT_EQ(
                0, cpu::potrfHost<T>(uplo == MagmaUpper ? 'U' : 'L', n, want.data() + offset, ld));
            // The factor's elements are at most sqrt(n) in size.
            const double tol = (single ? 1e-5 : 1e-13) * double(n);
            double worst = 0;
            for (size_t k = 0; k < host.size(); ++k) {
                const bool inMatrix = k >= size_t(offset) && k < size_t(offset + ld * n) &&
                                      int(k - size_t(offset)) % ld < n;
                const int i = int(k - size_t(offset)) % ld, j = int(k - size_t(offset)) / ld;
                const bool factor = inMatrix && (uplo == MagmaUpper ? i <= j : i >= j);
                if (factor)
                    worst = std::max(worst, difference(got[k], want[k]));
                else
                    ASSERT_TRUE(ocltest::sameValue(host[k], got[k])) << "element " << k;
            }
            EXPECT_LE(worst, tol);
        }
}

// The first minor that is not positive definite, counted in the whole
// matrix, ends the factorization in the block that holds it.
TYPED_TEST(MagmaPotrfTyped, ReportsTheOrderOfTheFirstIndefiniteMinor) {
    using T = TypeParam;
    const int nb = magma_potrf_block_size<T>(1), n = 2 * nb + 8, bad = nb + 6;
    for (magma_uplo_t uplo : {MagmaUpper, MagmaLower}) {
        std::vector<T> host = definite<T>(n, n, 0, 3u);
        host[size_t((bad - 1) * (n + 1))] = valueOf<T>(-double(n), 0);
        Array<T> a = arrayFromHostData<T>(ql::dim4(dim_t(host.size()), 1, 1, 1), host.data());
        int info = 0;
        EXPECT_EQ(bad, magma_potrf_gpu<T>(uplo, n, (*a.get())(), 0, n, activeQueue()(), &info));
        EXPECT_EQ(bad, info);
    }
}

}  // namespace
