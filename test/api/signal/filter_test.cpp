// FIR and IIR filtering in both libraries against a direct-form host
// filter: impulse and step responses, batched signals, per-column filters
// and feedback sets (shared ones broadcast), long filters and long feedback
// sets, complex coefficients, the single-coefficient road, and the
// refusals (types, numbers of dimensions, extents, batch layouts), each
// leaving nothing behind.
#include "complex_values.hpp"

#include <algorithm>
#include <complex>
#include <string>
#include <vector>

namespace {

using namespace apitest;
using cd = std::complex<double>;
using Dims = std::vector<dim_t>;

dim_t at(const Dims &d, int i) { return i < int(d.size()) ? d[size_t(i)] : 1; }

// The direct form, column by column: y[n] = (sum_k b[k] x[n - k] - sum_k>=1
// a[k] y[n - k]) / a[0]. A coefficient array with one column serves every
// signal column; otherwise column j of b (a) serves output column j, and a
// signal of one column is filtered by every column of b.
template <typename T>
std::vector<T> direct(const std::vector<T> &b, const Dims &bd, const std::vector<T> &a,
                      const Dims &ad, const std::vector<T> &x, const Dims &xd, Dims &yd) {
    const dim_t n = at(xd, 0), nb = at(bd, 0), na = at(ad, 0);
    const dim_t xc = at(xd, 1) * at(xd, 2) * at(xd, 3), bc = at(bd, 1) * at(bd, 2) * at(bd, 3),
                ac = at(ad, 1) * at(ad, 2) * at(ad, 3);
    const dim_t cols = std::max(xc, bc);
    yd = {n, xc >= bc ? at(xd, 1) : at(bd, 1), xc >= bc ? at(xd, 2) : at(bd, 2),
          xc >= bc ? at(xd, 3) : at(bd, 3)};
    std::vector<T> y(size_t(n * cols));
    for (dim_t c = 0; c < cols; c++) {
        const dim_t xo = (xc == 1 ? 0 : c) * n, bo = (bc == 1 ? 0 : c) * nb,
                    ao = (ac == 1 ? 0 : c) * na;
        std::vector<cd> out(static_cast<size_t>(n));
        for (dim_t i = 0; i < n; i++) {
            cd v = 0;
            for (dim_t k = 0; k < nb && k <= i; k++)
                v += toCd(b[size_t(bo + k)]) * toCd(x[size_t(xo + i - k)]);
            for (dim_t k = 1; k < na && k <= i; k++)
                v -= toCd(a[size_t(ao + k)]) * out[size_t(i - k)];
            out[size_t(i)] = v / toCd(a[size_t(ao)]);
            y[size_t(c * n + i)] = fromCd<T>(out[size_t(i)]);
        }
    }
    return y;
}

template <typename T>
void expectClose(const std::vector<T> &expected, const std::vector<T> &got,
                 const std::string &what) {
    ASSERT_EQ(expected.size(), got.size()) << what;
    const bool single = std::is_same<T, float>::value || std::is_same<T, CFloat>::value;
    for (size_t i = 0; i < got.size(); i++) {
        const cd e = toCd(expected[i]), g = toCd(got[i]);
        ASSERT_LE(std::abs(e - g), (single ? 2e-4 : 1e-10) * (1 + std::abs(e)))
            << what << ": element " << i << " expected " << expected[i] << " got " << got[i];
    }
}

template <typename T>
std::vector<T> valuesOf(size_t n, int seed, double scale) {
    std::vector<T> v(n);
    for (size_t i = 0; i < n; i++) {
        const double re = double(int((i * 5 + size_t(seed) * 3) % 9) - 4) * scale;
        const double im = double(int((i + size_t(seed)) % 3) - 1) * scale;
        v[i] = fromCd<T>(cd(re, im));
    }
    return v;
}

// Feedback sets that keep the filter stable: a[0] of 2 (or 2 + i), later
// coefficients small.
template <typename T>
std::vector<T> feedback(dim_t na, dim_t sets, int seed) {
    std::vector<T> a(size_t(na * sets));
    for (dim_t s = 0; s < sets; s++)
        for (dim_t k = 0; k < na; k++)
            a[size_t(s * na + k)] =
                k == 0 ? fromCd<T>(cd(2, 1)) : fromCd<T>(cd(0.3 / double(k + s + seed), 0.1));
    return a;
}

struct Layout {
    Dims x, b, a;
};

template <typename T>
class FirIirTyped : public ::testing::Test {};
using FilterTypes = ::testing::Types<float, double, CFloat, CDouble>;
TYPED_TEST_SUITE(FirIirTyped, FilterTypes);

// IIR (and FIR, with a = [1]) over batched signals, per-column filters and
// feedback sets, and feedback sets longer than the signal.
TYPED_TEST(FirIirTyped, MatchesDirectForm) {
    using T = TypeParam;
    const std::vector<Layout> layouts = {
        {{20}, {3}, {2}},       {{17, 3}, {4}, {3}},    {{17, 3}, {4, 3}, {3, 3}},
        {{16}, {3, 2}, {5, 2}}, {{9, 2, 2}, {2}, {12}}, {{300}, {131}, {4}},
        {{40}, {5}, {70}},
    };
    for (const Layout &l : layouts) {
        const std::vector<T> x = valuesOf<T>(size_t(at(l.x, 0) * at(l.x, 1) * at(l.x, 2)), 1, 1);
        const std::vector<T> b = valuesOf<T>(size_t(at(l.b, 0) * at(l.b, 1)), 2, 0.25);
        const std::vector<T> a = feedback<T>(at(l.a, 0), at(l.a, 1), 1);
        Handle hx = hostArray<T>(x, l.x), hb = hostArray<T>(b, l.b), ha = hostArray<T>(a, l.a);
        const std::string what = "x " + std::to_string(l.x[0]) + ", b " + std::to_string(l.b[0]) +
                                 ", a " + std::to_string(l.a[0]);
        Handle y;
        ASSERT_EQ(QL_SUCCESS, ql_iir(y.out(), hb, ha, hx)) << what << ": " << lastError();
        Dims yd;
        const std::vector<T> want = direct(b, l.b, a, l.a, x, l.x, yd);
        EXPECT_EQ(yd, dimsOf(y)) << what;
        expectClose(want, readBack<T>(y), "iir, " + what);
        const std::vector<T> one = {fromCd<T>(cd(1, 0))};
        ASSERT_EQ(QL_SUCCESS, ql_fir(y.out(), hb, hx)) << what << ": " << lastError();
        expectClose(direct(b, l.b, one, {1}, x, l.x, yd), readBack<T>(y), "fir, " + what);
    }
}

// Known responses: an impulse through 1 / (1 - 0.5 z^-1), every sample
// divided by a[0], a single coefficient of 2 as FIR with b / 2, delays and
// a step.
TEST(Filter, KnownResponses) {
    Handle impulse = hostArray<float>({1, 0, 0, 0, 0}, {5});
    Handle one = hostArray<float>({1}, {1});
    Handle half = hostArray<float>({1, -0.5f}, {2});
    Handle y;
    ASSERT_EQ(QL_SUCCESS, ql_iir(y.out(), one, half, impulse)) << lastError();
    EXPECT_EQ((std::vector<float>{1, 0.5f, 0.25f, 0.125f, 0.0625f}), readBack<float>(y));
    Handle x24 = hostArray<float>({2, 4}, {2});
    Handle a20 = hostArray<float>({2, 0}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_iir(y.out(), one, a20, x24)) << lastError();
    EXPECT_EQ((std::vector<float>{1, 2}), readBack<float>(y));
    Handle two = hostArray<float>({2}, {1});
    Handle b3 = hostArray<float>({1, 2, 4}, {3});
    ASSERT_EQ(QL_SUCCESS, ql_iir(y.out(), b3, two, impulse)) << lastError();
    EXPECT_EQ((std::vector<float>{0.5f, 1, 2, 0, 0}), readBack<float>(y));
    Handle delay = hostArray<float>({0, 1}, {2});
    Handle step = hostArray<float>({1, 1, 1, 1}, {4});
    ASSERT_EQ(QL_SUCCESS, ql_fir(y.out(), delay, step)) << lastError();
    EXPECT_EQ((std::vector<float>{0, 1, 1, 1}), readBack<float>(y));
    ASSERT_EQ(QL_SUCCESS, ql_fir(y.out(), one, step)) << lastError();
    EXPECT_EQ((Dims{4, 1, 1, 1}), dimsOf(y));
    // A filter longer than the signal still gives the signal's length.
    Handle longer = hostArray<float>(std::vector<float>(9, 1.f), {9});
    ASSERT_EQ(QL_SUCCESS, ql_fir(y.out(), longer, step)) << lastError();
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), readBack<float>(y));
    // Integer data runs the FIR road with a single coefficient.
    Handle ix = hostArray<int>({1, 2, 3}, {3}), ib = hostArray<int>({2}, {1});
    Handle ia = hostArray<int>({1}, {1});
    ASSERT_EQ(QL_SUCCESS, ql_iir(y.out(), ib, ia, ix)) << lastError();
    EXPECT_EQ((std::vector<int>{2, 4, 6}), readBack<int>(y));
    // Complex a[0] = 2i divides like a product with -0.5i.
    Handle cx = hostArray<CFloat>({CFloat{1, 0}, CFloat{0, 0}}, {2});
    Handle cb = hostArray<CFloat>({CFloat{1, 0}}, {1});
    Handle ca = hostArray<CFloat>({CFloat{0, 2}, CFloat{0, 0}}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_iir(y.out(), cb, ca, cx)) << lastError();
    EXPECT_EQ((std::vector<CFloat>{CFloat{0, -0.5f}, CFloat{0, 0}}), readBack<CFloat>(y));
}

TEST(Filter, Refusals) {
    Handle x = hostArray<float>(std::vector<float>(300, 1.f), {100, 3});
    Handle b54 = hostArray<float>(std::vector<float>(20, 1.f), {5, 4});
    Handle a24 = hostArray<float>(std::vector<float>(8, 1.f), {2, 4});
    Handle a2 = hostArray<float>({1, 0.5f}, {2});
    Handle b5 = hostArray<float>(std::vector<float>(5, 1.f), {5});
    Handle b53 = hostArray<float>(std::vector<float>(15, 1.f), {5, 3});
    Handle a22 = hostArray<float>(std::vector<float>(4, 1.f), {2, 2});
    Handle ad = hostArray<double>({1, 0.5}, {2});
    Handle bd = hostArray<double>(std::vector<double>(5, 1.0), {5});
    Handle xi = hostArray<int>(std::vector<int>(10, 1), {10});
    Handle bi = hostArray<int>({1}, {1});
    Handle ai = hostArray<int>({1, 1}, {2});
    Handle y;
    size_t before = 0, after = 0;
    ASSERT_EQ(QL_SUCCESS, ql_device_mem_info(nullptr, nullptr, nullptr, &before));
    const auto run = [&](const char *what, ql_err got, ql_err want, const char *text) {
        EXPECT_EQ(want, got) << what;
        if (text) {
            EXPECT_NE(std::string::npos, lastError().find(text)) << what << ": " << lastError();
        }
    };
    run("f64 a", ql_iir(y.out(), b5, ad, x), QL_ERR_INVALID_ARGUMENT, "ainfo.getType() == xtype");
    run("f64 b", ql_iir(y.out(), bd, a2, x), QL_ERR_INVALID_ARGUMENT, "binfo.getType() == xtype");
    run("1-D a, 2-D b", ql_iir(y.out(), b54, a2, x), QL_ERR_INVALID_ARGUMENT,
        "binfo.ndims() == ainfo.ndims()");
    run("b 5 x 4, x 100 x 3", ql_iir(y.out(), b54, a24, x), QL_ERR_INVALID_ARGUMENT,
        "bdims[i] == xdims[i]");
    run("s32 with two feedback coefficients", ql_iir(y.out(), bi, ai, xi), QL_ERR_UNSUPPORTED_TYPE,
        nullptr);
    // Two feedback sets for three output columns: neither equal nor one.
    run("a 2 x 2, x 100 x 3", ql_iir(y.out(), b53, a22, x), QL_ERR_INVALID_ARGUMENT,
        "adims[i] == cdims[i]");
    run("null out", ql_iir(nullptr, b5, a2, x), QL_ERR_INVALID_ARGUMENT, nullptr);
    run("fir, null out", ql_fir(nullptr, b5, x), QL_ERR_INVALID_ARGUMENT, nullptr);
    run("fir, batch extents 4 and 3", ql_fir(y.out(), b54, x), QL_ERR_INVALID_ARGUMENT, nullptr);
    EXPECT_EQ(nullptr, y.get());
    ASSERT_EQ(QL_SUCCESS, ql_device_mem_info(nullptr, nullptr, nullptr, &after));
    EXPECT_EQ(before, after) << "a refused call left buffers in use";
}

}  // namespace
