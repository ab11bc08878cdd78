// The hybrid LU of the OpenCL library and its device helpers: the row
// interchanges and transposes on raw buffers, the factorization at the
// panel boundaries, from an offset, tall and wide, singular, and the solve
// with its factors in every transposition, against the host library.
#include "magma_test_util.hpp"

#include <Array.hpp>
#include <linalg/host_lapack.hpp>
#include <linalg/magma/getrf.hpp>
#include <linalg/magma/getrs.hpp>
#include <linalg/magma/laswp.hpp>
#include <linalg/magma/transpose.hpp>
#include <platform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace opencl;
using namespace magmatest;

namespace {

// The reference applies the swaps one at a time on the host, so the device result has to match
// strictly sequential order even where pivots interact or a range is split between launches. A row
// may be moved again by a later pivot.
TEST(MagmaLaswp, SwapsRowsInPivotOrderAcrossLaunches) {
    // 40 rows of 300 columns, row-wise with ldda 310: 33 pivots take two
    // launches; pivots that name the row itself, a row above the launch's
    // first one and the same pair twice.
    const int rows = 40, n = 300, ldda = 310;
    // Row r, column c lies at r * ldda + c, so each row ends in 10 elements that belong to no
    // column. The values are the indices themselves, all below 2^24 and so exact in float: any
    // misplaced element shows.
    std::vector<float> host(size_t(rows) * ldda);
    for (size_t k = 0; k < host.size(); ++k) host[k] = float(k);
    std::vector<int> ipiv(40);
    // Pivots are 1-based row numbers. As 7 and 40 have no common factor, this line alone names
    // each row once; the assignments below then override four entries. Entry 2 makes row 3 swap
    // with itself, and entry 33 sends row 34 to row 2, above the first row of the 3..38 case.
    // Entries 5 and 6 both name row 9, so row 7 receives what was row 6.
    for (int i = 0; i < 40; ++i) ipiv[size_t(i)] = (i * 7) % 40 + 1;
    ipiv[2] = 3;
    ipiv[33] = 2;
    ipiv[5] = 9;
    ipiv[6] = 9;
    // k1 and k2 are 1-based and inclusive. The last four rows, with k1 of zero, k2 below k1 or a
    // step of zero, must leave the buffer as it was.
    const struct {
        int k1, k2, inci;
        bool acts;
    } cases[] = {{1, 32, 1, true}, {1, 33, 1, true}, {3, 38, 1, true}, {2, 20, 2, true},
                 {0, 5, 1, false}, {1, 0, 1, false}, {1, 5, 0, false}, {5, 4, 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.k1 << ".." << c.k2 << " inci " << c.inci);
        Array<float> a = deviceOf(host);
        magma_laswp<float>(n, memOf(a), 0, ldda, c.k1, c.k2, ipiv.data(), c.inci, activeQueue()());
        std::vector<float> want = host;
        if (c.acts)
            for (int k = c.k1; k <= c.k2; ++k) {
                // The step applies to the pivot array only, not to the rows. For k = 20 with inci
                // 2 the entry read is 38, which holds 266 % 40 + 1 = 27, so row index 19 swaps
                // with row index 26.
                const int other = ipiv[size_t((k - 1) * c.inci)] - 1;
                for (int col = 0; col < n; ++col)
                    std::swap(want[size_t((k - 1) * ldda + col)], want[size_t(other * ldda + col)]);
            }
        EXPECT_EQ(want, hostOf(a));
    }
}

TEST(MagmaTranspose, OutOfPlaceAndInPlaceWithoutConjugating) {
    const struct { int m, n; } shapes[] = {{64, 96}, {64, 100}, {1, 1}, {37, 5}};
    for (const auto &s : shapes) {
        SCOPED_TRACE(::testing::Message() << s.m << " x " << s.n);
        const int ldda = s.m + 2, lddat = s.n + 3, offA = 4, offT = 1;
        const std::vector<cfloat> a = randomValues<cfloat>(size_t(offA + ldda * s.n), 1u);
        // The output starts as 7 + 7i everywhere and the reference starts as its copy, so the
        // element before offT and the three spare elements of each output column must survive the
        // call.
        const std::vector<cfloat> t(size_t(offT + lddat * s.m), val<cfloat>(7, 7));
        Array<cfloat> da = deviceOf(a), dt = deviceOf(t);
        magma_transpose<cfloat>(s.m, s.n, memOf(da), offA, ldda, memOf(dt), offT, lddat,
                                activeQueue()());
        std::vector<cfloat> want = t;
        // For the 37 x 5 shape, ldda is 39 and lddat is 8: element (2, 3) is read at 4 + 2 + 3 *
        // 39 = 123 and expected at 1 + 3 + 2 * 8 = 20. The imaginary part keeps its sign.
        for (int i = 0; i < s.m; ++i)
            for (int j = 0; j < s.n; ++j)
                want[size_t(offT + j + i * lddat)] = a[size_t(offA + i + j * ldda)];
        const std::vector<cfloat> got = hostOf(dt);
        for (size_t k = 0; k < got.size(); ++k)
            ASSERT_TRUE(ocltest::sameValue(want[k], got[k])) << k;
    }
    // Refused shapes leave the output alone.
    const std::vector<float> t(16, 3.0f);
    Array<float> da = deviceOf(std::vector<float>(16, 1.0f)), dt = deviceOf(t);
    // Each of the three calls has one leading dimension of 3, too short for a column of 4: first
    // the input's, then the output's, then that of the in-place matrix.
    magma_transpose<float>(4, 4, memOf(da), 0, 3, memOf(dt), 0, 4, activeQueue()());
    magma_transpose<float>(4, 4, memOf(da), 0, 4, memOf(dt), 0, 3, activeQueue()());
    magma_transpose_inplace<float>(4, memOf(dt), 0, 3, activeQueue()());
    EXPECT_EQ(t, hostOf(dt));

    for (int n : {48, 64, 5}) {
        SCOPED_TRACE(n);
        const int ld = n + 1;
        // One spare element follows each column. It stays in the reference as copied from the
        // input, so an in-place exchange that strays into the gap fails the comparison.
        const std::vector<double> a = randomValues<double>(size_t(ld * n), unsigned(n));
        Array<double> d = deviceOf(a);
        magma_transpose_inplace<double>(n, memOf(d), 0, ld, activeQueue()());
        std::vector<double> want = a;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) want[size_t(i + j * ld)] = a[size_t(j + i * ld)];
        EXPECT_EQ(want, hostOf(d));
    }
}

TEST(MagmaGetrf, BlockWidthsAndRefusedArguments) {
    // The values pin both sides of several thresholds, which do not all fall the same way: float
    // keeps 128 at 3200 and changes at 3201, while double changes at 7200 itself.
    EXPECT_EQ(128, magma_getrf_block_size<float>(3200));
    EXPECT_EQ(256, magma_getrf_block_size<float>(3201));
    EXPECT_EQ(320, magma_getrf_block_size<float>(9000));
    EXPECT_EQ(64, magma_getrf_block_size<double>(2048));
    EXPECT_EQ(192, magma_getrf_block_size<double>(7199));
    EXPECT_EQ(256, magma_getrf_block_size<double>(7200));
    EXPECT_EQ(32, magma_getrf_block_size<cdouble>(3072));
    EXPECT_EQ(64, magma_getrf_block_size<cdouble>(9024));
    EXPECT_EQ(128, magma_getrf_block_size<cdouble>(9025));
    EXPECT_EQ(64, magma_getrf_block_size<cfloat>(2048));
    EXPECT_EQ(128, magma_getrf_block_size<cfloat>(2049));

    const std::vector<float> host = ocltest::sequence<float>(16);
    Array<float> a = deviceOf(host);
    cl_command_queue queue = activeQueue()();
    int ipiv[4] = {-5, -5, -5, -5};
    // A negative info gives the position of the first bad argument, counted without the buffer
    // offset: ldda is the fifth parameter here but reports -4. With m and n both bad, m wins. An
    // empty matrix is a success with info 0.
    const struct {
        int m, n, ldda, info;
    } cases[] = {{-1, -1, 1, -1}, {3, -1, 3, -2}, {3, 3, 2, -4}, {0, 3, 1, 0}, {3, 0, 3, 0}};
    for (const auto &c : cases) {
        // No case expects 9, so the second check proves that info is written, on success as well
        // as on refusal.
        int info = 9;
        EXPECT_EQ(c.info,
                  magma_getrf_gpu<float>(c.m, c.n, memOf(a), 0, c.ldda, ipiv, queue, &info));
        EXPECT_EQ(c.info, info);
    }
    EXPECT_EQ(-5, ipiv[0]);
    EXPECT_EQ(host, hostOf(a));

    // The same counting skips both offsets, which puts ldda at 5 and lddb at 8. The first case
    // also has a negative n, so it shows that the transposition code is checked before the order.
    const struct {
        int trans, n, nrhs, ldda, lddb, info;
    } solves[] = {{110, -1, 1, 1, 1, -1}, {111, -1, 1, 1, 1, -2}, {112, 2, -1, 2, 2, -3},
                  {113, 4, 1, 3, 4, -5},  {111, 4, 1, 4, 3, -8},  {111, 0, 1, 1, 1, 0}};
    for (const auto &c : solves) {
        int info = 9;
        EXPECT_EQ(c.info,
                  magma_getrs_gpu<float>(static_cast<magma_trans_t>(c.trans), c.n, c.nrhs, memOf(a),
                                         0, c.ldda, ipiv, memOf(a), 0, c.lddb, queue, &info));
        EXPECT_EQ(c.info, info);
    }
    EXPECT_EQ(host, hostOf(a));
}

template <typename T>
class MagmaLuTyped : public ::testing::Test {};
using MagmaLuTypes = ::testing::Types<float, double, cdouble, cfloat>;
TYPED_TEST_SUITE(MagmaLuTyped, MagmaLuTypes);

// The device factors and pivots equal the host library's: square at the
// panel boundaries, tall and wide (a separate transposed copy), from an
// offset with a leading dimension of its own; the rest of the buffer keeps
// its values.
TYPED_TEST(MagmaLuTyped, MatchesTheHostFactorsAtThePanelBoundaries) {
    using T = TypeParam;
    const int nb = magma_getrf_block_size<T>(1);
    // The sizes follow each type's own width. If nb is 32, the squares are 31, 32, 33 and 65,
    // followed by 65 x 35, 35 x 65 and 101 x 64.
    const struct {
        int m, n;
    } shapes[] = {{nb - 1, nb - 1},     {nb, nb},
                  {nb + 1, nb + 1},     {2 * nb + 1, 2 * nb + 1},
                  {2 * nb + 1, nb + 3}, {nb + 3, 2 * nb + 1},
                  {3 * nb + 5, 2 * nb}};
    for (const auto &s : shapes) {
        SCOPED_TRACE(::testing::Message() << s.m << " x " << s.n);
        const int ld = s.m + 5, offset = 3;
        const std::vector<T> host =
            randomValues<T>(size_t(offset + ld * s.n + 2), unsigned(s.m * 31 + s.n));
        Array<T> a = deviceOf(host);
        const int k = std::min(s.m, s.n);
        // Pivots count from 1, so an entry left at -1 cannot pass for a real one. They are
        // compared before the factors, because a different row choice would make an element-wise
        // comparison meaningless.
        std::vector<int> ipiv(size_t(k), -1), want(size_t(k), -1);
        int info = -9;
        ASSERT_EQ(0, magma_getrf_gpu<T>(s.m, s.n, memOf(a), offset, ld, ipiv.data(),
                                        activeQueue()(), &info));
        std::vector<T> ref = host;
        ASSERT_EQ(0, cpu::getrfHost<T>(s.m, s.n, ref.data() + offset, ld, want.data()));
        EXPECT_EQ(want, ipiv);
        const std::vector<T> got = hostOf(a);
        double worst = 0;
        for (size_t e = 0; e < got.size(); ++e) {
            // The signed type keeps elements before the offset negative instead of wrapping. With
            // m = 31 and ld = 36, element 40 has rel 37, row 1 of column 1, and is inside; element
            // 34 has rel 31, the first spare row of column 0, and must be unchanged.
            const long rel = long(e) - offset;
            const bool inside = rel >= 0 && rel < long(ld) * s.n && rel % ld < s.m;
            if (inside)
                worst = std::max(worst, absDiff(got[e], ref[e]));
            else
                ASSERT_TRUE(ocltest::sameValue(host[e], got[e])) << "element " << e;
        }
        EXPECT_LE(worst, 200.0 * eps<T>() * double(std::max(s.m, s.n)));
    }
}

// An exactly zero pivot is reported (1-based, in the whole matrix) and
// the factorization is still complete: it equals the host library's.
TYPED_TEST(MagmaLuTyped, ReportsTheFirstZeroPivotAsAResult) {
    using T = TypeParam;
    const int nb = magma_getrf_block_size<T>(1);
    // The second column lies beyond the first nb, so its index within a panel is not its index in
    // the matrix: with nb 32, column 34 is third in its panel, yet 35 must be reported.
    for (int zeroColumn : {0, nb + 2}) {
        const int n = 2 * nb + 1;
        SCOPED_TRACE(zeroColumn);
        std::vector<T> host = randomValues<T>(size_t(n) * n, 5u);
        // A zero column: the pivot there is exactly zero after any update.
        for (int i = 0; i < n; ++i) host[size_t(i + zeroColumn * n)] = val<T>(0);
        Array<T> a = deviceOf(host);
        std::vector<int> ipiv(static_cast<size_t>(n)), want(static_cast<size_t>(n));
        int info = 0;
        EXPECT_EQ(zeroColumn + 1,
                  magma_getrf_gpu<T>(n, n, memOf(a), 0, n, ipiv.data(), activeQueue()(), &info));
        EXPECT_EQ(zeroColumn + 1, info);
        std::vector<T> ref = host;
        EXPECT_EQ(zeroColumn + 1, cpu::getrfHost<T>(n, n, ref.data(), n, want.data()));
        EXPECT_EQ(want, ipiv);
        const std::vector<T> got = hostOf(a);
        double worst = 0;
        for (size_t e = 0; e < got.size(); ++e) worst = std::max(worst, absDiff(got[e], ref[e]));
        EXPECT_LE(worst, 200.0 * eps<T>() * n);
    }
    // A singular matrix below the panel width, factored on the host.
    std::vector<T> small(9, val<T>(1));
    Array<T> a = deviceOf(small);
    int ipiv[3], info = 0;
    // Eliminating the first column of a matrix of ones leaves a 2 x 2 block of zeros. Pivots 2 and
    // 3 are then both zero, and the first of them is reported.
    EXPECT_EQ(2, magma_getrf_gpu<T>(3, 3, memOf(a), 0, 3, ipiv, activeQueue()(), &info));
}

// op(A) X = B from the device factors returns X for one and several
// right-hand sides, B from an offset with its own leading dimension.
TYPED_TEST(MagmaLuTyped, SolvesWithTheFactorsInEveryTransposition) {
    using T = TypeParam;
    const int nb = magma_getrf_block_size<T>(1), n = nb + 1;
    // The factorization overwrites the device matrix, so this host copy stays the source for
    // building B. The factors and pivots are computed once and shared by all six solves.
    const std::vector<T> a0 = randomValues<T>(size_t(n) * n, 11u);
    Array<T> a = deviceOf(a0);
    std::vector<int> ipiv(static_cast<size_t>(n));
    int info = 0;
    ASSERT_EQ(0, magma_getrf_gpu<T>(n, n, memOf(a), 0, n, ipiv.data(), activeQueue()(), &info));
    // Gives element (i, j) of op(A) from the unfactored matrix. For real types the conjugate
    // branch is not compiled, and MagmaConjTrans gives the plain transpose.
    auto at = [&](int i, int j, magma_trans_t t) {
        const T v = t == MagmaNoTrans ? a0[size_t(i + j * n)] : a0[size_t(j + i * n)];
        if constexpr (isCplx<T>())
            if (t == MagmaConjTrans) return val<T>(double(v.s[0]), -double(v.s[1]));
        return v;
    };
    for (magma_trans_t t : {MagmaNoTrans, MagmaTrans, MagmaConjTrans})
        for (int nrhs : {1, 3}) {
            SCOPED_TRACE(::testing::Message() << "trans " << int(t) << " nrhs " << nrhs);
            const int ldb = n + 2, offset = 1;
            const std::vector<T> x = randomValues<T>(size_t(n) * nrhs, 3u);
            std::vector<T> b(size_t(offset + ldb * nrhs), val<T>(4));
            for (int c = 0; c < nrhs; ++c)
                for (int i = 0; i < n; ++i) {
                    // Sums run in double even for the single-precision types, so B is rounded to T
                    // only once per element.
                    double re = 0, im = 0;
                    for (int k = 0; k < n; ++k) {
                        const T p = at(i, k, t), q = x[size_t(k + c * n)];
                        if constexpr (isCplx<T>()) {
                            re += double(p.s[0]) * q.s[0] - double(p.s[1]) * q.s[1];
                            im += double(p.s[0]) * q.s[1] + double(p.s[1]) * q.s[0];
                        } else {
                            re += double(p) * double(q);
                        }
                    }
                    b[size_t(offset + i + c * ldb)] = val<T>(re, im);
                }
            Array<T> db = deviceOf(b);
            ASSERT_EQ(0, magma_getrs_gpu<T>(t, n, nrhs, memOf(a), 0, n, ipiv.data(), memOf(db),
                                            offset, ldb, activeQueue()(), &info));
            const std::vector<T> got = hostOf(db);
            double worst = 0;
            for (int c = 0; c < nrhs; ++c)
                for (int i = 0; i < n; ++i)
                    worst = std::max(
                        worst, absDiff(got[size_t(offset + i + c * ldb)], x[size_t(i + c * n)]));
            // The solve leaves X in B's place. X itself is compared, not a residual, so the bound
            // must leave room for the conditioning of the random matrix.
            EXPECT_LE(worst, 1e4 * eps<T>() * n);
            EXPECT_TRUE(ocltest::sameValue(b[0], got[0]));
            // This is the first of the two spare elements below B's first column; the check before
            // it covers the element ahead of the offset.
            EXPECT_TRUE(ocltest::sameValue(b[size_t(offset + n)], got[size_t(offset + n)]));
        }
}

}  // namespace
