// The device fills and block exchanges of the hybrid factorizations on raw
// buffers: every part of a matrix inside a larger buffer against a host
// reference, the rest of the buffer untouched; the calls that do nothing
// and those refused.
#include "magma_test_util.hpp"

#include <linalg/magma/laset.hpp>
#include <linalg/magma/swapdblk.hpp>
#include <platform.hpp>

#include <gtest/gtest.h>

#include <core/err_common.hpp>

#include <vector>

using namespace opencl;
using namespace magmatest;

namespace {

// A buffer of exactly the host vector's size (the arrays' buffers may be
// larger than their elements), and its contents.
template <typename T>
cl::Buffer exactBuffer(const std::vector<T> &host) {
    cl::Buffer b(activeContext(), CL_MEM_READ_WRITE, host.size() * sizeof(T));
    activeQueue().enqueueWriteBuffer(b, CL_TRUE, 0, host.size() * sizeof(T), host.data());
    return b;
}
template <typename T>
std::vector<T> contentsOf(const cl::Buffer &b, size_t count) {
    std::vector<T> host(count);
    activeQueue().enqueueReadBuffer(b, CL_TRUE, 0, count * sizeof(T), host.data());
    return host;
}

template <typename T>
class MagmaLasetTyped : public ::testing::Test {};
using MagmaFillTypes = ::testing::Types<float, double, cdouble, cfloat>;
TYPED_TEST_SUITE(MagmaLasetTyped, MagmaFillTypes);

// The host reference of a fill: the same part of the same matrix.
template <typename T>
std::vector<T> filled(std::vector<T> buffer, magma_uplo_t uplo, int m, int n, T offdiag, T diag,
                      size_t offset, int ld) {
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) {
            const bool inPart = uplo == MagmaFull || (uplo == MagmaLower ? i >= j : i <= j);
            if (inPart)
                buffer[offset + size_t(i) + size_t(j) * size_t(ld)] = i == j ? diag : offdiag;
        }
    return buffer;
}

// Shapes around the tiles of 64 rows by 32 columns, tall and wide, with the
// diagonal crossing tiles; offsets and leading dimensions of their own.
TYPED_TEST(MagmaLasetTyped, SetsThePartOfTheMatrixAndNothingElse) {
    using T = TypeParam;
    const struct {
        magma_uplo_t uplo;
        int m, n, ld, offset;
    } cases[] = {{MagmaFull, 100, 50, 100, 0},   {MagmaLower, 3, 40, 5, 7},
                 {MagmaUpper, 40, 3, 43, 2},     {MagmaFull, 3, 5, 3, 1},
                 {MagmaLower, 150, 100, 151, 3}, {MagmaUpper, 150, 100, 152, 0},
                 {MagmaLower, 70, 130, 71, 5},   {MagmaUpper, 70, 130, 70, 9},
                 {MagmaFull, 65, 33, 66, 4},     {MagmaFull, 1, 1, 1, 0}};
    // Complex values that differ only in their imaginary parts still differ.
    const T offdiag = val<T>(0, isCplx<T>() ? 1 : 0), diag = val<T>(isCplx<T>() ? 0 : 1, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.uplo << ": " << c.m << " x " << c.n << ", ld "
                                          << c.ld << ", offset " << c.offset);
        const std::vector<T> host =
            randomValues<T>(size_t(c.offset + c.ld * c.n + 11), unsigned(c.m + c.n));
        Array<T> a = deviceOf(host);
        magma_laset<T>(c.uplo, c.m, c.n, offdiag, diag, memOf(a), c.offset, c.ld, activeQueue()());
        const std::vector<T> want = filled(host, c.uplo, c.m, c.n, offdiag, diag, c.offset, c.ld);
        const std::vector<T> got = hostOf(a);
        for (size_t e = 0; e < got.size(); ++e)
            ASSERT_TRUE(ocltest::sameValue(want[e], got[e])) << "element " << e;
    }
    // Equal values take the unrolled path over whole tiles: every element.
    const std::vector<T> host = randomValues<T>(size_t(130 * 70), 3u);
    Array<T> a = deviceOf(host);
    magma_laset<T>(MagmaFull, 130, 70, val<T>(2, 1), val<T>(2, 1), memOf(a), 0, 130,
                   activeQueue()());
    for (const T &v : hostOf(a)) ASSERT_TRUE(ocltest::sameValue(val<T>(2, 1), v));
}

// Bad codes, negative sizes, short leading dimensions and empty matrices do
// nothing; a matrix that reaches past its buffer is refused.
TEST(MagmaLaset, DoesNothingForBadArgumentsAndRefusesAMatrixPastItsBuffer) {
    const std::vector<float> host = ocltest::sequence<float>(40);
    const cl::Buffer a = exactBuffer(host);
    const struct {
        int uplo, m, n, ld;
    } cases[] = {{120, 2, 2, 2}, {124, 2, 2, 2}, {123, -1, 2, 2}, {122, 2, -1, 2},
                 {121, 5, 2, 4}, {123, 0, 3, 1}, {123, 0, 3, 0},  {123, 3, 0, 3}};
    for (const auto &c : cases)
        magma_laset<float>(static_cast<magma_uplo_t>(c.uplo), c.m, c.n, 9.f, 8.f, a(), 0, c.ld,
                           activeQueue()());
    EXPECT_EQ(host, contentsOf<float>(a, 40));
    try {
        magma_laset<float>(MagmaFull, 5, 8, 9.f, 8.f, a(), 1, 5, activeQueue()());
        FAIL() << "a 5 x 8 matrix from element 1 does not fit 40 elements";
    } catch (const common::QlError &e) {
        EXPECT_EQ(QL_ERR_INTERNAL, e.errorCode());
    }
    EXPECT_EQ(host, contentsOf<float>(a, 40));
    magma_laset<float>(MagmaFull, 5, 8, 9.f, 8.f, a(), 0, 5, activeQueue()());
    EXPECT_EQ(filled(host, MagmaFull, 5, 8, 9.f, 8.f, 0, 5), contentsOf<float>(a, 40));
}

template <typename T>
class MagmaSwapdblkTyped : public ::testing::Test {};
TYPED_TEST_SUITE(MagmaSwapdblkTyped, MagmaFillTypes);

// The host reference of an exchange of block b of A with block b of B.
template <typename T>
void swapHost(std::vector<T> &a, std::vector<T> &b, int nblocks, int nb, size_t offA, int ldda,
              int inca, size_t offB, int lddb, int incb) {
    for (int blk = 0; blk < nblocks; ++blk)
        for (int c = 0; c < nb; ++c)
            for (int r = 0; r < nb; ++r)
                std::swap(a[offA + size_t(blk * nb + c) * ldda + size_t(blk * nb * inca + r)],
                          b[offB + size_t(blk * nb + c) * lddb + size_t(blk * nb * incb + r)]);
}

// The diagonal blocks of A against blocks stored one after another in B:
// only whole blocks inside n move, and the exchange undoes itself.
TYPED_TEST(MagmaSwapdblkTyped, ExchangesWholeBlocksAndUndoesItself) {
    using T = TypeParam;
    const int nb = 8, n = 3 * nb + 5, nblocks = 3, ldda = n + 2, offA = 3, offB = 5;
    const std::vector<T> hostA = randomValues<T>(size_t(offA + ldda * n), 1u);
    const std::vector<T> hostB = randomValues<T>(size_t(offB + nb * nb * nblocks + 4), 2u);
    Array<T> a = deviceOf(hostA), b = deviceOf(hostB);
    magma_swapdblk<T>(n, nb, memOf(a), offA, ldda, 1, memOf(b), offB, nb, 0, activeQueue()());
    std::vector<T> wantA = hostA, wantB = hostB;
    swapHost(wantA, wantB, nblocks, nb, offA, ldda, 1, offB, nb, 0);
    const std::vector<T> gotA = hostOf(a), gotB = hostOf(b);
    for (size_t e = 0; e < gotA.size(); ++e)
        ASSERT_TRUE(ocltest::sameValue(wantA[e], gotA[e])) << e;
    for (size_t e = 0; e < gotB.size(); ++e)
        ASSERT_TRUE(ocltest::sameValue(wantB[e], gotB[e])) << e;
    magma_swapdblk<T>(n, nb, memOf(b), offB, nb, 0, memOf(a), offA, ldda, 1, activeQueue()());
    const std::vector<T> backA = hostOf(a), backB = hostOf(b);
    for (size_t e = 0; e < backA.size(); ++e) ASSERT_TRUE(ocltest::sameValue(hostA[e], backA[e]));
    for (size_t e = 0; e < backB.size(); ++e) ASSERT_TRUE(ocltest::sameValue(hostB[e], backB[e]));
}

// Fewer rows than one block do nothing, whatever the rest; bad block
// widths, steps and leading dimensions and blocks past the buffer are
// refused with nothing changed.
TEST(MagmaSwapdblk, RefusesBadConfigurationsWithNothingDone) {
    const int nb = 4;
    const std::vector<float> hostA = ocltest::sequence<float>(200), hostB(200, -1.f);
    const cl::Buffer a = exactBuffer(hostA), b = exactBuffer(hostB);
    const struct {
        int n, nb, ldda, inca, lddb, incb;
        bool refused;
    } cases[] = {
        {3, 4, 1, -5, 1, -5, false},     {-1, 4, 1, 1, 1, 1, false},
        {1500, 2000, 1, 1, 1, 1, false}, {2000, 1025, 2000, 1, 2000, 1, true},
        {5, 0, 8, 1, 8, 1, true},        {0, 0, 8, 1, 8, 1, true},
        {-8, 4, 8, 1, 8, 1, true},       {12, nb, 11, 1, 4, 0, true},
        {12, nb, 12, -1, 4, 0, true},    {12, nb, 12, 1, 3, 0, true},
        {12, nb, 12, 1, 4, -1, true},    {12, nb, 20, 1, 4, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << c.n << ", nb " << c.nb << ", ldda " << c.ldda
                                          << ", lddb " << c.lddb);
        try {
            magma_swapdblk<float>(c.n, c.nb, a(), 0, c.ldda, c.inca, b(), 0, c.lddb, c.incb,
                                  activeQueue()());
            EXPECT_FALSE(c.refused);
        } catch (const common::QlError &e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(QL_ERR_INTERNAL, e.errorCode());
            EXPECT_NE(std::string::npos, std::string(e.what()).find("Invalid configuration"));
        }
        EXPECT_EQ(hostA, contentsOf<float>(a, 200));
        EXPECT_EQ(hostB, contentsOf<float>(b, 200));
    }
    // The smallest leading dimension that holds the last block is taken.
    magma_swapdblk<float>(12, nb, a(), 0, 12, 1, b(), 0, 4, 0, activeQueue()());
    std::vector<float> wantA = hostA, wantB = hostB;
    swapHost(wantA, wantB, 3, nb, 0, 12, 1, 0, 4, 0);
    EXPECT_EQ(wantA, contentsOf<float>(a, 200));
    EXPECT_EQ(wantB, contentsOf<float>(b, 200));
}

}  // namespace
