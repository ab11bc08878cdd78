// The gradient in both libraries: every accepted type against a direct host
// loop over extents across the 32 x 8 tiles and batches of slices, views and
// pending inputs, the known column, and the refusals.
#include "filter_util.hpp"

#include <ql/image.h>

#include <string>
#include <utility>

namespace {

using namespace filtertest;

// Both components of a complex value, or the value itself, as doubles.
template <typename T>
std::pair<double, double> parts(const T &v) {
    // The branch has to be if constexpr: with a plain if, v.re would also be compiled for float
    // and double, which have no members.
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>)
        return {double(v.re), double(v.im)};
    else
        return {double(v), 0.0};
}

// f (a - b) in T's real arithmetic, part by part.
template <typename T>
T scaledDiff(T a, T b, bool half) {
    if constexpr (std::is_same_v<T, CFloat> || std::is_same_v<T, CDouble>) {
        using R = decltype(a.re);
        // The factor takes the type of the parts, so CFloat is computed in float throughout and
        // can be compared exactly with the library's result.
        const R f = half ? R(0.5) : R(1);
        return T{f * (a.re - b.re), f * (a.im - b.im)};
    } else {
        return (half ? T(0.5) : T(1)) * (a - b);
    }
}

// The derivative of every slice along dimension dim (0 or 1).
template <typename T>
std::vector<T> hostGradient(const std::vector<T> &in, const Dims &d, int dim) {
    std::vector<T> out(in.size());
    // Neighbours along dimension 0 are one element apart, along dimension 1 a whole row of d[0]
    // elements; n is the extent at whose ends the difference turns one-sided.
    const dim_t n = d[dim], step = dim == 0 ? 1 : d[0];
    for (dim_t p = 0; p < d[2] * d[3]; ++p)
        for (dim_t y = 0; y < d[1]; ++y)
            for (dim_t x = 0; x < d[0]; ++x) {
                const dim_t at = x + y * d[0] + p * d[0] * d[1];
                const dim_t i = dim == 0 ? x : y;
                // At an end the missing neighbour is replaced by the element itself, so no index
                // leaves the slice. With an extent of 1 both are the element itself and the
                // derivative is 0.
                const dim_t next = i + 1 < n ? at + step : at, prev = i > 0 ? at - step : at;
                // Halved only where both neighbours exist. For 1, 2, 4, 7 this gives 2-1 = 1,
                // (4-1)/2 = 1.5, (7-2)/2 = 2.5 and 7-4 = 3.
                out[size_t(at)] =
                    scaledDiff(in[size_t(next)], in[size_t(prev)], i > 0 && i + 1 < n);
            }
    return out;
}

// The values are multiples of 1/4 from -31.25 to 31.25, and the imaginary parts multiples of 1/8
// from -6 to 6. Float holds these, their differences and the halves exactly, which lets the tests
// compare without a tolerance. For i = 0 and seed 3 the first part is (33 - 125) / 4 = -23.
template <typename T>
std::vector<T> valuesOf(dim_t n, int seed) {
    std::vector<T> v(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; ++i) {
        const double a = double((i * 37 + seed * 11 + (i / 7) * 5) % 251 - 125) / 4.0;
        const double b = double((i * 53 + seed) % 97 - 48) / 8.0;
        if constexpr (std::is_same_v<T, CFloat>)
            v[size_t(i)] = CFloat{float(a), float(b)};
        else if constexpr (std::is_same_v<T, CDouble>)
            v[size_t(i)] = CDouble{a, b};
        else
            v[size_t(i)] = T(a);
    }
    return v;
}

// Compares with ==, so a NaN on either side counts as a mismatch. A difference in size ends the
// helper before any element is indexed.
template <typename T>
void expectEqualValues(const std::vector<T> &want, const std::vector<T> &got,
                       const std::string &what) {
    ASSERT_EQ(want.size(), got.size()) << what;
    size_t bad = 0;
    // Each mismatch is counted, but only the first five are printed; the check after the loop
    // reports the total.
    for (size_t i = 0; i < want.size(); ++i)
        if (!(want[i] == got[i]) && bad++ < 5)
            ADD_FAILURE() << what << " at " << i << ": want " << parts(want[i]).first << ","
                          << parts(want[i]).second << " got " << parts(got[i]).first << ","
                          << parts(got[i]).second;
    EXPECT_EQ(0u, bad) << what;
}

// The fixture holds no state and exists to carry the type list: the real and complex floating
// types. Integer input is covered by the refusal test.
template <typename T>
class GradientTyped : public ::testing::Test {};
using GradientTypes = ::testing::Types<float, CFloat, double, CDouble>;
TYPED_TEST_SUITE(GradientTyped, GradientTypes);

TYPED_TEST(GradientTyped, MatchesTheHostDifferences) {
    using T = TypeParam;
    // Single elements, lines along either dimension, extents of 2, partial
    // and full tiles, and batches along dims 2 and 3.
    const std::vector<Dims> shapes = {{1, 1, 1, 1},   {4, 1, 1, 1},  {1, 5, 1, 1},
                                      {2, 2, 1, 1},   {33, 9, 1, 1}, {32, 8, 1, 1},
                                      {65, 17, 2, 3}, {3, 40, 4, 1}, {70, 2, 1, 2}};
    for (const Dims &d : shapes) {
        const std::string what = std::to_string(d[0]) + "x" + std::to_string(d[1]) + "x" +
                                 std::to_string(d[2]) + "x" + std::to_string(d[3]);
        // The seed comes from the extents, so it varies with the shape; 33 x 9, one past a 32 x 8
        // tile each way, uses 42.
        const std::vector<T> in = valuesOf<T>(count(d), int(d[0] + d[1]));
        Handle h = imageOf(in, d);
        Handle g0, g1;
        // One call fills both outputs: g0 is the derivative along dimension 0 and g1 along
        // dimension 1, the order the host loop is asked for below.
        ASSERT_EQ(QL_SUCCESS, ql_gradient(g0.out(), g1.out(), h)) << lastError();
        ql_dtype type = b8;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, g0));
        EXPECT_EQ(dtypeOf<T>(), type);
        EXPECT_EQ((std::vector<dim_t>{d[0], d[1], d[2], d[3]}), dimsOf(g1));
        expectEqualValues(hostGradient(in, d, 0), readBack<T>(g0), "grad0 " + what);
        expectEqualValues(hostGradient(in, d, 1), readBack<T>(g1), "grad1 " + what);
    }
}

TEST(Gradient, KnownColumnRowViewAndPendingInput) {
    Handle column = hostArray(std::vector<float>{1, 2, 4, 7}, {4});
    Handle g0, g1;
    ASSERT_EQ(QL_SUCCESS, ql_gradient(g0.out(), g1.out(), column));
    EXPECT_EQ((std::vector<float>{1, 1.5f, 2.5f, 3}), readBack<float>(g0));
    // The column has an extent of 1 along dimension 1, so there is no neighbour to subtract and g1
    // is zero. For the row below the two outputs swap roles.
    EXPECT_EQ(std::vector<float>(4, 0.f), readBack<float>(g1));
    Handle row = hostArray(std::vector<float>{1, 2, 4, 7}, {1, 4});
    ASSERT_EQ(QL_SUCCESS, ql_gradient(g0.out(), g1.out(), row));
    EXPECT_EQ(std::vector<float>(4, 0.f), readBack<float>(g0));
    EXPECT_EQ((std::vector<float>{1, 1.5f, 2.5f, 3}), readBack<float>(g1));
    // A strided view with an offset, across a tile seam along dimension 0.
    const Dims whole{80, 30, 1, 1};
    const std::vector<float> all = valuesOf<float>(count(whole), 3);
    Handle base = imageOf(all, whole);
    // Columns 3, 5, ..., 77 make 38 and rows 1 to 28 make 28, as vd states. The first element is
    // at 3 + 1 * 80 = 83 of the whole image, and neighbours in the view lie two columns apart
    // there.
    Handle view = viewOf<float>(base, {{3, 77, 2}, {1, 28, 1}});
    const Dims vd{38, 28, 1, 1};
    std::vector<float> dense;
    for (dim_t y = 1; y <= 28; ++y)
        for (dim_t x = 3; x <= 77; x += 2) dense.push_back(all[size_t(x + y * 80)]);
    ASSERT_EQ(QL_SUCCESS, ql_gradient(g0.out(), g1.out(), view)) << lastError();
    expectEqualValues(hostGradient(dense, vd, 0), readBack<float>(g0), "view grad0");
    expectEqualValues(hostGradient(dense, vd, 1), readBack<float>(g1), "view grad1");
    // A pending constant differentiates to zeros.
    Handle pending = pendingConstant<double>({9, 10}, 2.5);
    ASSERT_EQ(QL_SUCCESS, ql_gradient(g0.out(), g1.out(), pending));
    EXPECT_EQ(std::vector<double>(90, 0.0), readBack<double>(g0));
    EXPECT_EQ(std::vector<double>(90, 0.0), readBack<double>(g1));
}

TEST(Gradient, RefusalsLeaveTheOutputsAndNoArrays) {
    Handle empty;
    const dim_t none[1] = {0};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 1, none, f32));
    Handle ints = hostArray(std::vector<int>(12, 1), {3, 4});
    Handle halves = hostArray(std::vector<short>(12, 1), {3, 4});
    // Taken after the inputs exist, so only what the refused calls leave behind can change it.
    const qltest::Usage before = qltest::usage();
    struct Case {
        ql_array in;
        ql_err code;
        const char *text;
    };
    const std::vector<Case> cases = {{empty, QL_ERR_INVALID_SIZE, "info.elements() > 0"},
                                     {ints, QL_ERR_UNSUPPORTED_TYPE, ""},
                                     {halves, QL_ERR_UNSUPPORTED_TYPE, ""}};
    for (const Case &c : cases) {
        // Two different markers, because passing the same pointer twice is itself refused, and so
        // that each output can be checked on its own.
        ql_array first = reinterpret_cast<ql_array>(0x1), second = reinterpret_cast<ql_array>(0x2);
        EXPECT_EQ(c.code, ql_gradient(&first, &second, c.in));
        EXPECT_NE(std::string::npos, lastError().find(c.text)) << lastError();
        EXPECT_EQ(reinterpret_cast<ql_array>(0x1), first);
        EXPECT_EQ(reinterpret_cast<ql_array>(0x2), second);
    }
    // The whole usage record is compared: a refused call may not leave behind even one of its two
    // result arrays.
    EXPECT_EQ(before, qltest::usage());
    ql_array same = nullptr;
    // The input is an integer array, which would be refused for its type, yet the argument error
    // is expected: the output pointers are checked first, for being distinct and for being
    // non-null.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_gradient(&same, &same, ints));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_gradient(nullptr, &same, ints));
}

}  // namespace
