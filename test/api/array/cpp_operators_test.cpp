// The operators of ql::array: every operator from its table reaches its
// entry point with the operands in source order, scalars take the type of
// the scalar operand rule, gfor turns on broadcasting, and compound
// assignment replaces only the target's handle.
#include "api/cpp_test_util.hpp"

#include <functional>
#include <type_traits>

using cpptest::extents;
using cpptest::thrown;
using cpptest::values;

namespace {

// Checks the operators of ql::array against two references: the C entry points, called directly
// with the same operands, and a small model of the type rules written further down. The early
// tests use fixed tables and hand-worked values; the typed test at the end takes a scalar type,
// runs ruleOf and then promote, and compares the predicted type or refusal with what each operator
// does. The gfor flag stays set after the call that sets it, so a test that turns it on turns it
// off again before it ends. Otherwise later tests that expect mismatched extents to fail would see
// them broadcast.
typedef ql_err (*Entry)(ql_array *, const ql_array, const ql_array, const bool);
typedef ql::array (*ArrayOp)(const ql::array &, const ql::array &);

// One row of the operator table: the operator as C++ code beside the C function that must give the
// same answer.
struct OperatorCase {
    const char *name;
    ArrayOp op;
    Entry entry;
};

// OP is used twice: as text for the failure trace and as the operator between l and r. The lambda
// captures nothing, which is what lets it convert to the plain function pointer ArrayOp.
#define QL_TEST_OPERATOR_CASE(OP, ENTRY) \
    {#OP, [](const ql::array &l, const ql::array &r) { return l OP r; }, ENTRY},
// The list macro applies the case macro to each operator it knows, so an operator added to that
// list is tested here without a change to this file.
const OperatorCase operatorCases[] = {QL_FOR_BINARY_OPERATORS(QL_TEST_OPERATOR_CASE)};
#undef QL_TEST_OPERATOR_CASE

// Two arrays: the operator's result equals the entry point's, element for
// element and in type.
TEST(CppOperators, EachOperatorReachesItsEntryPoint) {
    // The pairs cover greater (5, 2), less (1, 3) and equal (7, 7), so the comparisons differ from
    // one another. Swapped operands would show too, as 5 - 2 is 3 and 2 - 5 is -3. No element of r
    // is zero, which keeps division and modulus defined.
    const ql::array l = cpptest::ints({5, 1, 7, 12}, 4);
    const ql::array r = cpptest::ints({2, 3, 7, 1}, 4);
    for (const OperatorCase &c : operatorCases) {
        SCOPED_TRACE(c.name);
        const ql::array got = c.op(l, r);
        ql_array expected = nullptr;
        // ASSERT leaves the test on failure, so the wrapper below is not built from a handle that
        // is still null.
        ASSERT_EQ(QL_SUCCESS, c.entry(&expected, l.get(), r.get(), false));
        const ql::array want(expected);
        // The types must agree before the bytes are compared, because equal bytes of different
        // types would mean different values.
        ASSERT_EQ(want.type(), got.type());
        // Comparing raw bytes lets one check serve results of different element types, such as s32
        // from + and b8 from <.
        std::vector<unsigned char> a(got.bytes()), b(want.bytes());
        got.host(a.data());
        want.host(b.data());
        EXPECT_EQ(b, a);
    }
}

// Result types of scalar forms: the constant's type from the scalar operand
// rule, then the entry point's promotion.
TEST(CppOperators, ScalarOperandTypes) {
    // Only result types are checked below, so the arrays are given no values.
    const ql::array s32a(3, s32), u8a(3, u8), f32a(3, f32), f64a(3, f64), s64a(3, s64),
        u32a(3, u32);
    // The result is stored rather than a callable, so the operators run while the table is being
    // built, and one that throws ends the test before any row is compared.
    struct Case {
        const char *what;
        ql::array result;
        ql_dtype type;
    };
    // Example: in s32a + 2.5 the double becomes an f32 constant because the array is an integer
    // one, and s32 with f32 promotes to f32, not f64. In s64a + 1ULL the constant is u64, which
    // wins over s64.
    const Case cases[] = {
        {"int + u8", 1 + u8a, s32},
        {"double + s32", s32a + 2.5, f32},
        {"double * f32", f32a * 0.1, f32},
        {"float + f64", f64a + 1.0f, f64},
        {"long + s32", s32a + 1L, s64},
        {"int + s32", s32a + 1, s32},
        {"ull + s64", s64a + 1ULL, u64},
        {"cfloat + f64", f64a + ql::ql_cfloat(1, 1), c64},
        {"cdouble + s32", s32a + ql::ql_cdouble(1, 1), c32},
        {"cdouble + f32", f32a + ql::ql_cdouble(1, 1), c32},
        {"u8 >> int", u8a >> 1, s32},
        {"u8 >> uchar", u8a >> static_cast<unsigned char>(1), u8},
        {"s32 << unsigned", s32a << 2u, u32},
        {"s32 - unsigned", s32a - 1u, u32},
        {"unsigned - s32", 1u - s32a, u32},
        {"u32 - long long", u32a - 1LL, s64},
        {"s32 == double", s32a == 2.5, b8},
        {"s32 % double", s32a % 2.5, f32},
        {"s32 % long", s32a % 2L, s64},
        {"bool & b8", ql::array(3, b8) & true, b8},
        {"int & b8", ql::array(3, b8) & 1, s32},
    };
    for (const Case &c : cases) EXPECT_EQ(c.type, c.result.type()) << c.what;
}

// Uses operators that do not commute, with the scalar on each side, so an exchange of operands
// changes the result: 2 - {5, 1} is {-3, 1}, while {5, 1} - 2 is {3, -1}.
TEST(CppOperators, ScalarsKeepTheirPlace) {
    const ql::array a = cpptest::ints({5, 1}, 2);
    EXPECT_EQ((std::vector<int>{-3, 1}), values<int>(2 - a));
    EXPECT_EQ((std::vector<int>{3, -1}), values<int>(a - 2));
    // Integer division truncates: 2 / 5 is 0 and 2 / 1 is 2.
    EXPECT_EQ((std::vector<int>{0, 2}), values<int>(2 / a));
    EXPECT_EQ((std::vector<int>{32, 2}), values<int>(1 << a));
    const ql::array lt = 3 < a, gt = a < 3;
    EXPECT_EQ((std::vector<char>{1, 0}), values<char>(lt));
    EXPECT_EQ((std::vector<char>{0, 1}), values<char>(gt));
    // An s32 array against 2.5 compares in f32: never equal.
    EXPECT_EQ((std::vector<char>{0, 0}), values<char>(cpptest::ints({2, 3}, 2) == 2.5));
    // A u8 array against true compares in u8.
    const unsigned char u[3] = {1, 2, 0};
    // The middle element tells the types apart: 2 differs from 1 in u8, but as b8 it would equal
    // true and give 0.
    EXPECT_EQ((std::vector<char>{0, 1, 1}), values<char>(ql::array(3, u) != true));
}

TEST(CppOperators, FailuresThrowAndLeaveOperandsAlone) {
    const ql::array f = cpptest::floats({1, 2, 3}, 3);
    const ql_array handle = f.get();
    // The refusal follows the promoted type, not the array's alone: the s32 array fails with ^
    // because 1.0f makes the operation f32. The integer 1 beside f becomes f32 as well, so it does
    // not rescue the & either.
    const std::vector<std::function<ql::array()>> unsupported = {
        [&] { return f & 1; }, [&] { return 1 >> f; }, [&] { return f << 2; },
        [&] { return cpptest::ints({1}, 1) ^ 1.0f; }, [&] { return f % ql::ql_cfloat(1, 0); }};
    for (const auto &call : unsupported) EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown(call).err());
    // The same handle and the same values show that the failed calls neither replaced nor wrote to
    // the operand.
    EXPECT_EQ(handle, f.get());
    EXPECT_EQ((std::vector<float>{1, 2, 3}), values<float>(f));

    // An array with no elements is refused even when the other operand is a scalar.
    const ql::array empty(0, f32);
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { return empty + 1; }).err());
}

TEST(CppOperators, TwoArraysBroadcastOnlyInsideGfor) {
    // col and mat differ in one dimension; col and row differ in two, so both of them must expand,
    // 3x1 with 1x3 giving 3x3.
    const ql::array col(3, 1, f32), mat(3, 4, f32), row(1, 3, f32);
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { return col + mat; }).err());
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { return col < row; }).err());
    ql::gforSet(true);
    const ql::array sum = col + mat;
    const ql::array cmp = col < row;
    // Turned off before the checks, so that whatever runs next starts with broadcasting off.
    ql::gforSet(false);
    EXPECT_EQ((std::vector<dim_t>{3, 4, 1, 1}), extents(sum.dims()));
    EXPECT_EQ((std::vector<dim_t>{3, 3, 1, 1}), extents(cmp.dims()));
}

TEST(CppOperators, UnaryOperators) {
    const ql::array f = cpptest::floats({0, 1.5f, -2}, 3);
    EXPECT_EQ((std::vector<char>{1, 0, 0}), values<char>(!f));
    // A double negation reduces nonzero values to 1, so 1.5 and -2 both read as 1.
    EXPECT_EQ((std::vector<char>{0, 1, 1}), values<char>(!!f));
    const ql::array s = cpptest::ints({3, -4}, 2);
    EXPECT_EQ(s32, (-s).type());
    EXPECT_EQ((std::vector<int>{-3, 4}), values<int>(-s));
    // Negation must reach both parts: (1, -2) becomes (-1, 2).
    const ql::ql_cfloat c[1] = {ql::ql_cfloat(1, -2)};
    const ql::array neg = -ql::array(1, c);
    EXPECT_EQ(c32, neg.type());
    const ql::ql_cfloat back = neg.scalar<ql::ql_cfloat>();
    EXPECT_EQ(-1.0f, back.real);
    EXPECT_EQ(2.0f, back.imag);
}

TEST(CppOperators, CompoundAssignment) {
    ql::array a = cpptest::ints({1, 2, 3}, 3);
    // Copied before the first assignment; it must still read {1, 2, 3} after the target has moved
    // on.
    const ql::array before(a);
    a += 1;
    EXPECT_EQ(s32, a.type());
    a += 2.5;  // the constant takes the array's type: 2
    a -= 2.5;
    // In steps: {1, 2, 3} + 1 is {2, 3, 4}, adding 2 gives {4, 5, 6}, and subtracting 2 returns to
    // {2, 3, 4}.
    EXPECT_EQ((std::vector<int>{2, 3, 4}), values<int>(a));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), values<int>(before));
    a /= 2;
    EXPECT_EQ((std::vector<int>{1, 1, 2}), values<int>(a));
    a *= ql::ql_cfloat(2, 3);  // the imaginary part is dropped
    EXPECT_EQ((std::vector<int>{2, 2, 4}), values<int>(a));
    // Unlike a constant, an array operand is not cast to the target's type: {2, 2, 4} becomes
    // {2.5, 2.5, 4.5} and the target turns from s32 to f32.
    a += cpptest::floats({0.5f, 0.5f, 0.5f}, 3);
    EXPECT_EQ(f32, a.type());
    // The target is also the operand, so both must be read before the handle is replaced; each
    // element doubles.
    a += a;
    EXPECT_EQ((std::vector<float>{5, 5, 9}), values<float>(a));

    ql::array c(1, c32);
    c = 1.0f;
    // With a complex target the imaginary part is kept: (1, 0) times (2, 3) is (2, 3).
    c *= ql::ql_cfloat(2, 3);
    const ql::ql_cfloat v = c.scalar<ql::ql_cfloat>();
    EXPECT_EQ(2.0f, v.real);
    EXPECT_EQ(3.0f, v.imag);

    // A failing compound assignment keeps the target.
    ql::array col(3, 1, f32), mat(3, 4, f32);
    const ql_array handle = col.get();
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { col += mat; }).err());
    EXPECT_EQ(handle, col.get());
    ql::gforSet(true);
    // The same assignment works inside gfor, and the target itself grows from 3x1 to 3x4.
    col += mat;
    ql::gforSet(false);
    EXPECT_EQ((std::vector<dim_t>{3, 4, 1, 1}), extents(col.dims()));
    ql::array empty(0, f32);
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { empty += 1; }).err());
}

}  // namespace

namespace {

// The promotion of the element-wise entry points, for the expected types.
ql_dtype promote(ql_dtype a, ql_dtype b) {
    // Equal types come back first, which is how b8 with b8 stays b8.
    if (a == b) return a;
    if (a == c64 || b == c64) return c64;
    // c32 with f64 gives c64: complex from one side, double width from the other.
    if (a == c32 || b == c32) return (a == f64 || b == f64) ? c64 : c32;
    if (a == f64 || b == f64) return f64;
    if (a == f32 || b == f32) return f32;
    // The order of the list is the ranking: the first type that either side has wins, so u64 beats
    // s64 and u32 beats s32. b8 is left out because it yields to whatever it meets.
    for (ql_dtype t : {u64, s64, u32, s32, u16, s16, u8})
        if (a == t || b == t) return t;
    return f32;
}

// Gives the type a scalar takes beside an array, before promotion. A floating array sets the
// width, so a double beside f32 becomes f32; beside an integer array a double also becomes f32. A
// complex scalar stays complex and is c64 only when the array is f64 or c64.
ql_dtype ruleOf(ql_dtype scalar, ql_dtype operand) {
    if (scalar == operand) return scalar;
    if (scalar == c32 || scalar == c64) return operand == f64 || operand == c64 ? c64 : c32;
    if (operand == f32 || operand == c32 || operand == f64 || operand == c64) return operand;
    return scalar == f64 ? f32 : scalar;
}

// Complex types count as floating here, because the bitwise operators refuse them too.
bool isFloating(ql_dtype t) { return t == f32 || t == f64 || t == c32 || t == c64; }

// The element type every operator gives for a scalar of type S on either side
// of an array of each element type, or the code it fails with.
template <typename S>
class CppScalarOperands : public ::testing::Test {};
using ScalarTypes = ::testing::Types<char, unsigned char, short, unsigned short, int, unsigned,
                                     long, unsigned long, float, double, ql::ql_cdouble,
                                     ql::ql_cfloat, long long, unsigned long long, bool>;
// long and long long are both listed because they are distinct C++ types even where their size is
// the same, so each has to resolve to an overload without ambiguity.
TYPED_TEST_SUITE(CppScalarOperands, ScalarTypes);

TYPED_TEST(CppScalarOperands, ResultTypesOfEveryOperator) {
    using S = TypeParam;
    // One is a valid divisor for / and % and a valid shift count for every scalar type.
    const S value = S(1);
    // Each branch below assigns it, and only the branch for S is compiled in. char shares b8 with
    // bool, while unsigned char is u8.
    ql_dtype scalarTag;
    if constexpr (std::is_same_v<S, ql::ql_cfloat>)
        scalarTag = c32;
    else if constexpr (std::is_same_v<S, ql::ql_cdouble>)
        scalarTag = c64;
    else if constexpr (std::is_same_v<S, bool> || std::is_same_v<S, char>)
        scalarTag = b8;
    else if constexpr (std::is_same_v<S, unsigned char>)
        scalarTag = u8;
    else if constexpr (std::is_same_v<S, short>)
        scalarTag = s16;
    else if constexpr (std::is_same_v<S, unsigned short>)
        scalarTag = u16;
    else if constexpr (std::is_same_v<S, int>)
        scalarTag = s32;
    else if constexpr (std::is_same_v<S, unsigned>)
        scalarTag = u32;
    else if constexpr (std::is_same_v<S, long> || std::is_same_v<S, long long>)
        scalarTag = s64;
    else if constexpr (std::is_same_v<S, unsigned long> || std::is_same_v<S, unsigned long long>)
        scalarTag = u64;
    else if constexpr (std::is_same_v<S, float>)
        scalarTag = f32;
    else
        scalarTag = f64;

    // Holds both operand orders of one operator; kind decides the expected type and whether a
    // refusal is expected.
    struct Op {
        const char *name;
        ql::array (*right)(const ql::array &, const S &);
        ql::array (*left)(const S &, const ql::array &);
        enum { Arith, Compare, Bitwise, Mod } kind;
    };
#define QL_TEST_SCALAR_OP(OP, KIND)                                                              \
    Op {                                                                                         \
#OP, [](const ql::array &a,                                                              \
                const S &s) { return a OP s; }, [](const S &s,                                   \
                                                   const ql::array &a) { return s OP a; },       \
                                                                                        Op::KIND \
    }
    // && and || are listed as Compare because, like the comparisons, they give b8 whatever the
    // operand types.
    const Op ops[] = {QL_TEST_SCALAR_OP(+, Arith),    QL_TEST_SCALAR_OP(-, Arith),
                      QL_TEST_SCALAR_OP(*, Arith),    QL_TEST_SCALAR_OP(/, Arith),
                      QL_TEST_SCALAR_OP(%, Mod),      QL_TEST_SCALAR_OP(==, Compare),
                      QL_TEST_SCALAR_OP(!=, Compare), QL_TEST_SCALAR_OP(<, Compare),
                      QL_TEST_SCALAR_OP(<=, Compare), QL_TEST_SCALAR_OP(>, Compare),
                      QL_TEST_SCALAR_OP(>=, Compare), QL_TEST_SCALAR_OP(&&, Compare),
                      QL_TEST_SCALAR_OP(||, Compare), QL_TEST_SCALAR_OP(&, Bitwise),
                      QL_TEST_SCALAR_OP(|, Bitwise),  QL_TEST_SCALAR_OP(^, Bitwise),
                      QL_TEST_SCALAR_OP(<<, Bitwise), QL_TEST_SCALAR_OP(>>, Bitwise)};
#undef QL_TEST_SCALAR_OP
    for (ql_dtype t : {f32, c32, f64, c64, b8, s32, u32, u8, s64, u64, s16, u16}) {
        const ql::array a(2, t);
        // Example: a double scalar with an s32 array gives f32 from ruleOf, and promote(s32, f32)
        // is f32. So + must give f32 and & must be refused.
        const ql_dtype p = promote(t, ruleOf(scalarTag, t));
        for (const Op &op : ops) {
            SCOPED_TRACE(::testing::Message() << "array type " << t << " operator " << op.name);
            // Judged on the promoted type, so an integer array with a float scalar is refused by
            // the bitwise operators. Modulus accepts real floating types and refuses only complex
            // ones.
            const bool refused = (op.kind == Op::Bitwise && isFloating(p)) ||
                                 (op.kind == Op::Mod && (p == c32 || p == c64));
            const ql_dtype want = op.kind == Op::Compare ? b8 : p;
            // Form 0 puts the array on the left, form 1 the scalar.
            for (auto form : {0, 1}) {
                try {
                    const ql::array r = form ? op.left(value, a) : op.right(a, value);
                    // Reached only if the operator returned, so a missing refusal is reported
                    // here; the handler reports an unexpected one.
                    EXPECT_FALSE(refused) << "form " << form;
                    EXPECT_EQ(want, r.type()) << "form " << form;
                } catch (const ql::exception &e) {
                    EXPECT_TRUE(refused) << "form " << form << ": " << e.what();
                    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, e.err());
                }
            }
        }
    }
}

}  // namespace
