// Values of every binary node creator on every operand type it exists for,
// against host references, and the edge cases of the operation library.
#include "jit_test_util.hpp"

#include <tables/optypes.hpp>

#include <cstdint>

using namespace jittest;

namespace {

// Host complex arithmetic with the formulas of the operation library.
template <typename C>
C cadd(C a, C b) {
    return complexOf<C>(a.s[0] + b.s[0], a.s[1] + b.s[1]);
}
template <typename C>
C csub(C a, C b) {
    return complexOf<C>(a.s[0] - b.s[0], a.s[1] - b.s[1]);
}
// The products are formed in double, where those of two floats are exact, so for single precision
// operands the reference rounds far less than float arithmetic would. (3+4i)(0+6i) gives 0 - 24
// and 18 + 0, that is -24+18i.
template <typename C>
C cmul(C a, C b) {
    return complexOf<C>(double(a.s[0]) * b.s[0] - double(a.s[1]) * b.s[1],
                        double(a.s[0]) * b.s[1] + double(a.s[1]) * b.s[0]);
}
// Multiplies by the conjugate of b and divides by its squared magnitude: for (3+4i)/(0+6i), den is
// 36 and num is 24-18i, giving about 0.667-0.5i. A zero b makes both num and den zero and the
// quotient NaN, so operands for this reference need a non-zero divisor; division by zero is
// checked against a literal instead.
template <typename C>
C cdiv(C a, C b) {
    const double den = double(b.s[0]) * b.s[0] + double(b.s[1]) * b.s[1];
    const C num = cmul(a, complexOf<C>(b.s[0], -b.s[1]));
    return complexOf<C>(num.s[0] / den, num.s[1] / den);
}
// Squared magnitude in the component type, which orders complex values without a square root. In
// single precision a component of 1e-30 squares to 0, so a zero result does not prove that the
// value itself is zero.
template <typename C>
auto cabs2(C a) {
    return a.s[0] * a.s[0] + a.s[1] * a.s[1];
}

// Operand columns matched by index: a[i] is combined with b[i]. Both must have the same length,
// since addBinary loops over a, indexes b with the same counter and uses the shape of a for the
// result.
template <typename T>
struct Pairs {
    std::vector<T> a, b;
};

// Operands for each type: signed types get negative values, divisors and
// right operands of the integer remainder are never zero.
template <typename T>
Pairs<T> generalPairs() {
    if constexpr (isComplex<T>) {
        // Each row is re(a), im(a), re(b), im(b). Rows two and three pair different values of
        // equal magnitude (25 squared on both sides), which exercises ties in min, max and the
        // ordering tests; the row with a zero left operand serves the logical ones, and the row of
        // identical values serves equality.
        const double v[][4] = {{3, 4, 0, 6},       {3, 4, 4, 3},  {3, 4, 5, 0},   {1, 1, 0, 2},
                               {1.5, -2, .5, .25}, {0, 0, 1, -1}, {-2, 7, -2, 7}, {2.5, 0, -1, 3}};
        Pairs<T> p;
        for (const auto &r : v) {
            p.a.push_back(complexOf<T>(r[0], r[1]));
            p.b.push_back(complexOf<T>(r[2], r[3]));
        }
        return p;
    } else if constexpr (std::is_floating_point_v<T>) {
        // NaN appears once on each side, at indices 8 and 9, because an implementation of min, max
        // or a comparison may handle just one operand position correctly.
        const T nan = std::numeric_limits<T>::quiet_NaN();
        return {{0, T(-0.0), T(1.5), T(-2.25), 3, T(100.5), T(-7.75), T(0.1), nan, 2, 5, T(-1e3)},
                {1, 2, T(1.5), T(4.5), -3, T(0.25), T(-7.75), T(3.3), 1, nan, 3, T(-0.5)}};
    } else if constexpr (std::is_signed_v<T>) {
        // The magnitudes stay within 100, so every operand also fits a signed 8-bit type. Mixed
        // signs cover truncation toward zero: -5 / 3 is -1 with remainder -2, and -100 / -9 is 11.
        return {{0, 1, 2, 3, 7, 13, 100, -3, -100, 42, -5, 9},
                {1, 3, 2, 5, -7, 13, 7, 3, -9, 42, 3, -2}};
    } else {
        // Same magnitudes as the signed list without the signs. Pairs with a smaller left operand,
        // such as 3 and 5, make the subtraction wrap around.
        return {{0, 1, 2, 3, 7, 13, 100, 3, 100, 42, 5, 9}, {1, 3, 2, 5, 7, 13, 7, 3, 9, 42, 3, 2}};
    }
}

// Integer exponents are never negative, and the largest integer result is 3^4 = 81, which fits
// even a signed 8-bit type. The real pairs add negative, fractional and zero exponents: 2^-1,
// 1.5^0.5 and 4^0.
template <typename T>
Pairs<T> powerPairs() {
    if constexpr (std::is_floating_point_v<T>)
        return {{T(0.5), 2, 3, T(1.5), 10, 4}, {2, T(-1), 3, T(0.5), T(-2), 0}};
    else if constexpr (std::is_signed_v<T>)
        return {{0, 1, 2, 3, -2, 5}, {2, 3, 3, 4, 3, 1}};
    else
        return {{0, 1, 2, 3, 4, 5}, {2, 3, 3, 4, 3, 1}};
}

// Counts stop at 6, below the width of an 8-bit type, and the shifted values are non-negative, so
// the host shift used as reference is well defined. Bits can still be lost on conversion back: 100
// << 3 is 800, which leaves 32 in eight bits.
template <typename T>
Pairs<T> shiftPairs() {
    return {{1, 3, 7, 100, 0, 5, 64, 2}, {0, 1, 2, 3, 5, 6, 1, 4}};
}

// Queues one operation: To is the element type of the result, Ti that of both operands. The device
// side is built from the uploaded columns, the expected side by calling ref on each pair on the
// host. k goes to the batch with them; callers give 0 where the result should match exactly and a
// larger number for inexact operations such as pow or complex division.
template <typename To, typename Ti, ql_op_t op, typename Ref>
void addBinary(Batch &batch, const char *name, const Pairs<Ti> &in, double k, Ref ref) {
    const Array<Ti> a = upload(in.a), b = upload(in.b);
    const Array<To> result = binaryOp<To, Ti, op>(a, b, a.dims());
    std::vector<To> expected;
    for (size_t i = 0; i < in.a.size(); i++) expected.push_back(ref(in.a[i], in.b[i]));
    batch.add(label<Ti>(name), result, expected, k);
}

// Integer results follow C: operands promoted, the result converted back.
template <typename T>
void addArithmetic(Batch &batch) {
    const Pairs<T> g = generalPairs<T>();
    if constexpr (isComplex<T>) {
        addBinary<T, T, ql_add_t>(batch, "add", g, 0, cadd<T>);
        addBinary<T, T, ql_sub_t>(batch, "sub", g, 0, csub<T>);
        addBinary<T, T, ql_mul_t>(batch, "mul", g, 4, cmul<T>);
        addBinary<T, T, ql_div_t>(batch, "div", g, 8, cdiv<T>);
        // The strict comparison makes a tie yield the right operand: for 3+4i and 4+3i, 25 < 25 is
        // false and 4+3i is expected. Max below follows the same rule, so turning either into <=
        // or >= would change the expected values.
        addBinary<T, T, ql_min_t>(batch, "min", g, 0,
                                  [](T a, T b) { return cabs2(a) < cabs2(b) ? a : b; });
        addBinary<T, T, ql_max_t>(batch, "max", g, 0,
                                  [](T a, T b) { return cabs2(a) > cabs2(b) ? a : b; });
    } else {
        // The outer conversion brings the promoted int result back to T. In an unsigned 8-bit type
        // the product 100 * 7 = 700 becomes 700 - 512 = 188.
        addBinary<T, T, ql_add_t>(batch, "add", g, 0, [](T a, T b) { return T(a + b); });
        addBinary<T, T, ql_sub_t>(batch, "sub", g, 0, [](T a, T b) { return T(a - b); });
        addBinary<T, T, ql_mul_t>(batch, "mul", g, 0, [](T a, T b) { return T(a * b); });
        addBinary<T, T, ql_div_t>(batch, "div", g, 3, [](T a, T b) { return T(a / b); });
        if constexpr (std::is_floating_point_v<T>) {
            // fmin and fmax return the other operand when one is NaN, so (NaN, 1) gives 1 and (2,
            // NaN) gives 2. The conditional used for integers would return NaN for the second
            // pair.
            addBinary<T, T, ql_min_t>(batch, "min", g, 0, [](T a, T b) { return std::fmin(a, b); });
            addBinary<T, T, ql_max_t>(batch, "max", g, 0, [](T a, T b) { return std::fmax(a, b); });
        } else {
            addBinary<T, T, ql_min_t>(batch, "min", g, 0, [](T a, T b) { return a < b ? a : b; });
            addBinary<T, T, ql_max_t>(batch, "max", g, 0, [](T a, T b) { return a > b ? a : b; });
        }
    }
}

template <typename T>
void addLogic(Batch &batch) {
    const Pairs<T> g = generalPairs<T>();
    // Logical results have element type char, holding 0 or 1 whatever the operand type is.
    auto b8 = [](bool v) { return static_cast<char>(v); };
    if constexpr (isComplex<T>) {
        auto nz = [](T v) { return cabs2(v) != 0; };
        addBinary<char, T, ql_and_t>(batch, "and", g, 0,
                                     [&](T a, T b) { return b8(nz(a) && nz(b)); });
        addBinary<char, T, ql_or_t>(batch, "or", g, 0,
                                    [&](T a, T b) { return b8(nz(a) || nz(b)); });
        // Equality compares components while the ordering tests below compare squared magnitudes,
        // so the two do not combine as for real numbers: 3+4i and 4+3i are unequal, yet both le
        // and ge hold and neither lt nor gt does.
        addBinary<char, T, ql_eq_t>(
            batch, "eq", g, 0, [&](T a, T b) { return b8(a.s[0] == b.s[0] && a.s[1] == b.s[1]); });
        addBinary<char, T, ql_neq_t>(batch, "neq", g, 0, [&](T a, T b) {
            return b8(!(a.s[0] == b.s[0] && a.s[1] == b.s[1]));
        });
        addBinary<char, T, ql_lt_t>(batch, "lt", g, 0,
                                    [&](T a, T b) { return b8(cabs2(a) < cabs2(b)); });
        addBinary<char, T, ql_le_t>(batch, "le", g, 0,
                                    [&](T a, T b) { return b8(cabs2(a) <= cabs2(b)); });
        addBinary<char, T, ql_gt_t>(batch, "gt", g, 0,
                                    [&](T a, T b) { return b8(cabs2(a) > cabs2(b)); });
        addBinary<char, T, ql_ge_t>(batch, "ge", g, 0,
                                    [&](T a, T b) { return b8(cabs2(a) >= cabs2(b)); });
    } else {
        // For real operands these follow C on NaN: it counts as true in and/or, is unequal to
        // everything, and makes each ordering test false. Negative zero counts as false.
        addBinary<char, T, ql_and_t>(batch, "and", g, 0, [&](T a, T b) { return b8(a && b); });
        addBinary<char, T, ql_or_t>(batch, "or", g, 0, [&](T a, T b) { return b8(a || b); });
        addBinary<char, T, ql_eq_t>(batch, "eq", g, 0, [&](T a, T b) { return b8(a == b); });
        addBinary<char, T, ql_neq_t>(batch, "neq", g, 0, [&](T a, T b) { return b8(a != b); });
        addBinary<char, T, ql_lt_t>(batch, "lt", g, 0, [&](T a, T b) { return b8(a < b); });
        addBinary<char, T, ql_le_t>(batch, "le", g, 0, [&](T a, T b) { return b8(a <= b); });
        addBinary<char, T, ql_gt_t>(batch, "gt", g, 0, [&](T a, T b) { return b8(a > b); });
        addBinary<char, T, ql_ge_t>(batch, "ge", g, 0, [&](T a, T b) { return b8(a >= b); });
    }
}

template <typename T>
void addBitwise(Batch &batch) {
    const Pairs<T> g = generalPairs<T>();
    // Shifts need their own operands: the general pairs hold right operands such as 42 or -7, for
    // which a host shift can be undefined.
    const Pairs<T> s = shiftPairs<T>();
    addBinary<T, T, ql_bitor_t>(batch, "bitor", g, 0, [](T a, T b) { return T(a | b); });
    addBinary<T, T, ql_bitand_t>(batch, "bitand", g, 0, [](T a, T b) { return T(a & b); });
    addBinary<T, T, ql_bitxor_t>(batch, "bitxor", g, 0, [](T a, T b) { return T(a ^ b); });
    addBinary<T, T, ql_bitshiftl_t>(batch, "bitshiftl", s, 0, [](T a, T b) { return T(a << b); });
    addBinary<T, T, ql_bitshiftr_t>(batch, "bitshiftr", s, 0, [](T a, T b) { return T(a >> b); });
}

// Power, remainder and modulus of integer and real operands.
template <typename T>
void addNumeric(Batch &batch) {
    const Pairs<T> g = generalPairs<T>();
    if constexpr (std::is_floating_point_v<T>) {
        // The reference is computed in double and then narrowed, so for float its own error is
        // negligible next to the allowance of 16.
        addBinary<T, T, ql_pow_t>(batch, "pow", powerPairs<T>(), 16,
                                  [](T a, T b) { return T(std::pow(double(a), double(b))); });
        // The real remainder rounds the quotient to the nearest integer, whereas mod below
        // truncates it. For the pair (5, 3) the quotient 1.67 becomes 2 here, giving 5 - 6 = -1,
        // but 1 in mod, giving 2.
        addBinary<T, T, ql_rem_t>(batch, "rem", g, 0,
                                  [](T a, T b) { return std::remainder(a, b); });
        addBinary<T, T, ql_mod_t>(batch, "mod", g, 0, [](T a, T b) { return std::fmod(a, b); });
        addBinary<T, T, ql_atan2_t>(batch, "atan2", g, 6,
                                    [](T a, T b) { return T(std::atan2(double(a), double(b))); });
        addBinary<T, T, ql_hypot_t>(batch, "hypot", g, 4,
                                    [](T a, T b) { return T(std::hypot(double(a), double(b))); });
        using C = std::conditional_t<std::is_same_v<T, float>, cfloat, cdouble>;
        // The one operation here whose result type differs from its operand type: a becomes the
        // real part and b the imaginary part of the complex type with the same precision.
        addBinary<C, T, ql_cplx2_t>(batch, "cplx2", g, 0,
                                    [](T a, T b) { return complexOf<C>(a, b); });
    } else {
        // Integer powers are exact (these small ones are exact in double too).
        addBinary<T, T, ql_pow_t>(batch, "pow", powerPairs<T>(), 0,
                                  [](T a, T b) { return T(std::pow(double(a), double(b))); });
        // For integers rem and mod share one definition, with the sign of the left operand: -5 % 3
        // is -2 in both.
        addBinary<T, T, ql_rem_t>(batch, "rem", g, 0, [](T a, T b) { return T(a % b); });
        addBinary<T, T, ql_mod_t>(batch, "mod", g, 0, [](T a, T b) { return T(a % b); });
    }
}

}  // namespace

// One test per family, so the kernel builds spread over test processes.
TEST(JitBinaryValues, ArithmeticOnEveryType) {
    Batch batch;
    forTypes<JITTEST_ALL_TYPES>(
        [&](auto tag) { addArithmetic<typename decltype(tag)::type>(batch); });
    // Six operations on each of 12 types. The count catches a type or operation that drops out of
    // the lists, which would otherwise pass unnoticed; change it together with them.
    EXPECT_EQ(batch.size(), 72u);
    batch.run();
}

TEST(JitBinaryValues, LogicalAndComparisonOnEveryType) {
    Batch batch;
    forTypes<JITTEST_ALL_TYPES>([&](auto tag) { addLogic<typename decltype(tag)::type>(batch); });
    // Eight operations on each of the same 12 types.
    EXPECT_EQ(batch.size(), 96u);
    batch.run();
}

TEST(JitBinaryValues, BitwiseAndNumericOnIntegerAndRealTypes) {
    Batch batch;
    // Complex types are left out because addNumeric has no branch for them: they would fall into
    // the integer one and fail to compile on %.
    forTypes<JITTEST_INTEGER_TYPES, JITTEST_REAL_TYPES>([&](auto tag) {
        using T = typename decltype(tag)::type;
        addNumeric<T>(batch);
        if constexpr (std::is_integral_v<T>) addBitwise<T>(batch);
    });
    // Two real types with six operations each make 12, and eight integer types with three numeric
    // and five bitwise operations each make 64.
    EXPECT_EQ(batch.size(), 76u);  // with the 2 complex constructions
    batch.run();
}

// The documented corners of the operation library, each with its literal
// expected value.
TEST(JitBinaryValues, OperationLibraryEdgeCases) {
    Batch batch;
    // The element type comes from the expected literal, so it must be written in the type of the
    // result: 9 for int, 2.f for float, char(1) for a logical result.
    auto add = [&](auto result, const char *name, auto expected) {
        using T = decltype(expected);
        batch.add<T>(name, result, {expected}, 0);
    };
    // Runs op on two one-element arrays. The type of a decides that of both arrays, so a and b
    // should be given in the same type.
    auto run1 = [&](auto a, auto b, auto op) {
        using T = decltype(a);
        const Array<T> A = upload(std::vector<T>{a}), B = upload(std::vector<T>{b});
        return op(A, B);
    };
    const ql::dim4 one(1, 1, 1, 1);
    using c32 = cfloat;

    add(run1(3, 2, [&](auto A, auto B) { return binaryOp<int, int, ql_pow_t>(A, B, one); }),
        "pow s32 3^2", 9);
    // 16777217 is 2^24 + 1, the first integer a float cannot hold. A power computed in single
    // precision would return 16777216.
    add(run1(16777217, 1, [&](auto A, auto B) { return binaryOp<int, int, ql_pow_t>(A, B, one); }),
        "pow s32 is exact beyond single precision", 16777217);
    add(run1(5.f, 3.f, [&](auto A, auto B) { return binaryOp<float, float, ql_rem_t>(A, B, one); }),
        "rem f32 5, 3", -1.f);
    add(run1(5.f, 3.f, [&](auto A, auto B) { return binaryOp<float, float, ql_mod_t>(A, B, one); }),
        "mod f32 5, 3", 2.f);
    add(run1(-5, 3, [&](auto A, auto B) { return binaryOp<int, int, ql_rem_t>(A, B, one); }),
        "rem s32 -5, 3", -2);
    add(run1(-5, 3, [&](auto A, auto B) { return binaryOp<int, int, ql_mod_t>(A, B, one); }),
        "mod s32 -5, 3", -2);
    // Written as a literal because shifting a 32-bit int by 33 is undefined on the host. A plain
    // OpenCL shift takes the count modulo 32, and 1 << 1 would give 2 instead of the expected 0.
    add(run1(1, 33, [&](auto A, auto B) { return binaryOp<int, int, ql_bitshiftl_t>(A, B, one); }),
        "bitshiftl s32 1 by 33 is past the width", 0);
    // The sum is not reduced to a truth value: b8 addition keeps 2.
    add(run1(char(1), char(1),
             [&](auto A, auto B) { return binaryOp<char, char, ql_add_t>(A, B, one); }),
        "b8 true + true", char(2));
    add(run1(complexOf<c32>(3, 4), complexOf<c32>(5, 0),
             [&](auto A, auto B) { return binaryOp<c32, c32, ql_min_t>(A, B, one); }),
        "min c32 of equal magnitudes is rhs", complexOf<c32>(5, 0));
    add(run1(complexOf<c32>(1, 1), complexOf<c32>(0, 2),
             [&](auto A, auto B) { return binaryOp<c32, c32, ql_max_t>(A, B, one); }),
        "max c32", complexOf<c32>(0, 2));
    // The square of 1e-30 underflows to 0 in single precision, so a truth test based on the
    // squared magnitude would give 0 here.
    add(run1(complexOf<c32>(1e-30, 0), complexOf<c32>(1, 0),
             [&](auto A, auto B) { return binaryOp<char, c32, ql_and_t>(A, B, one); }),
        "and c32 of a tiny non-zero value", char(1));
    add(run1(complexOf<c32>(3, 4), complexOf<c32>(4, 3),
             [&](auto A, auto B) { return binaryOp<char, c32, ql_lt_t>(A, B, one); }),
        "lt c32 of equal magnitudes", char(0));
    add(run1(complexOf<c32>(3, 4), complexOf<c32>(4, 3),
             [&](auto A, auto B) { return binaryOp<char, c32, ql_gt_t>(A, B, one); }),
        "gt c32 of equal magnitudes", char(0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both components are expected to be infinite, which the conjugate formula of cdiv would not
    // give: it ends in 0 / 0.
    add(run1(complexOf<c32>(1, 2), complexOf<c32>(0, 0),
             [&](auto A, auto B) { return binaryOp<c32, c32, ql_div_t>(A, B, one); }),
        "div c32 by zero",
        complexOf<c32>(std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::infinity()));
    add(run1(nan, 2.f, [&](auto A, auto B) { return binaryOp<float, float, ql_min_t>(A, B, one); }),
        "min f32 skips NaN", 2.f);
    batch.run();
}

TEST(JitBinaryValues, BroadcastOperandOfExtentOne) {
    // 4x3 matrix plus a 4x1 column and a 1x3 row.
    std::vector<float> m(12), col = {10, 20, 30, 40}, row = {100, 200, 300};
    // Elements are stored column by column, so m[j * 4 + i] is row i of column j.
    for (int i = 0; i < 12; i++) m[static_cast<size_t>(i)] = float(i);
    const ql::dim4 dims(4, 3, 1, 1);
    const Array<float> M = upload(m, dims);
    const Array<float> C = upload(col, ql::dim4(4, 1, 1, 1));
    const Array<float> R = upload(row, ql::dim4(1, 3, 1, 1));
    // The result shape is passed explicitly because C and R are each smaller than it. The inner
    // sum repeats the column over the 3 columns, the outer one repeats the row over the 4 rows:
    // element (2, 1) is 6 + 30 + 200 = 236.
    const Array<float> sum =
        binaryOp<float, float, ql_add_t>(binaryOp<float, float, ql_add_t>(M, C, dims), R, dims);
    const std::vector<float> got = download(sum);
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(got[size_t(j * 4 + i)], float(j * 4 + i) + col[size_t(i)] + row[size_t(j)])
                << "element (" << i << ", " << j << ")";
}
