// The complex scalar types: arithmetic in the working precision, division
// and magnitude without spurious infinities, conjugate, equality, streams.
#include "api/cpp_test_util.hpp"

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using ql::ql_cdouble;
using ql::ql_cfloat;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Both parts equal, NaN matching NaN.
template <typename C>
::testing::AssertionResult samePair(const C &got, double re, double im) {
    // NaN never equals itself, so it is matched explicitly. The rest is exact equality without a
    // tolerance, and -0 matches 0, so a test that cares about the sign of a zero has to look at it
    // separately.
    auto eq = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    if (eq(got.real, re) && eq(got.imag, im)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.real << ", " << got.imag << "), want (" << re << ", " << im << ")";
}

TEST(CppComplex, DivisionNeverGivesInfinitiesFromZero) {
    struct Case {
        double nr, ni, dr, di, re, im;
    };
    // Each row is numerator, denominator, expected quotient. For (1,2)/(3,4) the denominator's
    // squared magnitude is 25, giving (3+8)/25 = 0.44 and (6-4)/25 = 0.08. A zero denominator must
    // give NaN in both parts, and an infinite one must give zero.
    const Case cases[] = {
        {1, 0, 0, 0, nan, nan}, {1, 0, nan, 0, nan, nan}, {inf, 0, 1, 0, inf, nan},
        {1, 1, inf, 0, 0, 0},   {1, 2, 3, 4, 0.44, 0.08}, {4, 2, 2, 0, 2, 1},
        {2, 4, 0, 2, 2, -1},
    };
    // The equality test is needed for infinities: inf - inf is NaN, which would fail the tolerance
    // check. The tolerance covers quotients such as 0.44 that binary cannot hold exactly, in float
    // as well as double.
    auto close = [](double got, double want) {
        return (std::isnan(got) && std::isnan(want)) || got == want || std::fabs(got - want) < 1e-6;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "(" << c.nr << "," << c.ni << ")/(" << c.dr << "," << c.di << ")");
        const ql_cdouble d = ql_cdouble(c.nr, c.ni) / ql_cdouble(c.dr, c.di);
        const ql_cfloat f =
            ql_cfloat(float(c.nr), float(c.ni)) / ql_cfloat(float(c.dr), float(c.di));
        EXPECT_TRUE(close(d.real, c.re) && close(d.imag, c.im)) << d.real << ", " << d.imag;
        EXPECT_TRUE(close(f.real, c.re) && close(f.imag, c.im)) << f.real << ", " << f.imag;
    }
    EXPECT_TRUE(samePair(1.0 / ql_cfloat(0, 0), nan, nan));
    // The scalar acts as the complex number (2, 0), so the imaginary part is 2*1 + 0*inf, which is
    // NaN. Scaling the parts separately would give 2 there.
    EXPECT_TRUE(samePair(2.0 * ql_cdouble(inf, 1), inf, nan));
}

TEST(CppComplex, Magnitude) {
    EXPECT_EQ(5.0, ql::abs(ql_cdouble(3, 4)));
    EXPECT_EQ(5.0f, ql::abs(ql_cfloat(-3, 4)));
    EXPECT_EQ(13.0, ql::abs(ql_cdouble(5, 12)));
    EXPECT_EQ(13.0f, ql::abs(ql_cfloat(5, 12)));
    EXPECT_EQ(0.0, ql::abs(ql_cdouble(0, 0)));
    // An infinite part wins over a NaN one, as with the C library's hypot; NaN beside a finite
    // part gives NaN.
    EXPECT_EQ(inf, ql::abs(ql_cdouble(inf, nan)));
    EXPECT_TRUE(std::isnan(ql::abs(ql_cdouble(nan, 1))));
    EXPECT_TRUE(std::isnan(ql::abs(ql_cfloat(1, float(nan)))));
    // Squaring 1e38 overflows a float although the magnitude itself fits, so a plain square root
    // of the summed squares would return infinity.
    EXPECT_NEAR(1.4142135e38f, ql::abs(ql_cfloat(1e38f, 1e38f)), 1e31f);
    // The opposite extreme: these squares underflow to zero in double, so the plain formula would
    // return 0.
    EXPECT_NEAR(std::hypot(1e-300, 3e-300), ql::abs(ql_cdouble(1e-300, 3e-300)), 1e-314);
    EXPECT_NEAR(std::hypot(0.3, 0.2), ql::abs(ql_cdouble(0.3, 0.2)), 1e-16);
}

TEST(CppComplex, MixedPrecisionAndParts) {
    // A double scalar does not widen a single-precision complex; the sum is the one computed in
    // float.
    EXPECT_EQ(1.0f + 0.1f, (ql_cfloat(1, 2) + 0.1).real);
    const ql_cdouble wide = ql_cdouble(1, 2) + ql_cfloat(0.1f, 0);
    // Mixing the two complex types works in double, but 0.1f keeps its float rounding, so the
    // expected value is built from double(0.1f) and not from 0.1.
    EXPECT_EQ(1.0 + double(0.1f), wide.real);
    const ql_cdouble prod = ql_cdouble(1, 2) * ql_cdouble(3, 4);
    EXPECT_TRUE(samePair(prod, -5, 10));
    EXPECT_TRUE(samePair(ql_cdouble(5, 7) - 2.0, 3, 7));

    const ql_cdouble c = ql::conj(ql_cdouble(3, 0));
    // Conjugating a zero imaginary part yields -0, which == cannot tell from 0; only the sign bit
    // shows it.
    EXPECT_TRUE(std::signbit(c.imag));
    EXPECT_TRUE(c == ql_cdouble(3, 0));
    EXPECT_FALSE(ql_cdouble(nan, 0) == ql_cdouble(nan, 0));
    EXPECT_TRUE(ql_cfloat(float(nan), 0) != ql_cfloat(float(nan), 0));
    EXPECT_EQ(2.0f, ql::imag(ql_cfloat(1, 2)));
    EXPECT_EQ(1.0, ql::real(ql_cdouble(1, 2)));
}

TEST(CppComplex, Streams) {
    std::ostringstream out;
    out << ql_cfloat(1, 2) << " " << ql_cdouble(1, 2);
    // The two types print differently: single precision puts a comma between the parts, double
    // only a space.
    EXPECT_EQ("(1, 2) (1 2)", out.str());

    for (const char *text : {"(1.5,2.5)", "(1.5, 2.5)", "[1.5;2.5]"}) {
        std::istringstream in(text);
        ql_cdouble v;
        in >> v;
        EXPECT_TRUE(samePair(v, 1.5, 2.5)) << text;
    }
    std::istringstream partial("1 2");
    // Prefilled so that untouched parts show. The leading 1 is taken as the opening bracket, 2
    // becomes the real part, and the input ends before a separator, so the imaginary part stays 9.
    ql_cdouble v(7, 9);
    partial >> v;
    EXPECT_TRUE(partial.fail());
    EXPECT_TRUE(samePair(v, 2, 9));
}

}  // namespace
