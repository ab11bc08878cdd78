// The QR of the OpenCL library that keeps its block-reflector factors on
// the device, with the generation and the application of its Q, against
// the host library at the panel boundaries, tall, square and wide, from
// offsets with leading dimensions of their own; and the arguments each of
// the three refuses.
#include "magma_test_util.hpp"

#include <linalg/host_lapack.hpp>
#include <linalg/magma/geqrf3.hpp>
#include <linalg/magma/swapdblk.hpp>
#include <platform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <vector>

using namespace opencl;
using namespace magmatest;

namespace {

using C = std::complex<double>;

template <typename T>
C toC(const T &v) {
    if constexpr (isCplx<T>())
        return C(double(v.s[0]), double(v.s[1]));
    else
        return C(double(v), 0.0);
}

// The m x n block at offset (leading dimension ld) of a host vector, dense.
template <typename T>
std::vector<C> block(const std::vector<T> &v, size_t offset, int ld, int m, int n) {
    std::vector<C> out(size_t(m) * size_t(n));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i)
            out[size_t(i) + size_t(j) * m] = toC(v[offset + size_t(i) + size_t(j) * size_t(ld)]);
    return out;
}

// The largest modulus of op(a) b - c, a m x p (op: conjugate transpose when
// asked), b p x n, c m x n, all dense.
double productError(const std::vector<C> &a, bool conjA, int m, int p, const std::vector<C> &b,
                    int n, const std::vector<C> &c) {
    double worst = 0;
    const int lda = conjA ? p : m;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) {
            C s = 0;
            for (int l = 0; l < p; ++l)
                s += (conjA ? std::conj(a[size_t(l) + size_t(i) * lda])
                            : a[size_t(i) + size_t(l) * lda]) *
                     b[size_t(l) + size_t(j) * p];
            worst = std::max(worst, std::abs(s - c[size_t(i) + size_t(j) * m]));
        }
    return worst;
}

double largestDiff(const std::vector<C> &a, const std::vector<C> &b) {
    double worst = 0;
    for (size_t e = 0; e < a.size(); ++e) worst = std::max(worst, std::abs(a[e] - b[e]));
    return worst;
}

// The size of the factor buffer the QR entry allocates.
int factorLength(int m, int n, int nb) { return nb * (2 * std::min(m, n) + (n + 31) / 32 * 32); }

TEST(MagmaGeqrf3, RefusesBadArgumentsWithNothingDone) {
    const std::vector<float> host = ocltest::sequence<float>(64);
    Array<float> a = deviceOf(host), t = deviceOf(host);
    float tau[4] = {-5, -5, -5, -5};
    const struct {
        int m, n, ldda, info;
    } factors[] = {{-1, 2, 1, -1}, {2, -1, 2, -2}, {3, 3, 2, -4},
                   {0, 3, 0, -4},  {0, 3, 1, 0},   {3, 0, 3, 0}};
    for (const auto &c : factors) {
        int info = 9;
        EXPECT_EQ(c.info, magma_geqrf3_gpu<float>(c.m, c.n, memOf(a), 0, c.ldda, tau, memOf(t), 0,
                                                  activeQueue()(), &info));
        EXPECT_EQ(c.info, info);
    }
    const struct {
        int m, n, k, ldda, nb, info;
    } generates[] = {{-1, 0, 0, 1, 4, -1}, {2, 3, 1, 2, 4, -2},  {3, -1, 0, 3, 4, -2},
                     {3, 2, 3, 3, 4, -3},  {3, 2, -1, 3, 4, -3}, {3, 2, 1, 2, 4, -5},
                     {3, 2, 1, 3, 0, -8},  {3, 0, 0, 3, 4, 0}};
    for (const auto &c : generates) {
        int info = 9;
        EXPECT_EQ(c.info, magma_ungqr_gpu<float>(c.m, c.n, c.k, memOf(a), 0, c.ldda, tau, memOf(t),
                                                 0, c.nb, activeQueue()(), &info));
        EXPECT_EQ(c.info, info);
    }
    // Every refusal, and the length query, leave the length in hwork[0].
    const struct {
        int side, trans, m, n, k, ldda, lddc, lwork, nb, info;
    } applies[] = {{140, 113, 4, 2, 2, 4, 4, 99, 4, -1},  {141, 112, 4, 2, 2, 4, 4, 99, 4, -2},
                   {141, 113, -1, 2, 2, 4, 4, 99, 4, -3}, {141, 113, 4, -1, 2, 4, 4, 99, 4, -4},
                   {141, 113, 4, 2, 5, 4, 4, 99, 4, -5},  {142, 113, 4, 2, 3, 4, 4, 99, 4, -5},
                   {141, 113, 4, 2, 2, 3, 4, 99, 4, -7},  {141, 113, 4, 2, 2, 4, 3, 99, 4, -10},
                   {141, 113, 4, 2, 2, 4, 4, 1, 4, -12},  {141, 113, 4, 2, 2, 4, 4, 15, 4, -12},
                   {141, 113, 4, 2, 2, 4, 4, 99, 0, -14}, {141, 113, 4, 2, 2, 4, 4, -1, 4, 0}};
    for (const auto &c : applies) {
        SCOPED_TRACE(::testing::Message() << "expecting " << c.info);
        int info = 9;
        float hwork[2] = {-5, -5};
        EXPECT_EQ(c.info,
                  magma_unmqr_gpu<float>(static_cast<magma_side_t>(c.side),
                                         static_cast<magma_trans_t>(c.trans), c.m, c.n, c.k,
                                         memOf(a), 0, c.ldda, tau, memOf(a), 0, c.lddc, hwork,
                                         c.lwork, memOf(t), 0, c.nb, activeQueue()(), &info));
        EXPECT_EQ(c.info, info);
        EXPECT_GE(hwork[0], 1.f);
    }
    // The length the query answers for 100 x 3 and 60 reflectors of 32.
    float answer = 0;
    int info = 9;
    EXPECT_EQ(0, magma_unmqr_gpu<float>(MagmaLeft, MagmaConjTrans, 100, 3, 60, memOf(a), 0, 100,
                                        tau, memOf(a), 0, 100, &answer, -1, memOf(t), 0, 32,
                                        activeQueue()(), &info));
    // At least the product of the rows from the first reflector of the
    // host block on and the columns of C and two blocks; more when the host
    // library asks for more.
    EXPECT_LE(4824.f, answer);
    // An empty product asks for one element.
    EXPECT_EQ(
        0, magma_unmqr_gpu<float>(MagmaLeft, MagmaConjTrans, 4, 2, 0, memOf(a), 0, 4, tau, memOf(a),
                                  0, 4, &answer, 2, memOf(t), 0, 4, activeQueue()(), &info));
    EXPECT_EQ(1.f, answer);
    EXPECT_EQ(-5, tau[0]);
    EXPECT_EQ(host, hostOf(a));
    EXPECT_EQ(host, hostOf(t));
}

template <typename T>
class MagmaQr3Typed : public ::testing::Test {};
using MagmaQr3Types = ::testing::Types<float, double, cdouble, cfloat>;
TYPED_TEST_SUITE(MagmaQr3Typed, MagmaQr3Types);

// At the panel boundaries, tall, square and wide: the reflectors and tau
// equal the host library's once the R blocks are put back from the factor
// buffer; Q^H C and Q (Q^H C) from the left, C Q and (C Q) Q^H from the
// right match the host library and give C back; the Q formed in place has
// orthonormal columns and Q R = A. Elements outside the matrices stay.
TYPED_TEST(MagmaQr3Typed, FactorsAppliesAndFormsQAtThePanelBoundaries) {
    using T = TypeParam;
    const int nb = magma_geqrf_block_size<T>(1);
    const struct {
        int m, n;
    } shapes[] = {{nb - 1, nb - 1},     {nb, nb},
                  {nb + 1, nb + 1},     {2 * nb + 1, 2 * nb + 1},
                  {2 * nb + 9, 2 * nb}, {3 * nb + 7, nb + 1},
                  {nb + 5, 2 * nb + 9}};
    for (const auto &s : shapes) {
        SCOPED_TRACE(::testing::Message() << s.m << " x " << s.n);
        const int m = s.m, n = s.n, k = std::min(m, n), x = std::max(m, n);
        const int ld = m + 3, offset = 2, tOffset = 5, p = 3;
        ASSERT_EQ(nb, magma_geqrf_block_size<T>(m));
        const double tol = 60.0 * eps<T>() * double(x);
        // The matrix, padded with zero columns to a square when it is tall.
        std::vector<T> host = randomValues<T>(size_t(offset + ld * x + 1), unsigned(m * 7 + n));
        for (int j = n; j < x; ++j)
            for (int i = 0; i < m; ++i) host[size_t(offset + i + j * ld)] = val<T>(0);
        Array<T> a = deviceOf(host);
        const std::vector<T> tHost(size_t(tOffset + factorLength(m, n, nb) + 4), val<T>(7, 7));
        Array<T> t = deviceOf(tHost);
        std::vector<T> tau(static_cast<size_t>(k));
        int info = -9;
        ASSERT_EQ(0, magma_geqrf3_gpu<T>(m, n, memOf(a), offset, ld, tau.data(), memOf(t), tOffset,
                                         activeQueue()(), &info));

        // The host library's factorization of the same matrix.
        std::vector<T> ref = host, wantTau(static_cast<size_t>(k));
        std::vector<T> work(size_t(cpu::geqrfWorkSize<T>(m, n)));
        ASSERT_EQ(0, cpu::geqrfHost<T>(m, n, ref.data() + offset, ld, wantTau.data(), work.data(),
                                       int(work.size())));
        std::vector<T> got = hostOf(a);
        for (size_t e = 0; e < got.size(); ++e) {
            const long rel = long(e) - offset;
            if (rel < 0 || rel >= long(ld) * x || rel % ld >= m) {
                ASSERT_TRUE(ocltest::sameValue(host[e], got[e])) << "element " << e;
            }
        }
        // The blocked panels keep R's diagonal blocks in the factor buffer
        // and the unit triangle in the matrix.
        const std::vector<T> factors = hostOf(t);
        int blockedEnd = 0;
        if (1 < nb && nb < k)
            while (blockedEnd < k - nb) blockedEnd += nb;
        std::vector<T> lapackLayout = got;
        for (int i = 0; i < blockedEnd; i += nb)
            for (int c = 0; c < nb; ++c)
                for (int r = 0; r < nb; ++r) {
                    const size_t e = size_t(offset + i + r + (i + c) * ld);
                    if (r > c) continue;
                    EXPECT_TRUE(ocltest::sameValue(val<T>(r == c ? 1 : 0), got[e]));
                    lapackLayout[e] = factors[size_t(tOffset + k * nb + (i + c) * nb + r)];
                }
        EXPECT_LE(largestDiff(block(lapackLayout, offset, ld, m, n), block(ref, offset, ld, m, n)),
                  tol);
        for (int i = 0; i < k; ++i) EXPECT_LE(absDiff(tau[size_t(i)], wantTau[size_t(i)]), tol);
        const std::vector<C> A0 = block(host, offset, ld, m, n);

        // Q^H C against the host library, then Q brings C back.
        const int ldc = m + 1;
        const std::vector<T> cHost = randomValues<T>(size_t(ldc * p), 5u);
        Array<T> c = deviceOf(cHost);
        int lwork = -1;
        T query;
        ASSERT_EQ(0, magma_unmqr_gpu<T>(MagmaLeft, MagmaConjTrans, m, p, k, memOf(a), offset, ld,
                                        tau.data(), memOf(c), 0, ldc, &query, lwork, memOf(t),
                                        tOffset, nb, activeQueue()(), &info));
        lwork = int(toC(query).real());
        std::vector<T> hwork(static_cast<size_t>(lwork));
        ASSERT_EQ(0, magma_unmqr_gpu<T>(MagmaLeft, MagmaConjTrans, m, p, k, memOf(a), offset, ld,
                                        tau.data(), memOf(c), 0, ldc, hwork.data(), lwork, memOf(t),
                                        tOffset, nb, activeQueue()(), &info));
        std::vector<T> want = cHost, lwk(size_t(64) * size_t(std::max(m, p)) + 64);
        const char h = isCplx<T>() ? 'C' : 'T';
        ASSERT_EQ(0, cpu::ormqrHost<T>('L', h, m, p, k, ref.data() + offset, ld, wantTau.data(),
                                       want.data(), ldc, lwk.data(), int(lwk.size())));
        EXPECT_LE(largestDiff(block(hostOf(c), 0, ldc, m, p), block(want, 0, ldc, m, p)), tol);
        ASSERT_EQ(0, magma_unmqr_gpu<T>(MagmaLeft, MagmaNoTrans, m, p, k, memOf(a), offset, ld,
                                        tau.data(), memOf(c), 0, ldc, hwork.data(), lwork, memOf(t),
                                        tOffset, nb, activeQueue()(), &info));
        EXPECT_LE(largestDiff(block(hostOf(c), 0, ldc, m, p), block(cHost, 0, ldc, m, p)), tol);

        // From the right: C Q against the host library, then Q^H.
        const std::vector<T> dHost = randomValues<T>(size_t(p * m), 6u);
        Array<T> d = deviceOf(dHost);
        ASSERT_EQ(0, magma_unmqr_gpu<T>(MagmaRight, MagmaNoTrans, p, m, k, memOf(a), offset, ld,
                                        tau.data(), memOf(d), 0, p, &query, -1, memOf(t), tOffset,
                                        nb, activeQueue()(), &info));
        lwork = int(toC(query).real());
        hwork.assign(size_t(lwork), val<T>(0));
        ASSERT_EQ(0, magma_unmqr_gpu<T>(MagmaRight, MagmaNoTrans, p, m, k, memOf(a), offset, ld,
                                        tau.data(), memOf(d), 0, p, hwork.data(), lwork, memOf(t),
                                        tOffset, nb, activeQueue()(), &info));
        want = dHost;
        ASSERT_EQ(0, cpu::ormqrHost<T>('R', 'N', p, m, k, ref.data() + offset, ld, wantTau.data(),
                                       want.data(), p, lwk.data(), int(lwk.size())));
        EXPECT_LE(largestDiff(block(hostOf(d), 0, p, p, m), block(want, 0, p, p, m)), tol);
        ASSERT_EQ(0, magma_unmqr_gpu<T>(MagmaRight, MagmaConjTrans, p, m, k, memOf(a), offset, ld,
                                        tau.data(), memOf(d), 0, p, hwork.data(), lwork, memOf(t),
                                        tOffset, nb, activeQueue()(), &info));
        EXPECT_LE(largestDiff(block(hostOf(d), 0, p, p, m), block(dHost, 0, p, p, m)), tol);
        // Bit for bit: the unused triangles of the T factors may hold NaNs.
        const std::vector<T> factorsAfter = hostOf(t);
        EXPECT_EQ(0, std::memcmp(factors.data(), factorsAfter.data(), factors.size() * sizeof(T)))
            << "the factors are only read";

        // R from the factored matrix and its blocks, then Q in place.
        std::vector<C> R = block(lapackLayout, offset, ld, m, n);
        for (int j = 0; j < n; ++j)
            for (int i = j + 1; i < m; ++i) R[size_t(i) + size_t(j) * m] = 0;
        ASSERT_EQ(0, magma_ungqr_gpu<T>(m, m, k, memOf(a), offset, ld, tau.data(), memOf(t),
                                        tOffset, nb, activeQueue()(), &info));
        const std::vector<T> factored = got;
        got = hostOf(a);
        const std::vector<C> Q = block(got, offset, ld, m, m);
        std::vector<C> I(size_t(m) * m, 0.0);
        for (int i = 0; i < m; ++i) I[size_t(i) * (m + 1)] = 1.0;
        EXPECT_LE(productError(Q, true, m, m, Q, m, I), tol) << "Q^H Q = I";
        EXPECT_LE(productError(Q, false, m, m, R, n, A0), tol) << "Q R = A";
        for (size_t e = 0; e < got.size(); ++e) {
            const long rel = long(e) - offset;
            if (rel < 0 || rel >= long(ld) * m || rel % ld >= m) {
                ASSERT_TRUE(ocltest::sameValue(factored[e], got[e])) << "element " << e;
            }
        }
    }
}

// A wide matrix no taller than the panel is factored on the host in one
// piece, with the work its workspace query asks for, and the factor buffer
// is not written.
TEST(MagmaGeqrf3, WideMatrixOfOnePanelGetsTheWorkItNeeds) {
    const int m = magma_geqrf_block_size<cdouble>(1), n = 2 * m * m + 40;
    const std::vector<cdouble> host = randomValues<cdouble>(size_t(m) * n, 9u);
    Array<cdouble> a = deviceOf(host);
    const std::vector<cdouble> tHost(size_t(factorLength(m, n, m)), val<cdouble>(7, 7));
    Array<cdouble> t = deviceOf(tHost);
    std::vector<cdouble> tau(static_cast<size_t>(m)), wantTau(static_cast<size_t>(m));
    int info = -9;
    ASSERT_EQ(0, magma_geqrf3_gpu<cdouble>(m, n, memOf(a), 0, m, tau.data(), memOf(t), 0,
                                           activeQueue()(), &info));
    std::vector<cdouble> ref = host, work(size_t(cpu::geqrfWorkSize<cdouble>(m, n)));
    ASSERT_EQ(0, cpu::geqrfHost<cdouble>(m, n, ref.data(), m, wantTau.data(), work.data(),
                                         int(work.size())));
    const std::vector<cdouble> got = hostOf(a);
    for (size_t e = 0; e < got.size(); ++e) ASSERT_LE(absDiff(got[e], ref[e]), 1e-12) << e;
    EXPECT_EQ(tHost.size(), hostOf(t).size());
    for (const cdouble &v : hostOf(t)) ASSERT_TRUE(ocltest::sameValue(val<cdouble>(7, 7), v));
}

}  // namespace
