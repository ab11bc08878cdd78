// Scalar semantics that both libraries must give alike, where a device
// language leaves them undefined or a naive formula fails: integer division
// and remainder by zero and by -1, and complex division by large values.
#include "elementwise_util.hpp"

namespace ewtest {
namespace {

// One integer operand pair and its defined results: a zero divisor gives a
// quotient of 0 and leaves the dividend as remainder; a signed divisor of -1
// negates (the most negative value wraps to itself) with remainder 0.
struct IntegerCase {
    long long a, b, quotient, remainder;
};

template <typename T>
std::vector<IntegerCase> integerCases() {
    std::vector<IntegerCase> cases = {{7, 0, 0, 7}, {0, 0, 0, 0}, {7, 2, 3, 1}, {9, 9, 1, 0}};
    if constexpr (std::is_signed<T>::value) {
        const long long lo = std::numeric_limits<T>::min();
        cases.push_back({-7, 0, 0, -7});
        cases.push_back({-7, 2, -3, -1});
        cases.push_back({7, -1, -7, 0});
        cases.push_back({lo, -1, lo, 0});
        cases.push_back({lo, 0, 0, lo});
    } else {
        const long long hi = static_cast<long long>(std::numeric_limits<T>::max() / 2);
        // The all-ones divisor is an ordinary large divisor for unsigned types.
        cases.push_back({hi, static_cast<long long>(static_cast<T>(-1)), 0, hi});
    }
    return cases;
}

TEST(ElementwiseSemantics, IntegerDivisionAndRemainderAreDefinedForEveryDivisor) {
    Batch batch;
    forTypes<unsigned char, short, unsigned short, int, unsigned, long long>([&](auto tag) {
        using T = decltype(tag);
        std::vector<T> a, b, quotient, remainder;
        for (const IntegerCase &c : integerCases<T>()) {
            a.push_back(static_cast<T>(c.a));
            b.push_back(static_cast<T>(c.b));
            quotient.push_back(static_cast<T>(c.quotient));
            remainder.push_back(static_cast<T>(c.remainder));
        }
        Handle ha = upload(a), hb = upload(b);
        Handle q, r, m;
        ASSERT_EQ(QL_SUCCESS, ql_div(q.out(), ha.get(), hb.get(), false));
        ASSERT_EQ(QL_SUCCESS, ql_rem(r.out(), ha.get(), hb.get(), false));
        ASSERT_EQ(QL_SUCCESS, ql_mod(m.out(), ha.get(), hb.get(), false));
        batch.expect<T>(label<T>("div"), std::move(q), quotient);
        batch.expect<T>(label<T>("rem"), std::move(r), remainder);
        batch.expect<T>(label<T>("mod"), std::move(m), remainder);
    });
    batch.run();
}

// Each part of got within a relative 1e-5 of expected (exact zeros exact).
template <typename C>
void expectRelativelyClose(const C &expected, const C &got, const std::string &what) {
    const auto near = [](double e, double g) {
        return e == 0 ? g == 0 : std::fabs(g - e) <= 1e-5 * std::fabs(e);
    };
    EXPECT_TRUE(near(expected.real(), got.real()) && near(expected.imag(), got.imag()))
        << what << ": got " << show(got) << ", expected " << show(expected);
}

// The squared magnitude of these divisors overflows: the division scales the
// operands first, so the quotients stay finite and exact.
template <typename C>
void checkLargeComplexDivision(double big) {
    const std::vector<C> a = {C(big, big), C(1, 0), C(-big, 0), C(3, -4)};
    const std::vector<C> b = {C(big, big), C(big, big), C(0, big), C(1, 2)};
    const std::vector<C> expected = {C(1, 0), C(0.5 / big, -0.5 / big), C(0, 1), C(-1, -2)};
    Handle ha = upload(a), hb = upload(b), q;
    ASSERT_EQ(QL_SUCCESS, ql_div(q.out(), ha.get(), hb.get(), false));
    const std::vector<C> got = download<C>(q.get());
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); i++)
        expectRelativelyClose(expected[i], got[i], label<C>("div") + ", element " + std::to_string(i));
}

TEST(ElementwiseSemantics, ComplexDivisionByLargeValuesDoesNotOverflow) {
    checkLargeComplexDivision<cfloat>(1e30);
    checkLargeComplexDivision<cdouble>(1e300);
}

}  // namespace
}  // namespace ewtest
