// The CUDA reductions of pending expressions, which read the expression
// inside the reduction, against the same reductions of the same expressions
// evaluated first (ql_eval): along each dimension and over the whole array,
// for expressions with views, batch and scalar broadcasts, odd and long
// extents, NaN with and without a substitute and integer results that wrap.
// Integers must agree bit for bit, flags, minima and maxima exactly, and
// floating sums and products within the suite's tolerance; the data are
// chosen so that no result depends on the order of combination beyond that.
#include "api/api_test_util.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace apitest;

namespace {

// One value stands for an operator together with its NaN substitute, so sumNan0 and sumNan7 are
// separate entries. A new value needs a case in nameOf, along and whole.
enum class R { sum, product, min, max, count, all, any, sumNan0, sumNan7, productNan2 };

const char *nameOf(R r) {
    switch (r) {
        case R::sum:
            return "sum";
        case R::product:
            return "product";
        case R::min:
            return "min";
        case R::max:
            return "max";
        case R::count:
            return "count";
        case R::all:
            return "all_true";
        case R::any:
            return "any_true";
        case R::sumNan0:
            return "sum_nan(0)";
        case R::sumNan7:
            return "sum_nan(7)";
        case R::productNan2:
            return "product_nan(2)";
    }
    return "?";
}

// Reduces along one dimension; the NaN variants pass their substitute as the last argument. A
// value without a case ends in QL_ERR_UNKNOWN, which the callers' ASSERT_EQ turns into a test
// failure.
ql_err along(R r, ql_array *out, ql_array in, int dim) {
    switch (r) {
        case R::sum:
            return ql_sum(out, in, dim);
        case R::product:
            return ql_product(out, in, dim);
        case R::min:
            return ql_min(out, in, dim);
        case R::max:
            return ql_max(out, in, dim);
        case R::count:
            return ql_count(out, in, dim);
        case R::all:
            return ql_all_true(out, in, dim);
        case R::any:
            return ql_any_true(out, in, dim);
        case R::sumNan0:
            return ql_sum_nan(out, in, dim, 0);
        case R::sumNan7:
            return ql_sum_nan(out, in, dim, 7);
        case R::productNan2:
            return ql_product_nan(out, in, dim, 2);
    }
    return QL_ERR_UNKNOWN;
}

// The whole-array counterpart of along. Results come back as doubles whatever the element type, so
// they are compared with near and not byte for byte.
ql_err whole(R r, double *re, double *im, ql_array in) {
    switch (r) {
        case R::sum:
            return ql_sum_all(re, im, in);
        case R::product:
            return ql_product_all(re, im, in);
        case R::min:
            return ql_min_all(re, im, in);
        case R::max:
            return ql_max_all(re, im, in);
        case R::count:
            return ql_count_all(re, im, in);
        case R::all:
            return ql_all_true_all(re, im, in);
        case R::any:
            return ql_any_true_all(re, im, in);
        case R::sumNan0:
            return ql_sum_nan_all(re, im, in, 0);
        case R::sumNan7:
            return ql_sum_nan_all(re, im, in, 7);
        case R::productNan2:
            return ql_product_nan_all(re, im, in, 2);
    }
    return QL_ERR_UNKNOWN;
}

// The suite's tolerance for floating results (reduce_test.cpp).
bool near(double a, double b) {
    // NaN matches only NaN; without this line two NaN results would fail the comparison at the
    // end.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // Equal infinities must be caught here, since their difference is NaN and would compare as
    // false. Infinities of opposite sign differ.
    if (std::isinf(a) || std::isinf(b)) return a == b;
    // Relative to the first argument above magnitude 1 and absolute below it: for a = 2000 the
    // allowed difference is 0.002, for a = 0.001 it is 1e-6.
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a));
}

// Integer results equal byte for byte; floating ones within the tolerance.
void expectSame(ql_array want, ql_array got, const std::string &what) {
    ql_dtype tw, tg;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&tw, want));
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&tg, got));
    // Type and shape are settled before any data are read, because both byte buffers below are
    // sized from want alone.
    ASSERT_EQ(tw, tg) << what;
    ASSERT_EQ(dimsOf(want), dimsOf(got)) << what;
    const size_t n = size_t(elementsOf(want)), size = bytesOfType(tw);
    std::vector<unsigned char> w(n * size), g(n * size);
    ASSERT_EQ(QL_SUCCESS, ql_get_data_ptr(w.data(), want));
    ASSERT_EQ(QL_SUCCESS, ql_get_data_ptr(g.data(), got));
    for (size_t i = 0; i < n; ++i) {
        const unsigned char *a = &w[i * size], *b = &g[i * size];
        bool same;
        double va = 0, vb = 0;
        if (tw == f32) {
            float fa, fb;
            // The elements lie in a byte buffer, so they are copied into a float rather than read
            // through a cast pointer.
            std::memcpy(&fa, a, 4);
            std::memcpy(&fb, b, 4);
            va = fa, vb = fb;
            same = near(va, vb);
        } else if (tw == f64) {
            std::memcpy(&va, a, 8);
            std::memcpy(&vb, b, 8);
            same = near(va, vb);
        } else {
            // Covers the integer types and b8, where a single differing bit is an error.
            same = std::memcmp(a, b, size) == 0;
        }
        if (same) continue;
        // FAIL leaves the function, so only the first differing element of an array is reported.
        if (tw == f32 || tw == f64)
            FAIL() << what << " at " << i << ": want " << va << ", got " << vb;
        // An integer, as the little-endian bytes of each.
        std::string bytes;
        // Counts k down from size - 1 to 0, which puts the highest byte first: an s32 of 258 is
        // stored as 2, 1, 0, 0 and prints as 0.0.1.2.
        for (size_t k = size; k-- > 0;) bytes += std::to_string(a[k]) + (k ? "." : "");
        bytes += " and ";
        for (size_t k = size; k-- > 0;) bytes += std::to_string(b[k]) + (k ? "." : "");
        FAIL() << what << " at " << i << ": bytes (high first) differ: want and got " << bytes;
    }
}

// Builds an input array from a function of the linear index, which runs through the first
// dimension fastest: in a 37x11 array, index 38 is row 1 of column 1.
template <typename T>
Handle leaf(std::vector<dim_t> dims, const std::function<T(dim_t)> &value) {
    dim_t n = 1;
    for (dim_t d : dims) n *= d;
    std::vector<T> v(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; ++i) v[size_t(i)] = value(i);
    return hostArray(v, dims);
}

// Gives a constant array of full shape, so it can meet an operand of the same dims without the
// batch flag.
Handle scalar(double v, std::vector<dim_t> dims, ql_dtype t) {
    Handle h;
    EXPECT_EQ(QL_SUCCESS, ql_constant(h.out(), v, unsigned(dims.size()), dims.data(), t));
    return h;
}

using Binary = ql_err (*)(ql_array *, const ql_array, const ql_array, const bool);

// Applies a binary operation and leaves its result unevaluated. EXPECT_EQ is used because
// ASSERT_EQ cannot return from a function that yields a Handle; a failed call is recorded and the
// handle is returned all the same.
Handle apply(Binary f, ql_array a, ql_array b, bool batch = false) {
    Handle h;
    EXPECT_EQ(QL_SUCCESS, f(h.out(), a, b, batch)) << lastError();
    return h;
}

// Small integers: every f32 sum of them is exact in any order.
float small(dim_t i, int seed) { return float(int((i * 7 + seed * 13) % 7) - 3); }
// Powers of two: products exact in any order while they stay in range.
float power(dim_t i, int seed) {
    // Multiplying by 5 modulo 7 visits all seven entries in any seven consecutive indices, and
    // their product is 0.5. The factors are only signs and powers of two, so no rounding enters.
    static const float p[] = {0.5f, 1.0f, 2.0f, -1.0f, 1.0f, -0.5f, 1.0f};
    return p[(i * 5 + seed) % 7];
}

// One row of the test table. build is a function so that each call makes a new expression, and the
// evaluation of one copy cannot reach another. reductions lists the operators to run on it.
struct Expression {
    const char *name;
    std::function<Handle()> build;  // a pending expression, built afresh
    std::vector<R> reductions;
};

// Leaves out the product, which has its own expressions built on power.
const std::vector<R> kReals = {R::sum, R::min, R::max, R::count, R::any, R::all, R::sumNan7};

// Describes the cases without creating arrays; these appear only when a build function runs. Each
// build drops its operand handles on return, so the resulting expression has to keep its inputs
// alive itself.
std::vector<Expression> expressions() {
    std::vector<Expression> e;
    e.push_back({"f32 a*b+c, 37x11x5x3",
                 [] {
                     // There are 6105 elements of magnitude at most 3 * 3 + 3 = 12, so even the
                     // whole sum stays within 73260, far below 2^24, where f32 integers stop being
                     // exact.
                     const std::vector<dim_t> d = {37, 11, 5, 3};
                     Handle a = leaf<float>(d, [](dim_t i) { return small(i, 0); });
                     Handle b = leaf<float>(d, [](dim_t i) { return small(i, 1); });
                     Handle c = leaf<float>(d, [](dim_t i) { return small(i, 2); });
                     Handle ab = apply(ql_mul, a, b);
                     return apply(ql_add, ab, c);
                 },
                 kReals});
    e.push_back({"f32 a*b of powers of two, 23x9x4x2 and the whole",
                 [] {
                     // Seven consecutive elements of a * b multiply to 0.5 * 0.5 = 0.25. A line of
                     // 23 along the first dimension holds three such runs, or 1/64, times its two
                     // remaining elements. There is no NaN, so the substitute of productNan2 must
                     // change nothing.
                     const std::vector<dim_t> d = {23, 9, 4, 2};
                     Handle a = leaf<float>(d, [](dim_t i) { return power(i, 0); });
                     Handle b = leaf<float>(d, [](dim_t i) { return power(i, 3); });
                     return apply(ql_mul, a, b);
                 },
                 {R::product, R::productNan2}});
    e.push_back({"f32 a*b of powers of two, 6000",
                 [] {
                     // A single long line. Along the other dimensions the extent is one, and the
                     // product must return the 6000 elements as they are.
                     Handle a = leaf<float>({6000}, [](dim_t i) { return power(i, 1); });
                     Handle b = leaf<float>({6000}, [](dim_t i) { return power(i, 4); });
                     return apply(ql_mul, a, b);
                 },
                 {R::product}});
    e.push_back(
        {"f64 view*2-b (strided view of 120x40x4)",
         [] {
             Handle parent =
                 leaf<double>({120, 40, 4}, [](dim_t i) { return double(small(i, 3)); });
             // The ranges include their ends: 5 to 110 gives 106 rows, 0 to 39 in steps of 3 gives
             // 14 columns and 0 to 3 gives 4 slices. The shapes of two and b must follow any
             // change here.
             Handle view = viewOf<double>(parent, {{5, 110, 1}, {0, 39, 3}, {0, 3, 1}});
             Handle two = scalar(2, {106, 14, 4}, f64);
             Handle b = leaf<double>({106, 14, 4}, [](dim_t i) { return double(small(i, 4)); });
             Handle v2 = apply(ql_mul, view, two);
             return apply(ql_sub, v2, b);
         },
         {R::sum, R::min, R::max, R::sumNan0}});
    e.push_back({"f32 column+matrix batch, 257x40",
                 [] {
                     Handle col = leaf<float>({257, 1}, [](dim_t i) { return small(i, 5); });
                     Handle m = leaf<float>({257, 40}, [](dim_t i) { return small(i, 6); });
                     // The batch flag lets the 257x1 column repeat across the 40 columns of m.
                     return apply(ql_add, col, m, true);
                 },
                 {R::sum, R::min, R::max}});
    e.push_back({"f32 a*2.5-1 with scalars, 5000x3",
                 [] {
                     // With a between -3 and 3, a * 2.5 - 1 lies between -8.5 and 6.5 in steps of
                     // 0.5, which f32 holds exactly, as it does the sums of all 15000 elements.
                     Handle a = leaf<float>({5000, 3}, [](dim_t i) { return small(i, 7); });
                     Handle k = scalar(2.5, {5000, 3}, f32);
                     Handle one = scalar(1, {5000, 3}, f32);
                     Handle ak = apply(ql_mul, a, k);
                     return apply(ql_sub, ak, one);
                 },
                 {R::sum, R::max}});
    e.push_back({"f32 a+b, 3x5000",
                 [] {
                     // The extents are lopsided on purpose of coverage: lines of 3 along the first
                     // dimension and lines of 5000 along the second.
                     Handle a = leaf<float>({3, 5000}, [](dim_t i) { return small(i, 8); });
                     Handle b = leaf<float>({3, 5000}, [](dim_t i) { return small(i, 9); });
                     return apply(ql_add, a, b);
                 },
                 {R::sum, R::min}});
    // 0/0 gives NaN, x/0 +infinity (never both infinities in one line), the
    // rest small values.
    e.push_back({"f32 a/b+c with NaN and infinity, 100x60",
                 [] {
                     const std::vector<dim_t> d = {100, 60};
                     // Zero at multiples of 11. Index 0 therefore gives 0/0, index 13 gives 2/0
                     // and index 5 gives 2/3. The first column holds both a NaN and an infinity,
                     // so its plain sum is NaN while sum_nan(0) is infinite.
                     Handle a = leaf<float>(d, [](dim_t i) { return float(i % 11 == 0 ? 0 : 2); });
                     Handle b = leaf<float>(d, [](dim_t i) {
                         return float(i % 13 == 0 || i % 589 == 3 ? 0 : i % 3 + 1);
                     });
                     Handle c = leaf<float>(d, [](dim_t i) { return small(i, 10); });
                     Handle ab = apply(ql_div, a, b);
                     return apply(ql_add, ab, c);
                 },
                 {R::sum, R::sumNan0, R::sumNan7, R::productNan2, R::min, R::max, R::count, R::any,
                  R::all}});
    // Products and sums beyond the range of s32: they wrap.
    e.push_back({"s32 a*b+c wrapping, 301x7x3",
                 [] {
                     const std::vector<dim_t> d = {301, 7, 3};
                     // The largest input is 3000 << 19 = 1572864000, which still fits s32, so the
                     // wrapping starts in the multiplication. At index 1, 1917 << 19 is multiplied
                     // by -2499. Wrapped sums and products are taken modulo 2^32 and do not depend
                     // on the order of combination.
                     Handle a = leaf<int>(d, [](dim_t i) { return int((i * 7919) % 3001) << 19; });
                     Handle b = leaf<int>(d, [](dim_t i) { return int(i % 5000) - 2500; });
                     Handle c = leaf<int>(d, [](dim_t i) { return int(i % 17) - 8; });
                     Handle ab = apply(ql_mul, a, b);
                     return apply(ql_add, ab, c);
                 },
                 {R::sum, R::product, R::min, R::max, R::count}});
    e.push_back({"u8 a+b (to a u32 sum), 300x20",
                 [] {
                     const std::vector<dim_t> d = {300, 20};
                     // As 37 is odd, 256 consecutive indices take each byte value once: index 1
                     // gives 37 and index 7 gives 259 % 256 = 3.
                     auto v = [](dim_t i) { return (unsigned char)((i * 37) % 256); };
                     Handle a = leaf<unsigned char>(d, v);
                     Handle b = leaf<unsigned char>(d, v);
                     return apply(ql_add, a, b);
                 },
                 {R::sum, R::product, R::min, R::max}});
    e.push_back({"s16 a*b (to an s32 sum), 77x50",
                 [] {
                     const std::vector<dim_t> d = {77, 50};
                     // a stays within 150 and b within 48 in magnitude, so a product reaches at
                     // most 7200 and fits s16. Sums can pass 32767, which is why the wider result
                     // type matters.
                     Handle a = leaf<short>(d, [](dim_t i) { return short(i % 301 - 150); });
                     Handle b = leaf<short>(d, [](dim_t i) { return short(i % 97 - 48); });
                     return apply(ql_mul, a, b);
                 },
                 {R::sum, R::min, R::max}});
    e.push_back({"u64 a*b+c wrapping, 4500x2",
                 [] {
                     const std::vector<dim_t> d = {4500, 2};
                     using U = unsigned long long;
                     // The constant exceeds 2^63, so this product already wraps at index 1.
                     // Unsigned arithmetic makes that well defined, and the results fill the high
                     // bits too.
                     Handle a =
                         leaf<U>(d, [](dim_t i) { return U(i + 1) * 0x9E3779B97F4A7C15ull; });
                     Handle b = leaf<U>(d, [](dim_t i) { return U(i % 1000) + 3; });
                     // Counts down from 2^64 - 1, so adding c can carry through all 64 bits.
                     Handle c = leaf<U>(d, [](dim_t i) { return ~U(i); });
                     Handle ab = apply(ql_mul, a, b);
                     return apply(ql_add, ab, c);
                 },
                 {R::sum, R::product, R::min, R::max}});
    e.push_back({"b8 a>b, 90x70",
                 [] {
                     const std::vector<dim_t> d = {90, 70};
                     Handle a = leaf<float>(d, [](dim_t i) { return small(i, 11); });
                     // At indices 0 and 4001 b is -9, below anything small returns, so those
                     // comparisons are true. Elsewhere only an a of 3 exceeds 2.5.
                     Handle b = leaf<float>(d, [](dim_t i) { return i % 4001 == 0 ? -9 : 2.5f; });
                     return apply(ql_gt, a, b);
                 },
                 {R::count, R::all, R::any, R::sum, R::min, R::max}});
    return e;
}

// The parameter is an index into expressions(), so inserting an entry renumbers the cases after
// it.
class ReduceFusedValues : public ::testing::TestWithParam<size_t> {};

// Runs each listed reduction twice, on an expression left pending and on an equal one evaluated
// beforehand, and takes the second result as the reference.
TEST_P(ReduceFusedValues, MatchTheReductionOfTheEvaluatedExpression) {
    const Expression e = expressions()[GetParam()];
    for (R r : e.reductions) {
        // Here -1 stands for the whole array. The loop goes on to dimension 3 even for arrays with
        // fewer, whose lines there hold a single element.
        for (int dim = -1; dim < 4; ++dim) {
            const std::string what = std::string(e.name) + ", " + nameOf(r) +
                                     (dim < 0 ? " of the whole" : " along " + std::to_string(dim));
            // Both are built anew for each reduction, so nothing an earlier one did to its
            // expression carries over.
            Handle pending = e.build();
            Handle evaluated = e.build();
            ASSERT_EQ(QL_SUCCESS, ql_eval(evaluated)) << what;
            if (dim < 0) {
                double wr = 0, wi = 0, gr = 0, gi = 0;
                ASSERT_EQ(QL_SUCCESS, whole(r, &wr, &wi, evaluated)) << what << lastError();
                ASSERT_EQ(QL_SUCCESS, whole(r, &gr, &gi, pending)) << what << lastError();
                // A double holds 53 significant bits, so for 64-bit integers the exact check is
                // the one along the dimensions.
                EXPECT_TRUE(near(wr, gr)) << what << ": want " << wr << ", got " << gr;
                continue;
            }
            Handle want, got;
            ASSERT_EQ(QL_SUCCESS, along(r, want.out(), evaluated, dim)) << what << lastError();
            ASSERT_EQ(QL_SUCCESS, along(r, got.out(), pending, dim)) << what << lastError();
            expectSame(want, got, what);
            // An ASSERT or FAIL inside expectSame returns only from expectSame. This check ends
            // the test, so one wrong reduction does not bring a flood of further messages.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// The range is taken from the table's size, so an added entry gets its own case with no change
// here.
INSTANTIATE_TEST_SUITE_P(Expressions, ReduceFusedValues,
                         ::testing::Range(size_t(0), expressions().size()));

// Reducing one pending expression again, with another operator or along
// another dimension, gives that reduction's result each time: nothing of
// one reduction's kernel is taken for another's.
TEST(ReduceFusedRepeated, EachReductionOfOneExpressionIsItsOwn) {
    const std::vector<dim_t> d = {70, 50};
    Handle a = leaf<float>(d, [](dim_t i) { return small(i, 12); });
    Handle b = leaf<float>(d, [](dim_t i) { return small(i, 13); });
    // Unlike the parameterized test, this one handle serves all 16 reductions: two rounds of four
    // operators along two dimensions.
    Handle pending = apply(ql_mul, a, b);
    Handle evaluated = apply(ql_mul, a, b);
    ASSERT_EQ(QL_SUCCESS, ql_eval(evaluated));
    // The second round asks for each reduction again after all the others have run, so a kernel
    // kept from the first round must still be matched to its own operator and dimension.
    for (int round = 0; round < 2; ++round)
        for (R r : {R::sum, R::max, R::min, R::sumNan7})
            for (int dim : {0, 1}) {
                Handle want, got;
                ASSERT_EQ(QL_SUCCESS, along(r, want.out(), evaluated, dim));
                ASSERT_EQ(QL_SUCCESS, along(r, got.out(), pending, dim));
                expectSame(want, got, std::string(nameOf(r)) + " along " + std::to_string(dim));
            }
}

}  // namespace
