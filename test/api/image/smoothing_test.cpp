// Gaussian filters, the difference of Gaussians and the summed-area table in
// both libraries: the filter values against direct evaluation, the
// difference against a host convolution, the table against running sums
// for every accepted type, and the errors of their checks.
#include "filter_util.hpp"

#include <ql/image.h>

#include <cmath>
#include <string>

namespace {

using namespace filtertest;

// Reads a library filter back as a flat vector in memory order, dimension 0 fastest, so entry (i,
// j) is at i + j * rows. The checks are EXPECT because an ASSERT returns without a value, which a
// function returning a vector can't do.
std::vector<float> gaussianOf(int rows, int cols, double sr, double sc) {
    Handle g;
    EXPECT_EQ(QL_SUCCESS, ql_gaussian_kernel(g.out(), rows, cols, sr, sc)) << lastError();
    EXPECT_EQ((std::vector<dim_t>{rows, cols, 1, 1}), dimsOf(g));
    return readBack<float>(g);
}

// Compares element by element within an absolute tolerance. The size check must be an ASSERT: it
// leaves before the loop could index past the end of a shorter got. It leaves this function only,
// so the calling test goes on.
void expectNear(const std::vector<double> &want, const std::vector<float> &got, double tol,
                const std::string &what) {
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(want[i], got[i], tol) << what << " at " << i;
}

TEST(Gaussian, KnownFilters) {
    struct Case {
        int rows, cols;
        double sr, sc;
        std::vector<double> want;
    };
    // The 3 x 3 filter is the product of two 3-tap ones: 0.22561 squared is c, 0.22561 * 0.54878
    // is e and 0.54878 squared is m. Four c, four e and one m sum to 1.
    const double c = 0.0509, e = 0.12381, m = 0.30116;
    // The wanted values fit a default spread of a quarter of the size. For size 3 that is 0.75,
    // and exp(-0.5 / 0.75^2) = 0.411 is the ratio 0.22561 / 0.54878.
    const std::vector<Case> cases = {
        {1, 1, 0, 0, {1}},
        {3, 1, 0, 0, {0.22561, 0.54878, 0.22561}},
        {1, 3, 0, 0, {0.22561, 0.54878, 0.22561}},
        {3, 3, 0, 0, {c, e, c, e, m, e, c, e, c}},
        {2, 1, 0, 0, {0.5, 0.5}},
        {5, 1, 0, 0, {0.092421, 0.241376, 0.332406, 0.241376, 0.092421}},
        // A spread at or below 0 selects the default.
        {3, 1, -2, -1, {0.22561, 0.54878, 0.22561}},
    };
    for (const Case &k : cases)
        expectNear(k.want, gaussianOf(k.rows, k.cols, k.sr, k.sc), 1e-4,
                   std::to_string(k.rows) + "x" + std::to_string(k.cols));
    // Unequal explicit spreads: the direct formula, normalised.
    const int rows = 4, cols = 7;
    std::vector<double> want(size_t(rows * cols));
    double sum = 0;
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) {
            // Offsets are taken from the middle of the filter, (size - 1) / 2. With 4 rows that is
            // 1.5, between two entries, so the row offsets are -1.5, -0.5, 0.5 and 1.5. The row
            // spread 0.75 divides i and the column spread 1.5 divides j; swapping them would fail
            // the unequal case.
            const double a = (j - 3.0) / 1.5, b = (i - 1.5) / 0.75;
            sum += want[size_t(i + j * rows)] = std::exp(-0.5 * (a * a + b * b));
        }
    for (double &v : want) v /= sum;
    expectNear(want, gaussianOf(rows, cols, 0.75, 1.5), 1e-6, "4x7");
}

TEST(Gaussian, SizesBelowOneAreRefused) {
    for (const auto &rc : std::vector<std::pair<int, int>>{{0, 3}, {-1, 1}, {3, 0}, {2, -5}}) {
        // A marker that is only compared, to show that a refused call leaves the caller's output
        // as it was.
        ql_array out = reinterpret_cast<ql_array>(0x1);
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_gaussian_kernel(&out, rc.first, rc.second, 0, 0));
        EXPECT_EQ(reinterpret_cast<ql_array>(0x1), out);
        EXPECT_NE(std::string::npos, lastError().find(rc.first < 1 ? "(rows>0)" : "(cols>0)"));
    }
}

// The smoothing of every plane by the filter g (side f, centred), zero
// outside the image.
std::vector<double> hostSmooth(const std::vector<double> &in, const Dims &d,
                               const std::vector<float> &g, int f) {
    std::vector<double> out(in.size(), 0.0);
    // The side f is odd at each call, 2 * radius + 1, so c is the radius and the filter has a true
    // centre.
    const int c = f / 2;
    for (dim_t p = 0; p < d[2]; ++p)
        for (dim_t y = 0; y < d[1]; ++y)
            for (dim_t x = 0; x < d[0]; ++x) {
                double s = 0;
                for (int q = 0; q < f; ++q)
                    for (int r = 0; r < f; ++r) {
                        // The filter runs against the image, as a convolution does: with f = 3, r
                        // = 0 reads x + 1 and r = 2 reads x - 1.
                        const dim_t xx = x + c - r, yy = y + c - q;
                        // A neighbour outside the image adds nothing, and the remaining weights
                        // are not scaled up, so a constant image comes out lower near its border.
                        if (xx < 0 || yy < 0 || xx >= d[0] || yy >= d[1]) continue;
                        s += g[size_t(r + q * f)] * in[size_t(xx + yy * d[0] + p * d[0] * d[1])];
                    }
                out[size_t(x + y * d[0] + p * d[0] * d[1])] = s;
            }
    return out;
}

// Runs ql_dog and checks type, extents and values against the first smoothing minus the second,
// both worked in double on the host.
template <typename T>
void checkDog(const Dims &d, int r1, int r2, ql_dtype wantType) {
    const std::vector<T> values = imageValues<T>(count(d), r1 + 3 * r2);
    Handle in = imageOf(values, d);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_dog(out.out(), in, r1, r2)) << lastError();
    ql_dtype type = f32;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(wantType, type);
    EXPECT_EQ((std::vector<dim_t>{d[0], d[1], d[2], 1}), dimsOf(out));
    std::vector<double> host;
    for (const auto &v : asBackend(values)) host.push_back(double(v));
    // Spreads of 0 select the default. The filters come from the library itself, so their values
    // rest on the Gaussian tests; what is checked here is the convolution and the subtraction.
    // Radius 0 gives the 1 x 1 filter of 1, which leaves the image unchanged.
    const std::vector<double> s1 =
        hostSmooth(host, d, gaussianOf(2 * r1 + 1, 2 * r1 + 1, 0, 0), 2 * r1 + 1);
    const std::vector<double> s2 =
        hostSmooth(host, d, gaussianOf(2 * r2 + 1, 2 * r2 + 1, 0, 0), 2 * r2 + 1);
    std::vector<double> want(s1.size());
    for (size_t i = 0; i < want.size(); ++i) want[i] = s1[i] - s2[i];
    std::vector<float> got;
    // Double results are narrowed so that one comparison serves both types; the rounding is far
    // below the tolerance for values of this size.
    if (wantType == f64)
        for (double v : readBack<double>(out)) got.push_back(float(v));
    else
        got = readBack<float>(out);
    // The tolerance is absolute: 2e-4 * 256 = 0.0512.
    expectNear(want, got, 2e-4 * 256, "dog " + std::to_string(r1) + "," + std::to_string(r2));
}

TEST(Dog, MatchesTheHostSmoothings) {
    checkDog<float>({19, 23, 1, 1}, 1, 2, f32);
    checkDog<unsigned char>({17, 9, 1, 1}, 0, 3, f32);
    checkDog<short>({12, 15, 3, 1}, 2, 1, f32);
    checkDog<Bool8>({8, 8, 1, 1}, 1, 0, f32);
    // Radius 8 makes a filter 17 wide over a 10 x 10 image, so some taps fall outside at every
    // pixel. It is also the largest radius accepted in these tests; Errors expects 9 to be
    // refused.
    checkDog<int>({10, 10, 1, 1}, 8, 1, f32);
    checkDog<unsigned>({6, 11, 2, 1}, 1, 1, f32);
    checkDog<unsigned short>({7, 7, 1, 1}, 2, 4, f32);
    checkDog<double>({16, 5, 2, 1}, 3, 1, f64);
}

TEST(Dog, EqualRadiiGiveZeros) {
    Handle in = imageOf(imageValues<float>(30 * 20, 1), {30, 20, 1, 1});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_dog(out.out(), in, 2, 2));
    // Exact zeros, with no tolerance: both smoothings are the same, so their difference leaves no
    // rounding behind.
    EXPECT_EQ(std::vector<float>(600, 0.f), readBack<float>(out));
}

TEST(Dog, Errors) {
    Handle img = hostArray(std::vector<float>(100, 1.f), {10, 10});
    Handle column = hostArray(std::vector<float>(10, 1.f), {10});
    Handle four = hostArray(std::vector<float>(16, 1.f), {2, 2, 2, 2});
    Handle cplx = hostArray(std::vector<CFloat>(100), {10, 10});
    Handle s64img = hostArray(std::vector<long long>(100), {10, 10});
    struct Case {
        ql_array in;
        int r1, r2;
        ql_err code;
        std::string text;
    };
    // An empty text is found in any message, so those rows check the code alone. At radius
    // 2147483647 the side 2 * radius + 1 would not fit an int, so the limit has to be tested
    // before the side is computed.
    const std::vector<Case> cases = {
        {column, 1, 2, QL_ERR_INVALID_ARGUMENT, "(inDims.ndims()>=2)"},
        {four, 1, 2, QL_ERR_INVALID_ARGUMENT, "(inDims.ndims()<=3)"},
        {img, -1, 2, QL_ERR_INVALID_ARGUMENT, "(radius1>=0)"},
        {img, 1, -3, QL_ERR_INVALID_ARGUMENT, "(radius2>=0)"},
        {cplx, 1, 2, QL_ERR_UNSUPPORTED_TYPE, ""},
        {s64img, 1, 2, QL_ERR_UNSUPPORTED_TYPE, ""},
        {img, 9, 1, QL_ERR_NOT_SUPPORTED, ""},
        {img, 1, 12, QL_ERR_NOT_SUPPORTED, ""},
        // Radii far beyond the limit are refused before any filter is built.
        {img, 100000, 1, QL_ERR_NOT_SUPPORTED, ""},
        {img, 1, 2147483647, QL_ERR_NOT_SUPPORTED, ""},
    };
    // Taken after the input arrays exist, so a difference at the end can come only from the calls
    // in the loop.
    const qltest::Usage before = qltest::usage();
    for (size_t i = 0; i < cases.size(); ++i) {
        ql_array out = reinterpret_cast<ql_array>(0x1);
        EXPECT_EQ(cases[i].code, ql_dog(&out, cases[i].in, cases[i].r1, cases[i].r2)) << i;
        EXPECT_EQ(reinterpret_cast<ql_array>(0x1), out) << i;
        EXPECT_NE(std::string::npos, lastError().find(cases[i].text)) << i;
    }
    // The filters of the failing calls were released.
    EXPECT_EQ(before.lockBytes, qltest::usage().lockBytes);
}

template <typename T>
class SatTyped : public ::testing::Test {};
using SatTypes = ::testing::Types<float, double, Bool8, int, unsigned, unsigned char, long long,
                                  unsigned long long, short, unsigned short>;
TYPED_TEST_SUITE(SatTyped, SatTypes);

TYPED_TEST(SatTyped, RunningSumsOfEverySlice) {
    using T = TypeParam;
    using B = Backend<T>;
    // Integers of 32 bits or fewer are summed in 32 bits of the same signedness, while 64-bit and
    // floating types keep their own. A 13 x 7 slice of 255s sums to 23205, far past an unsigned
    // char.
    constexpr bool sInt =
        std::is_same_v<B, char> || std::is_same_v<B, short> || std::is_same_v<B, int>;
    constexpr bool uInt = std::is_same_v<B, unsigned char> || std::is_same_v<B, unsigned short> ||
                          std::is_same_v<B, unsigned>;
    using To = std::conditional_t<sInt, int, std::conditional_t<uInt, unsigned, B>>;
    const Dims d{13, 7, 3, 2};
    const std::vector<T> values = imageValues<T>(count(d), 2);
    const std::vector<B> in = asBackend(values);
    Handle h = imageOf(values, d);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_sat(out.out(), h)) << lastError();
    ql_dtype type = f32;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(sInt ? s32 : uInt ? u32 : dtypeOf<T>(), type);
    EXPECT_EQ((std::vector<dim_t>{13, 7, 3, 2}), dimsOf(out));
    std::vector<To> want(in.size());
    // Dimensions 2 and 3 are walked as one run of 3 * 2 = 6 slices, and the sums start afresh in
    // each.
    for (dim_t p = 0; p < d[2] * d[3]; ++p)
        for (dim_t j = 0; j < d[1]; ++j)
            for (dim_t i = 0; i < d[0]; ++i) {
                const size_t at = size_t(i + j * d[0] + p * d[0] * d[1]);
                // The tables ending one step back along each dimension overlap in the one ending
                // at (i - 1, j - 1), which is taken off once. For {1, 2, 3, 4} as 2 x 2 the last
                // entry is 4 + 3 + 4 - 1 = 10. The loop order matters, as those three entries must
                // already be written.
                To v = To(in[at]);
                if (i > 0) v += want[at - 1];
                if (j > 0) v += want[at - size_t(d[0])];
                if (i > 0 && j > 0) v -= want[at - 1 - size_t(d[0])];
                want[at] = v;
            }
    const std::vector<To> got = readBack<To>(out);
    // Floating sums depend on the order of the additions, so they get a tolerance that grows with
    // the value, and the 1 keeps it above zero near 0. Integer sums must match exactly.
    if constexpr (std::is_floating_point_v<To>) {
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(double(want[i]), double(got[i]), 1e-3 * (1 + std::fabs(double(want[i]))))
                << i;
    } else {
        EXPECT_EQ(want, got);
    }
}

TEST(Sat, KnownTableViewsAndErrors) {
    Handle in = hostArray(std::vector<float>{1, 2, 3, 4}, {2, 2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_sat(out.out(), in));
    EXPECT_EQ((std::vector<float>{1, 3, 4, 10}), readBack<float>(out));
    // A view with strides and a pending array.
    Handle whole = hostArray(std::vector<float>(36, 1.f), {6, 6});
    // Rows 0, 2 and 4 of columns 1 to 3, ends included: a 3 x 3 view of ones, whose table is (i +
    // 1) * (j + 1).
    Handle view = viewOf<float>(whole, {{0, 4, 2}, {1, 3, 1}});
    ASSERT_EQ(QL_SUCCESS, ql_sat(out.out(), view));
    EXPECT_EQ((std::vector<float>{1, 2, 3, 2, 4, 6, 3, 6, 9}), readBack<float>(out));
    Handle pending = pendingConstant<int>({3, 2}, 2);
    ASSERT_EQ(QL_SUCCESS, ql_sat(out.out(), pending));
    EXPECT_EQ((std::vector<int>{2, 4, 6, 4, 8, 12}), readBack<int>(out));
    Handle column = hostArray(std::vector<float>(5, 1.f), {5});
    Handle single = hostArray(std::vector<float>{1.f}, {1});
    // Two-dimensional, so it passes the extent check and is refused for its type.
    Handle cplx = hostArray(std::vector<CDouble>(4), {2, 2});
    // One marker serves all three refused calls and is compared once after the last.
    ql_array kept = reinterpret_cast<ql_array>(0x1);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_sat(&kept, column));
    EXPECT_NE(std::string::npos, lastError().find("(dims.ndims() >= 2)"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_sat(&kept, single));
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_sat(&kept, cplx));
    EXPECT_EQ(reinterpret_cast<ql_array>(0x1), kept);
}

}  // namespace
