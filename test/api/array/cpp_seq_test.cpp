// ql::seq, ql::span, the numeric constants, the gfor flag and batchFunc.
#include "api/cpp_test_util.hpp"

#include <cmath>
#include <type_traits>
#include <vector>

using cpptest::extents;
using cpptest::thrown;
using cpptest::values;

namespace {

struct SeqCase {
    const char *what;
    ql::seq s;
    double begin, end, step;
    unsigned long long length;
};

void expectSeq(const SeqCase &c) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.begin, c.s.sequence.begin);
    EXPECT_EQ(c.end, c.s.sequence.end);
    EXPECT_EQ(c.step, c.s.sequence.step);
    EXPECT_EQ(c.length, c.s.length);
    EXPECT_FALSE(c.s.is_gfor);
}

TEST(CppSeq, ConstructionAndArithmetic) {
    const SeqCase cases[] = {
        {"count 5", ql::seq(5), 0, 4, 1, 5},
        {"default", ql::seq(), 0, -1, 1, 2},
        {"count -3", ql::seq(-3), 0, -3, 1, 4},
        {"3:3:0", ql::seq(3, 3, 0), 3, 3, 0, 0},
        {"5:0:-1", ql::seq(5, 0, -1), 5, 0, -1, 6},
        {"-5:0:-1", ql::seq(-5, 0, -1), -5, 0, -1, 6},
        {"0:9:2", ql::seq(0, 9, 2), 0, 9, 2, 5},
        {"record", ql::seq(ql_seq{2, 8, 3}), 2, 8, 3, 3},
        {"plus", ql::seq(1, 5) + 2, 3, 7, 1, 5},
        {"times", ql::seq(1, 5) * 2, 2, 10, 2, 5},
        {"negated", -ql::seq(1, 5), -1, -5, -1, 5},
        {"minus", ql::seq(0, 4) - 10, -10, -6, 1, 5},
        {"times -1", ql::seq(0, 4) * -1, 0, -4, -1, 5},
        {"span", ql::span, 1, 1, 0, 0},
    };
    for (const SeqCase &c : cases) expectSeq(c);

    EXPECT_NE(std::string::npos,
              std::string(thrown([] { ql::seq(5, 0, 1); }).what()).find("Sequence is invalid"));
    for (const auto &bad : {ql_seq{0, 5, 0}, ql_seq{5, 0, 1}, ql_seq{5, 5, -1}}) {
        const ql::exception e = thrown([&] { ql::seq(bad.begin, bad.end, bad.step); });
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, e.err())
            << bad.begin << ":" << bad.end << ":" << bad.step;
    }
    EXPECT_NE(std::string::npos,
              std::string(thrown([] { ql::seq(0, 5, 0); }).what()).find("Invalid step size"));

    ql::seq g(ql::seq(0, 3), true);
    EXPECT_TRUE(g.is_gfor);
    EXPECT_EQ(4u, g.length);
    g = ql_seq{0, 9, 1};
    EXPECT_TRUE(g.is_gfor);
    EXPECT_EQ(10u, g.length);
    EXPECT_FALSE((g + 1).is_gfor);
}

// The sequence operators with an operand of every arithmetic type: each
// gives a sequence (the array operators, reached through the conversion to
// array, must not compete), the same one the double operand gives. This file
// is compiled with -pedantic-errors, so an ambiguous call fails the build
// also where the compiler would otherwise pick one of the candidates.
template <typename T>
void expectOperatorsTake(T x) {
    const ql::seq s(1, 5);
    static_assert(std::is_same<decltype(s + x), ql::seq>::value, "seq + scalar is a seq");
    static_assert(std::is_same<decltype(s - x), ql::seq>::value, "seq - scalar is a seq");
    static_assert(std::is_same<decltype(s * x), ql::seq>::value, "seq * scalar is a seq");
    const double d = static_cast<double>(x);
    const SeqCase cases[] = {
        {"plus", s + x, 1 + d, 5 + d, 1, 5},
        {"minus", s - x, 1 - d, 5 - d, 1, 5},
        {"times", s * x, d, 5 * d, d, 5},
    };
    for (const SeqCase &c : cases) expectSeq(c);
}

TEST(CppSeq, ArithmeticWithEveryScalarType) {
    expectOperatorsTake(2);
    expectOperatorsTake(2u);
    expectOperatorsTake(2L);
    expectOperatorsTake(2UL);
    expectOperatorsTake(2LL);
    expectOperatorsTake(2ULL);
    expectOperatorsTake(short(2));
    expectOperatorsTake(static_cast<unsigned char>(2));
    expectOperatorsTake(2.0f);
    expectOperatorsTake(2.0);
    expectOperatorsTake(-3);
}

TEST(CppSeq, ArrayOperatorsStillTakeSequences) {
    // A sequence next to an array, or an integer on the left, is the array
    // of its positions in an array operation.
    const ql::array two = ql::constant(2, 5, f32);
    EXPECT_EQ((std::vector<float>{3, 4, 5, 6, 7}), values<float>(ql::seq(1, 5) + two));
    EXPECT_EQ((std::vector<float>{3, 4, 5, 6, 7}), values<float>(2 + ql::seq(1, 5)));
    EXPECT_EQ((std::vector<float>{0.5f, 1, 1.5f, 2, 2.5f}), values<float>(ql::seq(1, 5) / 2));
    EXPECT_EQ((std::vector<float>{3, 4, 5, 6, 7}), values<float>(ql::array(ql::seq(1, 5)) + 2));
    // The sequence the integer operator gives names the shifted positions.
    EXPECT_EQ((std::vector<float>{3, 4, 5, 6, 7}), values<float>(ql::array(ql::seq(1, 5) + 2)));
}

TEST(CppSeq, Constants) {
    EXPECT_NE(ql::NaN, ql::NaN);
    EXPECT_TRUE(std::isinf(ql::Inf) && ql::Inf > 0);
    EXPECT_EQ(std::acos(-1.0), ql::Pi);
}

ql::array addBoth(const ql::array &l, const ql::array &r) { return l + r; }
ql::array failing(const ql::array &, const ql::array &) { throw ql::exception("inner"); }

TEST(CppGfor, FlagAndBatchFunc) {
    ASSERT_FALSE(ql::gforGet());
    EXPECT_TRUE(ql::gforToggle());
    EXPECT_FALSE(ql::gforToggle());

    int passes = 0;
    for (ql::seq i = ql::seq(ql::seq(3), true); ql::gforToggle();) ++passes;
    EXPECT_EQ(1, passes);
    EXPECT_FALSE(ql::gforGet());

    const ql::array a = ql::constant(1, 3, 4, f32), b = ql::constant(2, 3, 1, f32);
    const ql::array sum = ql::batchFunc(a, b, addBoth);
    EXPECT_EQ((std::vector<dim_t>{3, 4, 1, 1}), extents(sum.dims()));
    EXPECT_EQ(std::vector<float>(12, 3.0f), values<float>(sum));
    EXPECT_FALSE(ql::gforGet());

    ql::gforSet(true);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { return ql::batchFunc(a, b, addBoth); }).err());
    EXPECT_TRUE(ql::gforGet());
    ql::gforSet(false);

    EXPECT_THROW(ql::batchFunc(a, b, failing), ql::exception);
    EXPECT_TRUE(ql::gforGet());
    ql::gforSet(false);
}

}  // namespace
