// ql_select, ql_select_scalar_r/_l, ql_replace and ql_replace_scalar.
#include "shape_util.hpp"

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace shapetest;

template <typename T>
Host<T> selectRef(const Host<Bool8> &c, const Host<T> &a, const Host<T> &b) {
    // The output takes the larger extent of a and b in each dimension, and broadcastAt repeats
    // whichever operand is shorter there. For a 1x3 and b 4x1 the output is 4x3, and a 1x1
    // condition is repeated over all of it.
    Dims od;
    for (int k = 0; k < 4; k++) od[k] = std::max(a.dims[k], b.dims[k]);
    return generate<T>(od, [&](dim_t i, dim_t j, dim_t k, dim_t l) {
        return broadcastAt(c, i, j, k, l).v != 0 ? broadcastAt(a, i, j, k, l)
                                                 : broadcastAt(b, i, j, k, l);
    });
}

// Where the condition is non-zero: a (scalarWhereTrue false) or the scalar.
template <typename T>
Host<T> scalarRef(const Host<Bool8> &c, const Host<T> &a, T scalar, bool scalarWhereTrue) {
    return generate<T>(a.dims, [&](dim_t i, dim_t j, dim_t k, dim_t l) {
        const bool cond = c(i, j, k, l).v != 0;
        // With scalarWhereTrue false, a non-zero condition keeps a and zero gives the scalar; with
        // true, the two swap. The condition is indexed directly, without broadcasting, so it must
        // have the dims of a.
        return cond != scalarWhereTrue ? a(i, j, k, l) : scalar;
    });
}

template <typename T>
class SelectTypes : public ::testing::Test {};
TYPED_TEST_SUITE(SelectTypes, AllHostTypes);

// Broadcast operands on either side, a strided view operand, a pending one.
TYPED_TEST(SelectTypes, ArrayFormsMatchReference) {
    using T = TypeParam;
    struct Case {
        Dims a, b;
    };
    // The cases are equal extents, b repeated along dimension 1, and a 1x3 with a 4x1 where
    // neither operand has the 4x3 shape of the output.
    for (const Case &c : {Case{{5, 3, 2, 1}, {5, 3, 2, 1}}, Case{{5, 3, 1, 1}, {5, 1, 1, 1}},
                          Case{{1, 3, 1, 1}, {4, 1, 1, 1}}}) {
        const Host<T> ha = distinct<T>(c.a, 1), hb = distinct<T>(c.b, 2);
        Dims cd;
        // The condition takes the smaller extent in each dimension: 5x1 for the second case and
        // 1x1 for the third.
        for (int k = 0; k < 4; k++) cd[k] = std::min(c.a[k], c.b[k]);
        const Host<Bool8> hc = condition(cd);
        Handle a = toDevice(ha), b = toDevice(hb), cond = toDevice(hc);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_select(out.out(), cond, a, b)) << dimsText(c.a);
        expectEqual(selectRef(hc, ha, hb), out, "select " + dimsText(c.a) + dimsText(c.b));

        // replace: a keeps its element where the condition is non-zero.
        if (c.b[0] <= c.a[0] && c.b[1] <= c.a[1]) {
            // This comes after the select check because it overwrites a on the device. The
            // reference is still built from ha, the host copy of the old values.
            ASSERT_EQ(QL_SUCCESS, ql_replace(a, cond, b));
            expectEqual(selectRef(hc, ha, hb), a, "replace " + dimsText(c.a) + dimsText(c.b));
        }
    }
    Handle keep;
    Host<T> viewed;
    Handle view = stridedView<T>({4, 3, 1, 1}, keep, viewed);
    const Host<Bool8> hc = condition({4, 3, 1, 1}, 1);
    Handle cond = toDevice(hc);
    const T value = valueAt<T>(9);
    Handle pending = pendingConstant<T>({4, 3}, value);
    const Host<T> constant =
        generate<T>({4, 3, 1, 1}, [&](dim_t, dim_t, dim_t, dim_t) { return value; });
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_select(out.out(), cond, view, pending));
    expectEqual(selectRef(hc, viewed, constant), out, "view and pending operands");
}

TYPED_TEST(SelectTypes, ScalarFormsTakeTheScalarOnTheirSide) {
    using T = TypeParam;
    const Dims d{4, 4, 40, 10};
    const Host<T> ha = distinct<T>(d);
    const Host<Bool8> hc = condition(d);
    Handle a = toDevice(ha), cond = toDevice(hc);
    // The scalar forms take a double, whatever the array type, so the value is unpacked per type:
    // the real part of a complex number, the stored v of a Bool8, a plain cast otherwise.
    const T one = valueAt<T>(0, 7);  // an exact value of every type
    double scalar;
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>)
        scalar = one.re;
    else if constexpr (std::is_same_v<T, Bool8>)
        scalar = one.v;
    else
        scalar = static_cast<double>(one);
    T converted = one;
    // A double carries no imaginary part, so the value written to a complex array has imaginary
    // part 0, and the reference must use that rather than the original one.
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>) converted.im = 0;

    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_select_scalar_r(out.out(), cond, a, scalar));
    expectEqual(scalarRef(hc, ha, converted, false), out, "select_scalar_r");
    ASSERT_EQ(QL_SUCCESS, ql_select_scalar_l(out.out(), cond, scalar, a));
    expectEqual(scalarRef(hc, ha, converted, true), out, "select_scalar_l");
    // This runs last because it overwrites a, which both selects read. It keeps a where the
    // condition is non-zero, as select_scalar_r does, hence the same reference arguments.
    ASSERT_EQ(QL_SUCCESS, ql_replace_scalar(a, cond, scalar));
    expectEqual(scalarRef(hc, ha, converted, false), a, "replace_scalar");
}

TEST(Select, ScalarsConvertByTruncationAndSaturation) {
    // With a condition of zeros, select_scalar_r takes the scalar for every element, so the whole
    // output shows the converted value.
    const Host<Bool8> zero{{3, 1, 1, 1}, {Bool8{0}, Bool8{0}, Bool8{0}}};
    Handle cond = toDevice(zero);
    Handle s32 = toDevice(distinct<int>({3, 1, 1, 1}));
    Handle out;
    struct Case {
        double scalar;
        int expected;
    };
    // Fractions are cut towards zero, so -2.7 gives -2 and not -3. Values beyond the int range
    // stop at its ends, and NaN becomes 0. The smallest int is written as a difference because
    // 2147483648 is not an int literal.
    for (const Case &c :
         {Case{2.7, 2}, Case{-2.7, -2}, Case{1e20, 2147483647}, Case{-1e20, -2147483647 - 1},
          Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
        ASSERT_EQ(QL_SUCCESS, ql_select_scalar_r(out.out(), cond, s32, c.scalar));
        EXPECT_EQ(std::vector<int>(3, c.expected), readBack<int>(out)) << c.scalar;
    }
    Handle c32 = toDevice(distinct<CFloat>({3, 1, 1, 1}));
    ASSERT_EQ(QL_SUCCESS, ql_select_scalar_r(out.out(), cond, c32, 2.5));
    EXPECT_EQ(std::vector<CFloat>(3, CFloat{2.5f, 0.0f}), readBack<CFloat>(out));
}

TEST(Replace, WritesThroughAViewIntoItsParent) {
    const Host<float> big = distinct<float>({6, 5, 1, 1});
    Handle parent = toDevice(big);
    Handle other;
    // The second handle on the parent array shows whether the write reached the shared buffer. If
    // replace gave the view a buffer of its own, other would still hold the old values.
    ASSERT_EQ(QL_SUCCESS, ql_retain_array(other.out(), parent));
    // Rows 1 to 4 and columns 1 and 3 of the parent.
    Handle view = viewOf<float>(parent, {{1, 4, 1}, {1, 3, 2}});  // 4 x 2, stepped
    // b repeats along dimension 0, so the condition has b's dims.
    const Host<Bool8> hc{{1, 2, 1, 1}, {Bool8{0}, Bool8{2}}};
    Handle cond = toDevice(hc);
    Handle b = toDevice(Host<float>{{1, 2, 1, 1}, {-1.0f, -2.0f}});
    ASSERT_EQ(QL_SUCCESS, ql_replace(view, cond, b));

    Host<float> expected = big;
    // View column 0 is parent column 1, so just rows 1 to 4 of that column change. Everything
    // around them must stay as it was.
    for (dim_t i = 0; i < 4; i++) expected(1 + i, 1, 0, 0) = -1.0f;
    expectEqual(expected, other, "the parent, through a second handle");
    const Host<float> viewRef = generate<float>({4, 2, 1, 1}, [&](dim_t i, dim_t j, dim_t, dim_t) {
        // View element (i, j) is parent element (1 + i, 1 + 2 * j), for example (3, 1) is (4, 3).
        return expected(1 + i, 1 + 2 * j, 0, 0);
    });
    expectEqual(viewRef, view, "the view itself");

    // A pending target is evaluated into a buffer of its own first.
    Handle pending = pendingConstant<float>({4, 2}, 3.0f);
    const Host<Bool8> hc42 = condition({4, 2, 1, 1});
    Handle cond42 = toDevice(hc42);
    // Elements with a zero condition become 9 and the others keep the constant 3.
    ASSERT_EQ(QL_SUCCESS, ql_replace_scalar(pending, cond42, 9.0));
    expectEqual(
        scalarRef(hc42,
                  generate<float>({4, 2, 1, 1}, [](dim_t, dim_t, dim_t, dim_t) { return 3.0f; }),
                  9.0f, false),
        pending, "pending target");
}

// A condition of a's own extents picks element by element where b repeats,
// a one-element b among them; the smaller extents still work as before.
TEST(Replace, ConditionOfTheTargetsExtentsWithARepeatedRightSide) {
    struct Case {
        Dims a, b;
    };
    // In turn, b is one element against a column, one element against a matrix, a column repeated
    // along dimension 1, and a row repeated along dimension 0.
    for (const Case &c : {Case{{3, 1, 1, 1}, {1, 1, 1, 1}}, Case{{4, 3, 1, 1}, {1, 1, 1, 1}},
                          Case{{4, 3, 1, 1}, {4, 1, 1, 1}}, Case{{4, 3, 1, 1}, {1, 3, 1, 1}}}) {
        const Host<float> ha = distinct<float>(c.a, 1), hb = distinct<float>(c.b, 2);
        const Host<Bool8> hc = condition(c.a);
        Handle a = toDevice(ha), b = toDevice(hb), cond = toDevice(hc);
        ASSERT_EQ(QL_SUCCESS, ql_replace(a, cond, b)) << dimsText(c.a) << dimsText(c.b);
        expectEqual(selectRef(hc, ha, hb), a, "replace " + dimsText(c.a) + dimsText(c.b));
    }
    // A condition of neither a's extents nor the smaller ones is refused.
    Handle a = toDevice(distinct<float>({4, 3, 1, 1}, 1));
    Handle b = toDevice(distinct<float>({1, 3, 1, 1}, 2));
    // For a 4x3 target and a 1x3 right side the condition may be 4x3 or the smaller 1x3. This one
    // is 2x3, so it matches neither.
    Handle cond = toDevice(condition({2, 3, 1, 1}));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_replace(a, cond, b));
    EXPECT_NE(std::string::npos, lastError().find("cdims[i] == std::min(adims[i], bdims[i])"));
}

TEST(Select, RefusalsNameTheirCondition) {
    auto make = [](Dims d, ql_dtype type) {
        Handle h;
        // EXPECT is used because a fatal ASSERT returns without a value, which a lambda returning
        // a Handle cannot do. The arrays are never filled: every case is refused, so only type and
        // extents matter.
        EXPECT_EQ(QL_SUCCESS, ql_create_handle(h.out(), 4, d.data(), type));
        return h;
    };
    Handle a53 = make({5, 3, 1, 1}, f32), b51 = make({5, 1, 1, 1}, f32);
    Handle d53 = make({5, 3, 1, 1}, f64), c53 = make({5, 3, 1, 1}, b8);
    Handle c51 = make({5, 1, 1, 1}, b8), f51 = make({5, 1, 1, 1}, f32);
    Handle a13 = make({1, 3, 1, 1}, f32), b41 = make({4, 1, 1, 1}, f32);
    Handle c43 = make({4, 3, 1, 1}, b8), c41 = make({4, 1, 1, 1}, b8);
    Handle a52 = make({5, 2, 1, 1}, f32), c52 = make({5, 2, 1, 1}, b8);
    Handle b513 = make({5, 1, 3, 1}, f32);
    struct Case {
        const char *what;
        ql_err code;
        // The wrapper lets one table cover five entry points with different parameters. The
        // replace calls have no output handle and ignore the pointer, so the null check in the
        // loop holds for them trivially.
        std::function<ql_err(ql_array *)> call;
        const char *text;
    };
    // For a 1x3 and b 4x1 the smaller extents are 1x1. A 4x3 condition has two dimensions against
    // a minimum of one and fails the ndims check. A 4x1 condition has one dimension, passes that
    // check, and fails on the extents, 4 against 1.
    const Case cases[] = {
        {"types differ", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_select(o, c53, a53, d53); },
         "ainfo.getType() == binfo.getType()"},
        {"f32 condition", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_select(o, f51, a53, b51); }, "cinfo.getType() == b8"},
        {"4x3 condition", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_select(o, c43, a13, b41); },
         "cinfo.ndims() == std::min(ainfo.ndims(), binfo.ndims())"},
        {"4x1 condition", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_select(o, c41, a13, b41); },
         "cdims[i] == std::min(adims[i], bdims[i])"},
        {"replace 5x2 by 5x3", QL_ERR_INVALID_SIZE,
         [&](ql_array *) { return ql_replace(a52, c52, a53); },
         "adims[i] == bdims[i] || bdims[i] == 1"},
        {"replace 5x1 by 5x1x3", QL_ERR_INVALID_SIZE,
         [&](ql_array *) { return ql_replace(b51, c51, b513); }, "ainfo.ndims() >= binfo.ndims()"},
        {"scalar condition shape", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_select_scalar_r(o, c51, a53, 1.0); },
         "cinfo.ndims() == ainfo.ndims()"},
        {"left scalar condition type", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_select_scalar_l(o, a53, 1.0, a53); },
         "cinfo.getType() == b8"},
        {"replace_scalar condition type", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *) { return ql_replace_scalar(a53, a53, 1.0); }, "cinfo.getType() == b8"},
    };
    for (const Case &c : cases) {
        ql_array o = nullptr;
        EXPECT_EQ(c.code, c.call(&o)) << c.what;
        EXPECT_EQ(nullptr, o) << c.what;
        EXPECT_NE(std::string::npos, lastError().find(c.text)) << c.what;
    }
}

}  // namespace
