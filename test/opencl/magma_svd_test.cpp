// The hybrid bidiagonal reduction of the OpenCL library against the host
// library's, at the crossover to the host and beyond, tall and wide; and
// the decomposition built on it: its singular values against the host
// decomposition's, its factors reproducing the matrix, and matrices whose
// magnitude needs scaling.
#include "magma_test_util.hpp"

#include <Array.hpp>
#include <linalg/host_lapack.hpp>
#include <linalg/library.hpp>
#include <linalg/magma/gebrd.hpp>
#include <platform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace opencl;
using namespace magmatest;

namespace {

template <typename T>
Array<T> matrixOf(const std::vector<T> &host, int m, int n) {
    return arrayFromHostData<T>(ql::dim4(m, n, 1, 1), host.data());
}

TEST(MagmaGebrd, LengthQueryAndRefusedArguments) {
    std::vector<float> a(16, 1.0f), work(1000, -1.0f), d(4), e(4), tq(4), tp(4);
    Array<float> da = matrixOf(a, 4, 4);
    cl_mem mem = (*da.get())();
    const struct {
        int m, n, lda, lwork, info;
    } cases[] = {{4, 4, 4, -1, 0},   {-1, 4, 4, 256, -1}, {4, -1, 4, 256, -2},
                 {4, 4, 3, 256, -4}, {4, 4, 4, 255, -10}, {0, 4, 1, 128, 0}};
    for (const auto &c : cases) {
        int info = 9;
        EXPECT_EQ(c.info, magma_gebrd_hybrid<float>(c.m, c.n, a.data(), c.lda, mem, 0, 4, d.data(),
                                                    e.data(), tq.data(), tp.data(), work.data(),
                                                    c.lwork, activeQueue()(), &info, false));
        EXPECT_EQ(c.info, info);
        if (c.info == 0) {
            EXPECT_EQ(c.m == 0 ? 1.0f : 256.0f, work[0]);
        }
    }
    EXPECT_EQ(std::vector<float>(16, 1.0f), a);
}

template <typename T>
class MagmaSvdTyped : public ::testing::Test {};
using MagmaSvdTypes = ::testing::Types<float, double, cdouble, cfloat>;
TYPED_TEST_SUITE(MagmaSvdTyped, MagmaSvdTypes);

// The reduction equals the host library's: entirely on the host at
// min(m, n) = 128, one and two device panels beyond, tall and wide.
TYPED_TEST(MagmaSvdTyped, ReductionMatchesTheHostLibrary) {
    using T = TypeParam;
    using R = RealOf<T>;
    const struct { int m, n; } shapes[] = {{140, 128}, {129, 129}, {170, 161}, {150, 190}};
    for (const auto &s : shapes) {
        SCOPED_TRACE(::testing::Message() << s.m << " x " << s.n);
        const int k = std::min(s.m, s.n), lwork = 32 * (s.m + s.n);
        const std::vector<T> host = randomValues<T>(size_t(s.m) * s.n, unsigned(s.m + s.n));
        Array<T> da = matrixOf(host, s.m, s.n);
        std::vector<T> a = host, ref = host, tq(k), tp(k), rtq(k), rtp(k), work(lwork);
        std::vector<R> d(k), e(k), rd(k), re(k);
        int info = -9;
        ASSERT_EQ(0, magma_gebrd_hybrid<T>(s.m, s.n, a.data(), s.m, (*da.get())(), 0, s.m, d.data(),
                                           e.data(), tq.data(), tp.data(), work.data(), lwork,
                                           activeQueue()(), &info, false));
        ASSERT_EQ(0, cpu::gebrdHost<T>(s.m, s.n, ref.data(), s.m, rd.data(), re.data(), rtq.data(),
                                       rtp.data(), work.data(), lwork));
        const double tol = 200.0 * eps<T>() * std::max(s.m, s.n);
        double worst = 0;
        for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, absDiff(a[i], ref[i]));
        for (int i = 0; i < k; ++i) {
            worst = std::max(worst, std::fabs(double(d[size_t(i)]) - double(rd[size_t(i)])));
            worst = std::max(worst, absDiff(tq[size_t(i)], rtq[size_t(i)]));
            worst = std::max(worst, absDiff(tp[size_t(i)], rtp[size_t(i)]));
            if (i + 1 < k)
                worst = std::max(worst, std::fabs(double(e[size_t(i)]) - double(re[size_t(i)])));
        }
        EXPECT_LE(worst, tol);
    }
}

// The decomposition of the device path: singular values as the host
// decomposition gives them, U S V^H reproducing the matrix.
TYPED_TEST(MagmaSvdTyped, DecompositionReproducesTheMatrix) {
    using T = TypeParam;
    using R = RealOf<T>;
    for (const auto &shape : {std::pair<int, int>{20, 7}, std::pair<int, int>{150, 131}}) {
        const int m = shape.first, n = shape.second;
        SCOPED_TRACE(::testing::Message() << m << " x " << n);
        const std::vector<T> host = randomValues<T>(size_t(m) * n, 4u);
        Array<T> a = matrixOf(host, m, n), a2 = matrixOf(host, m, n);
        Array<R> s = emptyArray<R>(ql::dim4(n, 1, 1, 1)), s2 = emptyArray<R>(ql::dim4(n, 1, 1, 1));
        Array<T> u = emptyArray<T>(ql::dim4(m, m, 1, 1)), vt = emptyArray<T>(ql::dim4(n, n, 1, 1));
        Array<T> u2 = emptyArray<T>(ql::dim4(m, m, 1, 1)),
                 vt2 = emptyArray<T>(ql::dim4(n, n, 1, 1));
        ASSERT_EQ(0, lapack::gesvd<T>(a, s, u, vt));
        ASSERT_EQ(0, cpu::gesdd<T>(a2, s2, u2, vt2));
        const std::vector<R> sv = hostOf(s), want = hostOf(s2);
        const double tol = 100.0 * eps<T>() * m;
        for (int i = 0; i < n; ++i)
            EXPECT_LE(std::fabs(double(sv[size_t(i)]) - double(want[size_t(i)])), tol * want[0]);
        const std::vector<T> uh = hostOf(u), vh = hostOf(vt);
        double worst = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) {
                double re = 0, im = 0;
                for (int l = 0; l < n; ++l) {
                    const T p = uh[size_t(i + l * m)], q = vh[size_t(l + j * n)];
                    const double sl = double(sv[size_t(l)]);
                    if constexpr (isCplx<T>()) {
                        re += sl * (double(p.s[0]) * q.s[0] - double(p.s[1]) * q.s[1]);
                        im += sl * (double(p.s[0]) * q.s[1] + double(p.s[1]) * q.s[0]);
                    } else {
                        re += sl * double(p) * double(q);
                    }
                }
                worst = std::max(worst, absDiff(val<T>(re, im), host[size_t(i + j * m)]));
            }
        EXPECT_LE(worst, tol * want[0]);
    }
}

// The scaling takes the largest modulus: a column whose largest element
// is tiny but whose largest modulus is huge is scaled down, not up into an
// overflow; a tiny matrix is scaled up and its values back down.
TEST(MagmaSvd, ScalesByTheLargestModulus) {
    const struct {
        std::vector<double> column;
        double value;
    } cases[] = {{{-1e200, -1e-200}, 1e200}, {{3e-200, 4e-200}, 5e-200}, {{0.0, 0.0}, 0.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        Array<double> a = matrixOf(c.column, 2, 1);
        Array<double> s = emptyArray<double>(ql::dim4(1, 1, 1, 1));
        Array<double> u = emptyArray<double>(ql::dim4(2, 2, 1, 1));
        Array<double> vt = emptyArray<double>(ql::dim4(1, 1, 1, 1));
        ASSERT_EQ(0, lapack::gesvd<double>(a, s, u, vt));
        const double got = hostOf(s)[0];
        EXPECT_TRUE(std::isfinite(got));
        EXPECT_NEAR(c.value, got, 1e-12 * c.value);
    }
}

}  // namespace
