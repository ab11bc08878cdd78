// Output types, accepted types, the batch rule and the errors of the
// element-wise entry points. Nothing here is evaluated: every result is a
// pending expression, so these tests build no kernel.
#include "elementwise_util.hpp"

#include <map>

namespace ewtest {
namespace {

using BinaryFn = ql_err (*)(ql_array *, const ql_array, const ql_array, const bool);
using UnaryFn = ql_err (*)(ql_array *, const ql_array);

// Makes an array of the given type and extents without supplying element values, enough for tests
// that look at type, shape and error code. The default 3 x 4 shape is the one checkResult demands
// of a result, so operands passed to that helper must keep it. The creation is checked with EXPECT
// because ASSERT cannot be used in a function that returns a value.
Handle uninitialised(ql_dtype type, ql::dim4 dims = ql::dim4(3, 4, 1, 1)) {
    Handle h;
    EXPECT_EQ(QL_SUCCESS, ql_create_handle(h.out(), 4, dims.get(), type));
    return h;
}

// The promoted type of every pair, rows and columns in ql_dtype order.
const ql_dtype kPromoted[12][12] = {
    /* f32 */ {f32, c32, f64, c64, f32, f32, f32, f32, f32, f32, f32, f32},
    /* c32 */ {c32, c32, c64, c64, c32, c32, c32, c32, c32, c32, c32, c32},
    /* f64 */ {f64, c64, f64, c64, f64, f64, f64, f64, f64, f64, f64, f64},
    /* c64 */ {c64, c64, c64, c64, c64, c64, c64, c64, c64, c64, c64, c64},
    /* b8  */ {f32, c32, f64, c64, b8, s32, u32, u8, s64, u64, s16, u16},
    /* s32 */ {f32, c32, f64, c64, s32, s32, u32, s32, s64, u64, s32, s32},
    /* u32 */ {f32, c32, f64, c64, u32, u32, u32, u32, s64, u64, u32, u32},
    /* u8  */ {f32, c32, f64, c64, u8, s32, u32, u8, s64, u64, s16, u16},
    /* s64 */ {f32, c32, f64, c64, s64, s64, s64, s64, s64, u64, s64, s64},
    /* u64 */ {f32, c32, f64, c64, u64, u64, u64, u64, u64, u64, u64, u64},
    /* s16 */ {f32, c32, f64, c64, s16, s32, u32, s16, s64, u64, s16, u16},
    /* u16 */ {f32, c32, f64, c64, u16, s32, u32, u16, s64, u64, u16, u16},
};

// Applied to a promoted type this also tells whether either operand was complex, since kPromoted
// gives a complex type exactly for the pairs that contain one.
bool isComplexType(ql_dtype t) { return t == c32 || t == c64; }

// Calls call with an out-pointer that holds a sentinel. The code must be
// expected.first: a failure leaves the out-pointer alone; a success gives a
// result of type expected.second over the operands' 3 x 4 shape, which result
// then owns.
void checkResult(const std::string &what, const std::pair<ql_err, ql_dtype> &expected,
                 const std::function<ql_err(ql_array *)> &call, Handle &result) {
    // A non-null marker, so that an entry point which stores null on failure is caught as well as
    // one that stores a handle.
    const ql_array sentinel = reinterpret_cast<ql_array>(0x1);
    ql_array out = sentinel;
    const ql_err err = call(&out);
    // A fatal failure returns from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_EQ(expected.first, err) << what << ": " << lastError();
    // An expected refusal ends here with result untouched: it stays empty if the caller passed it
    // empty, and expected.second is not read.
    if (err != QL_SUCCESS) {
        EXPECT_EQ(sentinel, out) << what << " wrote its out-pointer on failure";
        return;
    }
    // From here result keeps the array alive, and out serves as a plain alias in the two checks
    // below.
    result = Handle(out);
    EXPECT_EQ(expected.second, typeOf(out)) << what;
    EXPECT_EQ(ql::dim4(3, 4, 1, 1), dimsOf(out)) << what;
}
// Complex types do not count as floating here, so a rule that asks for a floating type refuses
// them along with the integers.
bool isFloatType(ql_dtype t) { return t == f32 || t == f64; }

// What a binary export does with operands whose promoted type is p: the
// code it returns and, on success, the result type.
struct BinaryRule {
    const char *name;
    BinaryFn fn;
    // Takes the operand types as well as the promoted one, because a rule may judge the operands
    // singly. On failure the type in the returned pair is only a filler.
    std::function<std::pair<ql_err, ql_dtype>(ql_dtype l, ql_dtype r, ql_dtype p)> rule;
};

// Ties each entry point to one of seven rules, which the tests consult for the expected outcome. A
// new binary export needs one row here, and a new lambda only if its accepted types or error code
// differ from those below.
std::vector<BinaryRule> binaryRules() {
    const auto promoted = [](ql_dtype, ql_dtype, ql_dtype p) {
        return std::make_pair(QL_SUCCESS, p);
    };
    // Refuses complex pairs only; integers stay integers, so rem of s32 and u8 gives s32.
    const auto real = [](ql_dtype, ql_dtype, ql_dtype p) {
        return isComplexType(p) ? std::make_pair(QL_ERR_UNSUPPORTED_TYPE, p)
                                : std::make_pair(QL_SUCCESS, p);
    };
    // One complex operand on either side is enough for refusal, and the code is
    // QL_ERR_NOT_SUPPORTED, not the type error that rem gives. Integer pairs pass without turning
    // floating: pow of s32 and u8 gives s32.
    const auto powers = [](ql_dtype l, ql_dtype r, ql_dtype p) {
        return isComplexType(l) || isComplexType(r) ? std::make_pair(QL_ERR_NOT_SUPPORTED, p)
                                                    : std::make_pair(QL_SUCCESS, p);
    };
    // The promoted type decides, not the single operands: atan2 of s32 and f32 promotes to f32 and
    // is accepted, while s32 with s32 stays s32 and is refused.
    const auto floating = [](ql_dtype, ql_dtype, ql_dtype p) {
        return isFloatType(p) ? std::make_pair(QL_SUCCESS, p)
                              : std::make_pair(QL_ERR_NOT_SUPPORTED, p);
    };
    // One floating operand makes the whole pair fail, as s32 with f32 promotes to f32. b8 passes
    // as an integer type: bitand of two b8 arrays gives b8.
    const auto integer = [](ql_dtype, ql_dtype, ql_dtype p) {
        return isFloatType(p) || isComplexType(p) ? std::make_pair(QL_ERR_UNSUPPORTED_TYPE, p)
                                                  : std::make_pair(QL_SUCCESS, p);
    };
    // Accepts every pair, complex ones included, so the promoted type plays no part in the result.
    const auto logical = [](ql_dtype, ql_dtype, ql_dtype) {
        return std::make_pair(QL_SUCCESS, b8);
    };
    // Integer pairs are accepted here, unlike in the one-operand cplx rule, and become c32
    // whatever their width: two s64 operands give c32, while s64 with f64 gives c64.
    const auto cplx = [](ql_dtype, ql_dtype, ql_dtype p) {
        if (isComplexType(p)) return std::make_pair(QL_ERR_INVALID_ARGUMENT, p);
        return std::make_pair(QL_SUCCESS, p == f64 ? c64 : c32);
    };
    return {
        {"add", ql_add, promoted},
        {"sub", ql_sub, promoted},
        {"mul", ql_mul, promoted},
        {"div", ql_div, promoted},
        {"minof", ql_minof, promoted},
        {"maxof", ql_maxof, promoted},
        {"rem", ql_rem, real},
        {"mod", ql_mod, real},
        {"pow", ql_pow, powers},
        {"root", ql_root, powers},
        {"atan2", ql_atan2, floating},
        {"hypot", ql_hypot, floating},
        {"bitand", ql_bitand, integer},
        {"bitor", ql_bitor, integer},
        {"bitxor", ql_bitxor, integer},
        {"bitshiftl", ql_bitshiftl, integer},
        {"bitshiftr", ql_bitshiftr, integer},
        {"and", ql_and, logical},
        {"or", ql_or, logical},
        {"eq", ql_eq, logical},
        {"neq", ql_neq, logical},
        {"lt", ql_lt, logical},
        {"le", ql_le, logical},
        {"gt", ql_gt, logical},
        {"ge", ql_ge, logical},
        {"cplx2", ql_cplx2, cplx},
    };
}

// Crosses each rule with each ordered pair of types, so both operand orders are covered.
TEST(ElementwiseTypes, BinaryResultTypesFollowThePromotionTable) {
    // One array per type serves all the calls; where l equals r the same handle is passed on both
    // sides.
    std::map<ql_dtype, Handle> arrays;
    for (ql_dtype t : allTypes()) arrays[t] = uninitialised(t);
    for (const BinaryRule &op : binaryRules()) {
        for (ql_dtype l : allTypes()) {
            for (ql_dtype r : allTypes()) {
                const std::string what =
                    std::string(op.name) + "(" + typeName(l) + ", " + typeName(r) + ")";
                Handle result;
                // The enumerators index kPromoted directly, so the table holds only while ql_dtype
                // numbers its types from 0 in the order of the rows.
                ASSERT_NO_FATAL_FAILURE(checkResult(
                    what, op.rule(l, r, kPromoted[l][r]),
                    [&](ql_array *out) {
                        return op.fn(out, arrays[l].get(), arrays[r].get(), false);
                    },
                    result));
                // Empty after an expected refusal. A success must still be an unevaluated
                // expression, even where no promotion was needed.
                if (result) {
                    EXPECT_TRUE(isPending(result.get())) << what;
                }
            }
        }
    }
}

// What a one-operand export gives for each operand type: the code and, on
// success, the result type.
struct UnaryRule {
    const char *name;
    UnaryFn fn;
    std::function<std::pair<ql_err, ql_dtype>(ql_dtype)> rule;
};

// The f32 column of the table: b8 and every integer type become f32, s64 and u64 too, while f64,
// c32 and c64 keep their type.
ql_dtype working(ql_dtype t) { return kPromoted[t][f32]; }

std::vector<UnaryRule> unaryRules() {
    // Complex operands fail with QL_ERR_INVALID_ARGUMENT, not a type error. Integers give a
    // floating result even for floor or sign: floor of s32 is f32.
    const auto math = [](ql_dtype t) {
        return isComplexType(t) ? std::make_pair(QL_ERR_INVALID_ARGUMENT, t)
                                : std::make_pair(QL_SUCCESS, working(t));
    };
    const auto test = [](ql_dtype) { return std::make_pair(QL_SUCCESS, b8); };
    // Differs from math in accepting complex operands, whose type working leaves alone: exp of c64
    // is c64, exp of u8 is f32.
    const auto exp = [](ql_dtype t) { return std::make_pair(QL_SUCCESS, working(t)); };
    // Only complex types change. An integer operand keeps its type, so arg of s16 is s16 and not a
    // floating type.
    const auto toReal = [](ql_dtype t) {
        if (t == c32) return std::make_pair(QL_SUCCESS, f32);
        if (t == c64) return std::make_pair(QL_SUCCESS, f64);
        return std::make_pair(QL_SUCCESS, t);
    };
    const auto own = [](ql_dtype t) { return std::make_pair(QL_SUCCESS, t); };
    // Keeps integer types, unlike math: pow2 of u8 is u8. Complex operands get the same code as in
    // the binary powers rule.
    const auto pow2 = [](ql_dtype t) {
        return isComplexType(t) ? std::make_pair(QL_ERR_NOT_SUPPORTED, t)
                                : std::make_pair(QL_SUCCESS, t);
    };
    // Integers turn floating here, unlike in toReal: abs of s32 is f32, and so is abs of s64.
    const auto magnitude = [](ql_dtype t) {
        return std::make_pair(QL_SUCCESS, (t == f64 || t == c64) ? f64 : f32);
    };
    // The complex test must come first: isFloatType is false for complex types too, so in the
    // other order c32 would be given the code meant for integers.
    const auto cplx = [](ql_dtype t) {
        if (isComplexType(t)) return std::make_pair(QL_ERR_INVALID_ARGUMENT, t);
        if (!isFloatType(t)) return std::make_pair(QL_ERR_UNSUPPORTED_TYPE, t);
        return std::make_pair(QL_SUCCESS, t == f64 ? c64 : c32);
    };
    std::vector<UnaryRule> rules = {
        {"sin", ql_sin, math},         {"cos", ql_cos, math},
        {"tan", ql_tan, math},         {"asin", ql_asin, math},
        {"acos", ql_acos, math},       {"atan", ql_atan, math},
        {"sinh", ql_sinh, math},       {"cosh", ql_cosh, math},
        {"tanh", ql_tanh, math},       {"asinh", ql_asinh, math},
        {"acosh", ql_acosh, math},     {"atanh", ql_atanh, math},
        {"expm1", ql_expm1, math},     {"erf", ql_erf, math},
        {"erfc", ql_erfc, math},       {"log", ql_log, math},
        {"log10", ql_log10, math},     {"log1p", ql_log1p, math},
        {"log2", ql_log2, math},       {"sqrt", ql_sqrt, math},
        {"cbrt", ql_cbrt, math},       {"floor", ql_floor, math},
        {"ceil", ql_ceil, math},       {"round", ql_round, math},
        {"trunc", ql_trunc, math},     {"sign", ql_sign, math},
        {"tgamma", ql_tgamma, math},   {"lgamma", ql_lgamma, math},
        {"sigmoid", ql_sigmoid, math}, {"factorial", ql_factorial, math},
        {"iszero", ql_iszero, test},   {"isinf", ql_isinf, test},
        {"isnan", ql_isnan, test},     {"not", ql_not, test},
        {"exp", ql_exp, exp},          {"arg", ql_arg, toReal},
        {"pow2", ql_pow2, pow2},       {"real", ql_real, toReal},
        {"imag", ql_imag, toReal},     {"conjg", ql_conjg, own},
        {"abs", ql_abs, magnitude},    {"cplx", ql_cplx, cplx},
    };
    return rules;
}

TEST(ElementwiseTypes, UnaryResultTypesByOperandType) {
    for (ql_dtype t : allTypes()) {
        Handle in = uninitialised(t);
        for (const UnaryRule &op : unaryRules()) {
            const std::string what = std::string(op.name) + "(" + typeName(t) + ")";
            Handle result;
            ASSERT_NO_FATAL_FAILURE(checkResult(
                what, op.rule(t), [&](ql_array *out) { return op.fn(out, in.get()); }, result));
        }
    }
}

TEST(ElementwiseTypes, CastGivesEveryTypeLazily) {
    for (ql_dtype from : allTypes()) {
        Handle in = uninitialised(from);
        for (ql_dtype to : allTypes()) {
            Handle out;
            const ql_err err = ql_cast(out.out(), in.get(), to);
            const std::string what = std::string("cast ") + typeName(from) + " to " + typeName(to);
            // Only this direction is refused, b8 as target included; real to complex and c32 to or
            // from c64 must succeed.
            if (isComplexType(from) && !isComplexType(to)) {
                // Refused at once: no conversion of a complex value to a real one.
                EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, err) << what;
                EXPECT_NE(std::string::npos, lastError().find("Invalid type for argument 1"));
                continue;
            }
            ASSERT_EQ(QL_SUCCESS, err) << what << ": " << lastError();
            EXPECT_EQ(to, typeOf(out.get())) << what;
            // A cast to the array's own type leaves nothing to compute, so f32 to f32 must not be
            // pending, while f32 to f64 must be.
            EXPECT_EQ(from == to, !isPending(out.get())) << what;
        }
    }
    Handle in = uninitialised(f32), out;
    // The values just past both ends of the twelve types. The operand is a real f32 array, so only
    // the target type can cause the refusal.
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_cast(out.out(), in.get(), static_cast<ql_dtype>(12)));
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_cast(out.out(), in.get(), static_cast<ql_dtype>(-1)));
    EXPECT_FALSE(out);
}

TEST(ElementwiseTypes, TypeErrorsNameTheFailingArgument) {
    // All calls below must fail, so they share one out handle, and a single check at the end shows
    // that none of them filled it.
    Handle c = uninitialised(c32), s = uninitialised(s32), f = uninitialised(f32);
    Handle out;
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_rem(out.out(), c.get(), f.get(), false));
    EXPECT_NE(std::string::npos, lastError().find("Invalid type for argument 0"));
    // The reported index is 0 although the floating operand comes second, so it does not tell
    // which of the two operands is at fault.
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_bitor(out.out(), s.get(), f.get(), false));
    EXPECT_NE(std::string::npos, lastError().find("Invalid type for argument 0"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_sqrt(out.out(), c.get()));
    // This local hides the text() helper for the rest of the test.
    const std::string text = lastError();
    EXPECT_NE(std::string::npos, text.find("Invalid argument at index 1")) << text;
    EXPECT_NE(std::string::npos, text.find("Expected: in_info.isReal()")) << text;
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_atan2(out.out(), s.get(), s.get(), false));
    EXPECT_NE(std::string::npos,
              lastError().find("Only floating point arrays are supported for atan2 "));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_hypot(out.out(), c.get(), f.get(), false));
    EXPECT_NE(std::string::npos,
              lastError().find("Only floating point arrays are supported for hypot "));
    // The base is real here: a complex exponent alone brings the refusal.
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_pow(out.out(), f.get(), c.get(), false));
    EXPECT_NE(std::string::npos, lastError().find("Powers of Complex numbers not supported"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_cplx2(out.out(), c.get(), f.get(), false));
    EXPECT_NE(std::string::npos, lastError().find("Inputs to cplx2 can not be of complex type"));
    EXPECT_FALSE(out);
}

// One pair of shapes and its outcome. out counts only on success; expected must be non-null in
// each failing row, because the test appends it to a std::string.
struct BatchCase {
    ql::dim4 lhs, rhs;
    bool batch;
    ql_err code;
    ql::dim4 out;
    const char *expected;  // the condition in the error text
};

// Without the flag the extents must be equal. With it, each dimension must agree or have a 1 on
// one side, and the result takes the other side's extent: 1 x 4 with 3 x 1 gives 3 x 4, but 3
// against 2 fails either way. The error text shows which of the two conditions was checked.
TEST(ElementwiseTypes, BatchFlagAdmitsExtentsOfOne) {
    const BatchCase cases[] = {
        {{3, 4, 1, 1}, {3, 4, 1, 1}, false, QL_SUCCESS, {3, 4, 1, 1}, nullptr},
        {{3, 4, 1, 1}, {3, 4, 1, 1}, true, QL_SUCCESS, {3, 4, 1, 1}, nullptr},
        {{3, 4, 1, 1}, {3, 1, 1, 1}, false, QL_ERR_INVALID_SIZE, {}, "ldims == rdims"},
        {{3, 4, 1, 1}, {3, 1, 1, 1}, true, QL_SUCCESS, {3, 4, 1, 1}, nullptr},
        {{1, 4, 1, 1}, {3, 1, 1, 1}, true, QL_SUCCESS, {3, 4, 1, 1}, nullptr},
        {{4, 1, 1, 1}, {1, 3, 1, 1}, true, QL_SUCCESS, {4, 3, 1, 1}, nullptr},
        {{2, 3, 4, 5}, {2, 1, 4, 1}, true, QL_SUCCESS, {2, 3, 4, 5}, nullptr},
        {{3, 4, 1, 1}, {2, 4, 1, 1}, false, QL_ERR_INVALID_SIZE, {}, "ldims == rdims"},
        {{3, 4, 1, 1},
         {2, 4, 1, 1},
         true,
         QL_ERR_INVALID_SIZE,
         {},
         "ldims[i] == rdims[i] || ldims[i] == 1 || rdims[i] == 1"},
    };
    // At least one export from each of the seven binary rules, so that each kind of type check is
    // also met by the size check.
    const std::pair<const char *, BinaryFn> ops[] = {
        {"add", ql_add}, {"rem", ql_rem},     {"bitshiftl", ql_bitshiftl}, {"lt", ql_lt},
        {"pow", ql_pow}, {"atan2", ql_atan2}, {"root", ql_root},           {"cplx2", ql_cplx2}};
    for (const BatchCase &c : cases) {
        // Integer operands for the bitwise family, floating ones for atan2.
        Handle fl = uninitialised(f32, c.lhs), fr = uninitialised(f32, c.rhs);
        Handle il = uninitialised(u16, c.lhs), ir = uninitialised(u16, c.rhs);
        for (const auto &op : ops) {
            // The u16 pair is needed here because bitshiftl refuses f32 operands with a type
            // error, which would mask the size result.
            const bool bitwise = std::string(op.first) == "bitshiftl";
            Handle out;
            const ql_err err = op.second(out.out(), bitwise ? il.get() : fl.get(),
                                         bitwise ? ir.get() : fr.get(), c.batch);
            std::ostringstream what;
            what << op.first << " of " << text(c.lhs) << " and " << text(c.rhs)
                 << (c.batch ? " batched" : "");
            ASSERT_EQ(c.code, err) << what.str();
            if (err == QL_SUCCESS) {
                EXPECT_EQ(c.out, dimsOf(out.get())) << what.str();
            } else {
                // Hides the text() helper within this branch, which is why the shapes were
                // formatted into what beforehand.
                const std::string text = lastError();
                EXPECT_NE(std::string::npos, text.find(std::string("Expected: ") + c.expected))
                    << what.str() << ": " << text;
                EXPECT_FALSE(out) << what.str();
            }
        }
    }
}

// Equal empty extents need no batch flag, so the empty shape must pass through the plain equality
// rule unchanged.
TEST(ElementwiseTypes, EmptyOperandsGiveEmptyResults) {
    Handle e = uninitialised(f32, ql::dim4(0, 1, 1, 1)), out;
    ASSERT_EQ(QL_SUCCESS, ql_add(out.out(), e.get(), e.get(), false));
    EXPECT_EQ(0, dimsOf(out.get()).elements());
    EXPECT_TRUE(download<float>(out.get()).empty());
    ASSERT_EQ(QL_SUCCESS, ql_sin(out.out(), e.get()));
    EXPECT_EQ(0, dimsOf(out.get()).elements());
    // The composed functions make a constant of the operand's dims: empty
    // beside an empty operand, so their results are empty as well.
    for (const char *name : {"not", "root", "cplx"}) {
        Handle r;
        // The first letter picks the call, which works only while the three names begin with
        // different letters; any name not starting with n or r ends up at ql_cplx.
        const ql_err err = name[0] == 'n'   ? ql_not(r.out(), e.get())
                           : name[0] == 'r' ? ql_root(r.out(), e.get(), e.get(), false)
                                            : ql_cplx(r.out(), e.get());
        ASSERT_EQ(QL_SUCCESS, err) << name;
        EXPECT_EQ(0, dimsOf(r.get()).elements()) << name;
    }
}

}  // namespace
}  // namespace ewtest
