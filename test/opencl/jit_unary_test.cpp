// Values of every unary node creator (mathematical functions, tests,
// absolute value, parts and conjugate) on every type it exists for, with
// the tolerance of each function, and the lazy-evaluation limit.
#include "jit_test_util.hpp"

#include <tables/optypes.hpp>
#include "platform.hpp"

using namespace jittest;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Inputs inside each function's domain, away from its poles and roots.
const std::vector<double> kAny = {-2.5, -1, -0.5, 0, 0.25, 0.5, 1, 2, 3.75, 10};
// Stays strictly between -1 and 1, because atanh shares this list with asin and acos and is
// infinite at both ends.
const std::vector<double> kUnit = {-0.9, -0.5, 0, 0.3, 0.75, 0.99};
// Includes 1, the lower end of acosh's domain, where the result is exactly 0.
const std::vector<double> kAtLeastOne = {1, 1.5, 2, 10, 100};
const std::vector<double> kPositive = {0.001, 0.5, 1, 2, 10, 1000};
const std::vector<double> kAboveMinusOne = {-0.5, 0, 0.001, 1, 10};
const std::vector<double> kExp = {-5, -1, -0.001, 0, 0.5, 1, 5};
// Stays below pi / 2, about 1.571, where the tangent has a pole.
const std::vector<double> kTan = {-1, -0.5, 0, 0.5, 1, 1.2};
// The negative inputs lie halfway between the poles of the gamma function at 0, -1 and -2.
const std::vector<double> kGamma = {0.5, 1, 2.5, 3.2, 5, -0.5, -1.5};
// Leaves out 1 and 2, where the logarithm of gamma is 0 and a relative error has little meaning.
const std::vector<double> kLogGamma = {0.5, 3.2, 5, 10, 20, -0.5};
// The halves tell rounding rules apart: std::round takes -2.5 to -3, while rounding to even would
// give -2.
const std::vector<double> kRounding = {-2.5, -1.5, -1.2, -0.5, 0.5, 1.5, 1.7, 2.4, 2.5};
// Negative zero is here because its sign bit is set although it does not compare less than zero.
const std::vector<double> kSign = {-2, -0.0, 0, 3, -1e-30};
const std::vector<double> kSpecial = {0, -0.0, 1, -2.5, kInf, -kInf, kNaN};

// One function: its op, its inputs, its tolerance in units of the type's
// epsilon and its reference in double precision.
struct MathCase {
    const char *name;
    // Points at one of the lists above, which live as long as the program, so a case owns nothing.
    const std::vector<double> *inputs;
    double k;
    // A plain function pointer, so the lambdas passed as references must not capture anything.
    double (*ref)(double);
};

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }
// The sign operation is expected to give 1 for a negative input and 0 otherwise, not -1, 0 and 1.
double signBit(double x) { return std::signbit(x) ? 1.0 : 0.0; }

template <typename T, ql_op_t op>
void addMath(Batch &batch, const MathCase &c) {
    std::vector<T> in, expected;
    for (double x : *c.inputs) {
        in.push_back(T(x));
        // The input is narrowed to T before the reference sees it, so both sides work on the same
        // number. A float cannot hold 0.3 exactly; without the inner conversion that input error
        // would count against the function under test.
        expected.push_back(T(c.ref(double(T(x)))));
    }
    batch.add(label<T>(c.name), unaryOp<T, T, op>(upload(in)), expected, c.k);
}

template <typename T, ql_op_t op>
void addTest(Batch &batch, const char *name, bool (*ref)(double)) {
    std::vector<T> in;
    std::vector<char> expected;
    for (double x : kSpecial) {
        in.push_back(T(x));
        // The reference takes x without narrowing it, because zeros, 1, -2.5, infinities and NaN
        // survive the conversion to float unchanged. The result is a char of 0 or 1 whatever T is,
        // and must match exactly.
        expected.push_back(char(ref(x)));
    }
    batch.add(label<T>(name), unaryOp<char, T, op>(upload(in)), expected, 0);
}

template <typename T>
void addRealFunctions(Batch &batch) {
    // Tolerances: the OpenCL C accuracy of each built-in in units of epsilon,
    // with a margin; exact for the functions that round or pick bits.
    addMath<T, ql_sin_t>(batch, {"sin", &kAny, 4, [](double x) { return std::sin(x); }});
    addMath<T, ql_cos_t>(batch, {"cos", &kAny, 4, [](double x) { return std::cos(x); }});
    addMath<T, ql_tan_t>(batch, {"tan", &kTan, 6, [](double x) { return std::tan(x); }});
    addMath<T, ql_asin_t>(batch, {"asin", &kUnit, 4, [](double x) { return std::asin(x); }});
    addMath<T, ql_acos_t>(batch, {"acos", &kUnit, 4, [](double x) { return std::acos(x); }});
    addMath<T, ql_atan_t>(batch, {"atan", &kAny, 5, [](double x) { return std::atan(x); }});
    addMath<T, ql_sinh_t>(batch, {"sinh", &kAny, 4, [](double x) { return std::sinh(x); }});
    addMath<T, ql_cosh_t>(batch, {"cosh", &kAny, 4, [](double x) { return std::cosh(x); }});
    addMath<T, ql_tanh_t>(batch, {"tanh", &kAny, 5, [](double x) { return std::tanh(x); }});
    addMath<T, ql_asinh_t>(batch, {"asinh", &kAny, 4, [](double x) { return std::asinh(x); }});
    addMath<T, ql_acosh_t>(batch,
                           {"acosh", &kAtLeastOne, 4, [](double x) { return std::acosh(x); }});
    addMath<T, ql_atanh_t>(batch, {"atanh", &kUnit, 5, [](double x) { return std::atanh(x); }});
    addMath<T, ql_exp_t>(batch, {"exp", &kExp, 3, [](double x) { return std::exp(x); }});
    addMath<T, ql_expm1_t>(batch, {"expm1", &kExp, 3, [](double x) { return std::expm1(x); }});
    addMath<T, ql_erf_t>(batch, {"erf", &kAny, 16, [](double x) { return std::erf(x); }});
    addMath<T, ql_erfc_t>(batch, {"erfc", &kAny, 16, [](double x) { return std::erfc(x); }});
    addMath<T, ql_log_t>(batch, {"log", &kPositive, 3, [](double x) { return std::log(x); }});
    addMath<T, ql_log10_t>(batch, {"log10", &kPositive, 3, [](double x) { return std::log10(x); }});
    addMath<T, ql_log1p_t>(batch,
                           {"log1p", &kAboveMinusOne, 2, [](double x) { return std::log1p(x); }});
    addMath<T, ql_log2_t>(batch, {"log2", &kPositive, 3, [](double x) { return std::log2(x); }});
    addMath<T, ql_sqrt_t>(batch, {"sqrt", &kPositive, 3, [](double x) { return std::sqrt(x); }});
    addMath<T, ql_cbrt_t>(batch, {"cbrt", &kAny, 2, [](double x) { return std::cbrt(x); }});
    addMath<T, ql_floor_t>(batch, {"floor", &kRounding, 0, [](double x) { return std::floor(x); }});
    addMath<T, ql_ceil_t>(batch, {"ceil", &kRounding, 0, [](double x) { return std::ceil(x); }});
    addMath<T, ql_round_t>(batch, {"round", &kRounding, 0, [](double x) { return std::round(x); }});
    addMath<T, ql_trunc_t>(batch, {"trunc", &kRounding, 0, [](double x) { return std::trunc(x); }});
    // Uses signBit as its reference, so the result for -0.0 is 1 and that for 0 is 0.
    addMath<T, ql_sign_t>(batch, {"sign", &kSign, 0, signBit});
    addMath<T, ql_tgamma_t>(batch,
                            {"tgamma", &kGamma, 16, [](double x) { return std::tgamma(x); }});
    // Has the widest tolerance of the list, 64 units against at most 16 for the others.
    addMath<T, ql_lgamma_t>(batch,
                            {"lgamma", &kLogGamma, 64, [](double x) { return std::lgamma(x); }});
    addMath<T, ql_sigmoid_t>(batch, {"sigmoid", &kExp, 8, sigmoid});
    addMath<T, ql_abs_t>(batch, {"abs", &kAny, 0, [](double x) { return std::fabs(x); }});
    // The conjugate of a real number is the number itself, so the reference returns its input.
    addMath<T, ql_conj_t>(batch, {"conj", &kAny, 0, [](double x) { return x; }});
    addTest<T, ql_iszero_t>(batch, "iszero", [](double x) { return x == 0; });
    addTest<T, ql_isinf_t>(batch, "isinf", [](double x) { return std::isinf(x); });
    addTest<T, ql_isnan_t>(batch, "isnan", [](double x) { return std::isnan(x); });
}

// The absolute value and both parts give the real type R, while the conjugate keeps the complex
// type C. Expected values are built next to the inputs, so the five vectors must stay in the same
// order.
template <typename C>
void addComplexFunctions(Batch &batch) {
    using R = PartOf<C>;
    // Covers an exact case (3, 4 has absolute value 5), zero, parts of very different size, and a
    // purely imaginary number.
    const double v[][2] = {{3, 4}, {0, 0}, {-1.5, 2}, {1e3, -0.25}, {0, -6}};
    std::vector<C> in;
    std::vector<R> abs, re, im;
    std::vector<C> conj;
    for (const auto &p : v) {
        in.push_back(complexOf<C>(p[0], p[1]));
        abs.push_back(R(std::sqrt(p[0] * p[0] + p[1] * p[1])));
        re.push_back(R(p[0]));
        im.push_back(R(p[1]));
        conj.push_back(complexOf<C>(p[0], -p[1]));
    }
    // One uploaded array is the operand of all four operations below.
    const Array<C> a = upload(in);
    // Only the absolute value involves a root and gets a tolerance; the other three copy or negate
    // parts and must be exact.
    batch.add(label<C>("abs"), unaryOp<R, C, ql_abs_t>(a), abs, 4);
    batch.add(label<C>("real"), unaryOp<R, C, ql_real_t>(a), re, 0);
    batch.add(label<C>("imag"), unaryOp<R, C, ql_imag_t>(a), im, 0);
    batch.add(label<C>("conj"), unaryOp<C, C, ql_conj_t>(a), conj, 0);
}

}  // namespace

TEST(JitUnaryValues, EveryOperationOnEveryType) {
    Batch batch;
    forTypes<JITTEST_REAL_TYPES>(
        [&](auto tag) { addRealFunctions<typename decltype(tag)::type>(batch); });
    forTypes<JITTEST_COMPLEX_TYPES>(
        [&](auto tag) { addComplexFunctions<typename decltype(tag)::type>(batch); });
    // Guards against an operation or type dropping out of the lists unnoticed. A real type adds 32
    // functions and 3 tests, a complex type adds 4 operations, so two of each give 2 * 35 + 2 * 4
    // = 78. Adding an operation means changing this number.
    EXPECT_EQ(batch.size(), 78u);
    batch.run();
}

TEST(JitUnaryValues, ResultNodesCarryTypeNameLetterAndOp) {
    const Array<cdouble> z = upload(std::vector<cdouble>{complexOf<cdouble>(1, 2)});
    const Array<double> re = unaryOp<double, cdouble, ql_real_t>(z);
    const Array<double> im = unaryOp<double, cdouble, ql_imag_t>(z);
    struct Case {
        const char *name;
        JIT::Node_ptr node;
        int op;
        const char *opName;
    } cases[] = {{"real", re.expressionNode(), ql_real_t, "__creal"},
                 {"imag", im.expressionNode(), ql_imag_t, "__cimag"}};
    for (const Case &c : cases) {
        // The nodes were taken before the downloads below ask for values, and the pointers in
        // cases keep them alive. A node of another class gives null here, and the assertion then
        // ends the test before it is used.
        const auto *node = dynamic_cast<const JIT::UnaryNode *>(c.node.get());
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_EQ(node->typeName(), "double") << c.name;
        EXPECT_EQ(node->typeLetter(), "D") << c.name;
        EXPECT_EQ(node->opName(), c.opName) << c.name;
        EXPECT_EQ(node->op(), c.op) << c.name;
    }
    EXPECT_EQ(download(re), std::vector<double>{1});
    EXPECT_EQ(download(im), std::vector<double>{2});
}

TEST(JitUnaryValues, TwentyNodesStayLazyAndTheTwentyFirstEvaluates) {
    // The counts below hold for a limit of 20 alone, so another setting stops the test here.
    ASSERT_EQ(maxJitLength(), 20) << "QL_OPENCL_MAX_JIT_LEN must be unset for this test";
    const Array<float> x = upload(std::vector<float>{0.5f, -0.25f});
    Array<float> y = x;
    // The buffer leaf counts as a node, so i operations make i + 1 nodes and the 19th reaches the
    // limit of 20 without passing it.
    for (int i = 1; i <= 19; i++) {
        y = unaryOp<float, float, ql_sin_t>(y);
        ASSERT_FALSE(y.isEvaluated()) << "after " << i << " operations (" << i + 1 << " nodes)";
    }
    y = unaryOp<float, float, ql_sin_t>(y);
    EXPECT_TRUE(y.isEvaluated()) << "21 nodes are evaluated at once";

    // The next operation starts a new tree over the evaluated buffer.
    const Array<float> z = unaryOp<float, float, ql_sin_t>(y);
    EXPECT_FALSE(z.isEvaluated());
    unsigned nodes = 0, buffers = 0, bytes = 0;
    z.expressionNode()->measureTree(nodes, buffers, bytes);
    // Clears the marks of the measuring before the download below has this tree evaluated.
    z.expressionNode()->clearMarks();
    EXPECT_EQ(nodes, 2u);

    std::vector<float> expect = {0.5f, -0.25f};
    // The sine was applied 19 times in the loop, once to pass the limit and once for z, 21 in all.
    for (int i = 0; i < 21; i++)
        for (float &v : expect) v = std::sin(v);
    const std::vector<float> got = download(z);
    // The bound is absolute and wider than float rounding, since small differences between the two
    // sines carry through 21 steps.
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], expect[i], 1e-5) << i;
}
