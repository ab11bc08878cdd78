// Interpolation in both libraries against a host reference: nearest and
// linear along dimension 0, nearest and bilinear over dimensions 0 and 1,
// for the four value types, with positions at, between, before and after
// the grid and NaN, shared and per-column (per-plane) positions, samples
// beside infinite and NaN ones, views as operands, and the refusals of
// types, shapes and methods.
#include "complex_values.hpp"

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace apitest;
using cd = std::complex<double>;
using Dims = std::vector<dim_t>;

// Expected samples are computed on the host in complex<double> and compared with what ql_approx1
// and ql_approx2 return, so one reference serves real and complex types of both precisions. The
// typed tests build data with values and positions, upload it, and pass the same vectors to
// reference1 or reference2, which use onGrid to choose between a sample and the off-grid value.
// expectClose then compares within a tolerance. Cases with NaN or infinity, and those with short
// known answers, are compared exactly against values worked out by hand. Arrays are column-major
// throughout: dimension 0 is contiguous.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Tells the two single-precision types from the two double ones; it decides the position type and
// the tolerance.
template <typename T>
constexpr bool isSingle() {
    return std::is_same<T, float>::value || std::is_same<T, CFloat>::value;
}

// Positions must have the precision of the input: f64 positions for an f32 input are refused, as
// the Refusals test shows.
template <typename Ty>
using PosOf = std::conditional_t<isSingle<Ty>(), float, double>;

// Extents past the end of the list count as 1, so {10, 3} can be read as 10x3x1x1.
dim_t at(const Dims &d, int i) { return i < int(d.size()) ? d[size_t(i)] : 1; }

// True for 0 <= x <= n - 1. NaN fails the first comparison and so counts as off the grid. With n =
// 10, x = 9 passes because 10 < 10 is false, while 9.001 fails because 10 < 10.001. The sampling
// code relies on this check for its indexes to stay in range.
bool onGrid(double x, dim_t n) { return x >= 0 && !(double(n) < x + 1); }

// One sample of a line of n values at x (stride between values); a
// neighbour of weight 0 takes no part.
template <typename Ty>
cd sample1(const std::vector<Ty> &in, dim_t base, dim_t stride, dim_t n, double x, bool linear) {
    // std::round takes halves away from zero, so 1.5 reads element 2 and 2.5 reads element 3. On
    // the grid the result never passes n - 1.
    if (!linear) return toCd(in[size_t(base + dim_t(std::round(x)) * stride)]);
    const dim_t i = dim_t(std::floor(x));
    const double t = x - double(i);
    // The right neighbour is read when it exists and has weight. Without the test on t, a position
    // exactly on a sample would add 0 times its neighbour, which is NaN for an infinite or NaN
    // one; without the first test, x = n - 1 would read past the line.
    const bool right = x < double(n - 1) && t != 0;
    cd v = toCd(in[size_t(base + i * stride)]) * (1 - t);
    if (right) v += toCd(in[size_t(base + (i + 1) * stride)]) * t;
    // On the grid a missing right neighbour means t is 0, so the divisor is 1 either way. For 10,
    // 20, 30, 40 at 2.25: i is 2, t is 0.25, and 30 * 0.75 + 40 * 0.25 gives 32.5.
    return v / (right ? 1.0 : 1 - t);
}

// The expected result of ql_approx1: np positions for each column of the input, with dimensions 1
// to 3 flattened into one column count.
template <typename Ty, typename Tp>
std::vector<Ty> reference1(const std::vector<Ty> &in, const Dims &idims, const std::vector<Tp> &pos,
                           const Dims &pdims, bool linear, float offGrid) {
    const dim_t n = at(idims, 0), cols = at(idims, 1) * at(idims, 2) * at(idims, 3);
    const dim_t np = at(pdims, 0);
    // More than one column of positions means that each input column has its own; otherwise all
    // columns share the single one.
    const bool batch = at(pdims, 1) * at(pdims, 2) * at(pdims, 3) != 1;
    std::vector<Ty> out(size_t(np * cols));
    for (dim_t c = 0; c < cols; c++)
        for (dim_t k = 0; k < np; k++) {
            // With 12 positions per column, column 2 starts at position 24 in the per-column case
            // and at 0 in the shared case.
            const double x = double(pos[size_t(k + (batch ? c * np : 0))]);
            // The off-grid value is real, so a complex result gets a zero imaginary part.
            out[size_t(k + c * np)] = onGrid(x, n) ? fromCd<Ty>(sample1(in, c * n, 1, n, x, linear))
                                                   : fromCd<Ty>(cd(offGrid, 0));
        }
    return out;
}

// The expected result of ql_approx2. The first two dimensions of the positions give the shape of a
// result plane, and p and q are read in step: entry k of both makes one point.
template <typename Ty, typename Tp>
std::vector<Ty> reference2(const std::vector<Ty> &in, const Dims &idims, const std::vector<Tp> &p,
                           const std::vector<Tp> &q, const Dims &pdims, bool linear,
                           float offGrid) {
    const dim_t n0 = at(idims, 0), n1 = at(idims, 1), planes = at(idims, 2) * at(idims, 3);
    const dim_t m = at(pdims, 0) * at(pdims, 1);
    // As in one dimension, but by plane: positions with more than one plane are matched to the
    // input's planes, and a single plane serves all of them.
    const bool batch = at(pdims, 2) * at(pdims, 3) != 1;
    std::vector<Ty> out(size_t(m * planes));
    for (dim_t z = 0; z < planes; z++)
        for (dim_t k = 0; k < m; k++) {
            const size_t pk = size_t(k + (batch ? z * m : 0));
            const double x = double(p[pk]), y = double(q[pk]);
            // Starts as the off-grid value and keeps it unless both coordinates are on the grid;
            // one NaN or outside coordinate is enough.
            cd v(offGrid, 0);
            if (onGrid(x, n0) && onGrid(y, n1)) {
                const dim_t base = z * n0 * n1;
                if (!linear) {
                    v = toCd(in[size_t(base + dim_t(std::round(x)) + dim_t(std::round(y)) * n0)]);
                } else {
                    const dim_t i = dim_t(std::floor(x)), j = dim_t(std::floor(y));
                    const double tx = x - double(i), ty = y - double(j);
                    // Whether a next sample exists along each dimension. On the last row or column
                    // the fraction is 0, so the neighbour left out had no weight to give.
                    const bool cx = x < double(n0 - 1), cy = y < double(n1 - 1);
                    const dim_t b = base + i + j * n0;
                    // Sums the weights actually used. The first is never 0 on the grid, since both
                    // fractions are below 1, so the division at the end is defined.
                    double w = (1 - tx) * (1 - ty);
                    v = toCd(in[size_t(b)]) * w;
                    // Neighbours of weight 0 take no part.
                    const auto take = [&](bool inside, dim_t at, double weight) {
                        // Returns before the read, which avoids both an index outside the plane
                        // and the product of 0 with an infinite or NaN sample.
                        if (!inside || weight == 0) return;
                        v += toCd(in[size_t(at)]) * weight;
                        w += weight;
                    };
                    // A step of n0 moves along dimension 1 and a step of 1 along dimension 0. At
                    // (0.5, 0) the two neighbours along dimension 1 have weight 0 and are skipped,
                    // leaving half of the base sample and half of the one beside it.
                    take(cy, b + n0, (1 - tx) * ty);
                    take(cx, b + 1, tx * (1 - ty));
                    take(cx && cy, b + n0 + 1, tx * ty);
                    v /= w;
                }
            }
            out[size_t(k + z * m)] = fromCd<Ty>(v);
        }
    return out;
}

// Compares within a tolerance that is absolute near zero and relative for large values: for single
// precision an expected 9 may be off by 1e-4. A NaN fails the comparison even where NaN is
// expected, so the missing-value test uses sameOrBothNaN instead.
template <typename T>
void expectClose(const std::vector<T> &expected, const std::vector<T> &got,
                 const std::string &what) {
    // The sizes are settled first, because the loop indexes both vectors by the length of got.
    ASSERT_EQ(expected.size(), got.size()) << what;
    const double tol = isSingle<T>() ? 1e-5 : 1e-12;
    for (size_t i = 0; i < got.size(); i++) {
        const cd e = toCd(expected[i]), g = toCd(got[i]);
        ASSERT_LE(std::abs(e - g), tol * (1 + std::abs(e)))
            << what << ": element " << i << " expected " << expected[i] << " got " << got[i];
    }
}

template <typename Ty>
std::vector<Ty> values(size_t n) {
    std::vector<Ty> v(n);
    // Real parts run through -3 to 9 in a scattered order (-3, 4, -2, ...), so adjacent samples
    // differ and a read from the wrong element tends to show.
    for (size_t i = 0; i < n; i++) v[i] = fromCd<Ty>(cd(double((i * 7) % 13) - 3, double(i % 5)));
    return v;
}

// Positions before, at, between and after the grid of n, and NaN.
template <typename Tp>
std::vector<Tp> positions(dim_t n, size_t count, int seed) {
    // For n = 10 the marks that depend on n are 9, 8.5, 9.5, 12 and 9.001: the last sample, a
    // point between the last two, and three points past the end, one of them just past it.
    const double marks[] = {
        -0.5,          0,    0.25, 1.5,   double(n - 1),       double(n) - 1.5, double(n) - 0.5,
        double(n) + 2, kNaN, 2.75, -1e-4, double(n - 1) + 1e-3};
    std::vector<Tp> p(count);
    // The seed shifts where the cycle of 12 marks begins. A count of 12 or more uses them all,
    // whatever the seed.
    for (size_t i = 0; i < count; i++) p[i] = Tp(marks[(i + size_t(seed)) % 12]);
    return p;
}

template <typename T>
class ApproxTyped : public ::testing::Test {};
using ApproxTypes = ::testing::Types<float, double, CFloat, CDouble>;
// The tests below run once for each of the four types, with the matching position type from PosOf.
TYPED_TEST_SUITE(ApproxTyped, ApproxTypes);

TYPED_TEST(ApproxTyped, OneDimensionMatchesReference) {
    using Ty = TypeParam;
    using Tp = PosOf<Ty>;
    const Dims idims = {10, 3};
    const std::vector<Ty> in = values<Ty>(30);
    Handle input = hostArray<Ty>(in, idims);
    // The same 12 positions per column, first as one shared column and then as a column for each
    // of the 3 input columns.
    for (const Dims &pdims : std::vector<Dims>{{12}, {12, 3}}) {
        const std::vector<Tp> pos = positions<Tp>(10, size_t(pdims[0] * at(pdims, 1)), 1);
        Handle p = hostArray<Tp>(pos, pdims);
        for (ql_interp_type method : {QL_INTERP_NEAREST, QL_INTERP_LINEAR}) {
            const bool linear = method == QL_INTERP_LINEAR;
            const std::string what = std::string(linear ? "linear" : "nearest") +
                                     (pdims.size() > 1 ? ", per column" : ", shared");
            Handle out;
            // The off-grid value -7 lies below the range of the samples, -3 to 9, so no sample or
            // blend can be mistaken for it in the real part.
            ASSERT_EQ(QL_SUCCESS, ql_approx1(out.out(), input, p, method, -7.f))
                << what << ": " << lastError();
            // Both position shapes give 12x3: the positions replace dimension 0 and the input's
            // columns remain.
            EXPECT_EQ((Dims{12, 3, 1, 1}), dimsOf(out)) << what;
            expectClose(reference1(in, idims, pos, pdims, linear, -7.f), readBack<Ty>(out), what);
        }
    }
}

TYPED_TEST(ApproxTyped, TwoDimensionsMatchReference) {
    using Ty = TypeParam;
    using Tp = PosOf<Ty>;
    const Dims idims = {6, 5, 3};
    const std::vector<Ty> in = values<Ty>(90);
    Handle input = hostArray<Ty>(in, idims);
    for (const Dims &pdims : std::vector<Dims>{{4, 3}, {4, 3, 3}}) {
        const size_t m = size_t(pdims[0] * pdims[1] * at(pdims, 2));
        // Different seeds pair the marks with an offset of 5, so the coordinates leave the grid at
        // different entries: the first point has x = -0.5 with y = 3.5, and the fourth has x = 1.5
        // with y NaN.
        const std::vector<Tp> p = positions<Tp>(6, m, 0), q = positions<Tp>(5, m, 5);
        Handle hp = hostArray<Tp>(p, pdims), hq = hostArray<Tp>(q, pdims);
        for (ql_interp_type method : {QL_INTERP_NEAREST, QL_INTERP_LINEAR}) {
            const bool linear = method == QL_INTERP_LINEAR;
            const std::string what = std::string(linear ? "bilinear" : "nearest") +
                                     (pdims.size() > 2 ? ", per plane" : ", shared");
            Handle out;
            // Over two dimensions the linear method means the bilinear blend; the separate
            // bilinear constant is refused.
            ASSERT_EQ(QL_SUCCESS, ql_approx2(out.out(), input, hp, hq, method, 0.5f))
                << what << ": " << lastError();
            // One 4x3 result plane for each of the 3 input planes, whether the positions are
            // shared or not.
            EXPECT_EQ((Dims{4, 3, 3, 1}), dimsOf(out)) << what;
            expectClose(reference2(in, idims, p, q, pdims, linear, 0.5f), readBack<Ty>(out), what);
        }
    }
}

// A value of the test types from a real one: (v, -v) for complex types, so
// that both parts carry an infinity or NaN.
template <typename Ty>
Ty valueOf(double v) {
    return fromCd<Ty>(cd(v, std::is_floating_point<Ty>::value ? 0.0 : -v));
}

// Whether got is expected, part by part, NaN matching NaN.
bool sameOrBothNaN(cd expected, cd got) {
    // Equality is exact here, which keeps infinities of opposite sign apart. It is affordable
    // because the expected finite values are whole numbers and halves.
    const auto same = [](double e, double g) { return std::isnan(e) ? std::isnan(g) : e == g; };
    return same(expected.real(), got.real()) && same(expected.imag(), got.imag());
}

// A sample of weight 0 takes no part in a linear blend: a position on a
// sample gives that sample beside an infinite or NaN neighbour (0 times
// which would be NaN), and only positions that weigh such a neighbour take
// its value. Along dimension 0 and over a plane whose centre is missing.
TYPED_TEST(ApproxTyped, MissingNeighboursTakeNoPart) {
    using Ty = TypeParam;
    using Tp = PosOf<Ty>;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *what;
        std::vector<double> in;
        Dims dims;
        std::vector<double> x, y, want;  // y empty: along dimension 0
    };
    // The blends can be checked by hand. In the second case 1.5 weighs 2 and infinity, giving
    // infinity, while 3 sits on the 4 beside it and gives 4. In the planes the sample at (x, y) is
    // 1 + x + 3y apart from the centre, so (2, 1.5) halves 6 and 9 to 7.5, and (0.5, 0.5) weighs
    // the centre and takes its NaN or infinity.
    const std::vector<Case> cases = {
        {"NaN inside", {1, kNaN, 3}, {3}, {0, 2, 1, 0.5}, {}, {1, 3, kNaN, kNaN}},
        {"infinity inside", {1, 2, inf, 4}, {4}, {0, 1, 3, 1.5, 2.5}, {}, {1, 2, 4, inf, inf}},
        {"NaN last", {-inf, 5, kNaN}, {3}, {0, 1, 2, 0.5}, {}, {-inf, 5, kNaN, -inf}},
        {"NaN centre",
         {1, 2, 3, 4, kNaN, 6, 7, 8, 9},
         {3, 3},
         {0, 1, 0, 2, 1, 2, 0.5, 0, 2, 1.5, 1, 0.5},
         {0, 0, 1, 1, 2, 2, 0, 0.5, 1.5, 2, 1, 0.5},
         {1, 2, 4, 6, 8, 9, 1.5, 2.5, 7.5, 8.5, kNaN, kNaN}},
        {"infinite centre",
         {1, 2, 3, 4, inf, 6, 7, 8, 9},
         {3, 3},
         {1, 0, 2, 1, 0.5, 1.5},
         {0, 1, 1, 2, 0.5, 1},
         {2, 4, 6, 8, inf, inf}},
    };
    for (const Case &c : cases) {
        std::vector<Ty> in;
        for (double v : c.in) in.push_back(valueOf<Ty>(v));
        // The tables are written in double and converted to the position type of the current value
        // type. Their whole and half positions convert exactly.
        std::vector<Tp> x(c.x.begin(), c.x.end()), y(c.y.begin(), c.y.end());
        const dim_t n = dim_t(x.size());
        Handle input = hostArray<Ty>(in, c.dims), px = hostArray<Tp>(x, {n}), out;
        // An empty y marks a case along dimension 0, which goes to ql_approx1; the others need a
        // second position array.
        if (y.empty()) {
            ASSERT_EQ(QL_SUCCESS, ql_approx1(out.out(), input, px, QL_INTERP_LINEAR, -1.f))
                << c.what << ": " << lastError();
        } else {
            Handle py = hostArray<Tp>(y, {n});
            ASSERT_EQ(QL_SUCCESS, ql_approx2(out.out(), input, px, py, QL_INTERP_LINEAR, -1.f))
                << c.what << ": " << lastError();
        }
        const std::vector<Ty> got = readBack<Ty>(out);
        // Stops before the loop, which reads c.want by the index of got.
        ASSERT_EQ(c.want.size(), got.size()) << c.what;
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_TRUE(sameOrBothNaN(toCd(valueOf<Ty>(c.want[i])), toCd(got[i])))
                << c.what << " at (" << c.x[i] << (y.empty() ? "" : ", " + std::to_string(c.y[i]))
                << "): expected " << c.want[i] << " got " << toCd(got[i]);
    }
}

// Known values: 10, 20, 30, 40 sampled before, at, between and past the
// grid and at NaN, by both methods; a complex input's off-grid value has a
// zero imaginary part.
TEST(Approx, KnownValues) {
    Handle in = hostArray<float>({10, 20, 30, 40}, {4});
    // The first, the last and 3.0001 with its neighbour 3 probe the edges: -1e-4 and 3.0001 are
    // just outside the grid of 4, while 0 and 3 are on it.
    const std::vector<float> pos = {-1e-4f, 0, 1.5f, 2.25f, 2.5f, 3, 3.0001f, float(kNaN)};
    Handle p = hostArray<float>(pos, {8});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_approx1(out.out(), in, p, QL_INTERP_NEAREST, -1.f)) << lastError();
    // The halves go up: 1.5 takes element 2, which is 30, and 2.5 takes element 3, which is 40.
    // The two outside positions and NaN give -1.
    EXPECT_EQ((std::vector<float>{-1, 10, 30, 30, 40, 40, -1, -1}), readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_approx1(out.out(), in, p, QL_INTERP_LINEAR, -1.f)) << lastError();
    EXPECT_EQ((std::vector<float>{-1, 10, 25, 32.5f, 35, 40, -1, -1}), readBack<float>(out));
    Handle cin = hostArray<CFloat>({CFloat{1, 2}, CFloat{3, 4}}, {2});
    Handle cp = hostArray<float>({-0.5f, 0.5f, 1.5f}, {3});
    ASSERT_EQ(QL_SUCCESS, ql_approx1(out.out(), cin, cp, QL_INTERP_LINEAR, 7.f)) << lastError();
    // At 0.5 both parts are averaged, (1 + 3) / 2 and (2 + 4) / 2, giving (2, 3).
    EXPECT_EQ((std::vector<CFloat>{CFloat{7, 0}, CFloat{2, 3}, CFloat{7, 0}}),
              readBack<CFloat>(out));
    // The last column of a plane: linear along dimension 1 alone.
    Handle plane = hostArray<double>({1, 2, 3, 4}, {2, 2});
    // At (1, 0.5) the blend is between 2 and 4, the second element of each column, and gives 3.
    // The second point has a valid y but a NaN x, which makes it off the grid.
    Handle x = hostArray<double>({1, kNaN}, {2}), y = hostArray<double>({0.5, 0}, {2});
    ASSERT_EQ(QL_SUCCESS, ql_approx2(out.out(), plane, x, y, QL_INTERP_LINEAR, 9.f)) << lastError();
    EXPECT_EQ((std::vector<double>{3, 9}), readBack<double>(out));
}

// A view of a larger matrix as input and as positions.
TEST(Approx, Views) {
    const std::vector<float> big = values<float>(9 * 4);
    Handle parent = hostArray<float>(big, {9, 4});
    // Rows 2 to 7 and columns 1 to 3 of the 9x4 parent, so the view starts at an offset and its
    // columns are 9 elements apart, not 6.
    Handle view = viewOf<float>(parent, {{2, 7, 1}, {1, 3, 1}});
    // The same 6x3 block as a dense copy for the reference: it starts at element 11, row 2 of
    // column 1, and steps by 1 and 9.
    const std::vector<float> dense = gather<float>(big, 2 + 9, {6, 3}, {1, 9});
    // The 9s at both ends lie outside the view. Reading them by ignoring its offset would give
    // off-grid positions, since the input view has 6 rows.
    Handle posParent = hostArray<float>({9, 0.5f, 1.25f, 4.75f, 5, 9}, {6});
    Handle pos = viewOf<float>(posParent, {{1, 4, 1}});
    const std::vector<float> p = {0.5f, 1.25f, 4.75f, 5};
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_approx1(out.out(), view, pos, QL_INTERP_LINEAR, 0.f)) << lastError();
    expectClose(reference1(dense, {6, 3}, p, {4}, true, 0.f), readBack<float>(out), "views");
}

TEST(Approx, Refusals) {
    // Inputs and positions are filled with ones, a position on the grid, so a refusal comes from a
    // type, a shape or the method and not from the data.
    Handle f = hostArray<float>(std::vector<float>(30, 1.f), {10, 3});
    Handle pf = hostArray<float>(std::vector<float>(5, 1.f), {5});
    Handle pd = hostArray<double>(std::vector<double>(5, 1.0), {5});
    Handle pi = hostArray<int>(std::vector<int>(5, 1), {5});
    // Two columns of positions against an input of 3 columns: neither one shared column nor one
    // per input column.
    Handle p52 = hostArray<float>(std::vector<float>(10, 1.f), {5, 2});
    Handle p1 = hostArray<float>({1.f}, {1});
    Handle ints = hostArray<int>(std::vector<int>(30, 1), {10, 3});
    Handle q45 = hostArray<float>(std::vector<float>(20, 1.f), {4, 5});
    Handle q44 = hostArray<float>(std::vector<float>(16, 1.f), {4, 4});
    Handle d44 = hostArray<double>(std::vector<double>(16, 1.0), {4, 4});
    Handle out;
    struct Case {
        const char *what;
        std::function<ql_err()> call;
        ql_err want;
        const char *text;
    };
    // A value outside the enumeration, to check that the method is tested against the two accepted
    // ones and not just against an upper bound.
    const ql_interp_type minusOne = static_cast<ql_interp_type>(-1);
    const std::vector<Case> cases = {
        {"f64 positions", [&] { return ql_approx1(out.out(), f, pd, QL_INTERP_LINEAR, 0); },
         QL_ERR_INVALID_ARGUMENT, "i_info.isSingle() == p_info.isSingle()"},
        {"s32 positions", [&] { return ql_approx1(out.out(), f, pi, QL_INTERP_LINEAR, 0); },
         QL_ERR_INVALID_ARGUMENT, "p_info.isRealFloating()"},
        {"s32 input", [&] { return ql_approx1(out.out(), ints, pf, QL_INTERP_LINEAR, 0); },
         QL_ERR_INVALID_ARGUMENT, "i_info.isFloating()"},
        {"5 x 2 positions", [&] { return ql_approx1(out.out(), f, p52, QL_INTERP_LINEAR, 0); },
         QL_ERR_INVALID_SIZE, "pdims[1] == idims[1]"},
        {"bilinear", [&] { return ql_approx1(out.out(), f, pf, QL_INTERP_BILINEAR, 0); },
         QL_ERR_INVALID_ARGUMENT, "(method == QL_INTERP_LINEAR || method == QL_INTERP_NEAREST)"},
        {"method 4", [&] { return ql_approx1(out.out(), f, pf, QL_INTERP_LOWER, 0); },
         QL_ERR_INVALID_ARGUMENT, "method == QL_INTERP_LINEAR"},
        {"method -1", [&] { return ql_approx1(out.out(), f, pf, minusOne, 0); },
         QL_ERR_INVALID_ARGUMENT, "method == QL_INTERP_LINEAR"},
        {"2-D shapes differ",
         [&] { return ql_approx2(out.out(), f, q44, q45, QL_INTERP_LINEAR, 0); },
         QL_ERR_INVALID_SIZE, "pdims == qdims"},
        {"2-D types differ",
         [&] { return ql_approx2(out.out(), f, q44, d44, QL_INTERP_LINEAR, 0); },
         QL_ERR_INVALID_ARGUMENT, "p_info.getType() == q_info.getType()"},
        {"2-D method -1", [&] { return ql_approx2(out.out(), f, q44, q44, minusOne, 0); },
         QL_ERR_INVALID_ARGUMENT, "method == QL_INTERP_LINEAR"},
        {"2-D bilinear", [&] { return ql_approx2(out.out(), f, q44, q44, QL_INTERP_BILINEAR, 0); },
         QL_ERR_INVALID_ARGUMENT, "method == QL_INTERP_LINEAR"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.want, c.call()) << c.what;
        // Looks for the text of the failed condition, since several cases share one error code and
        // the code alone would not tell which check refused the call.
        EXPECT_NE(std::string::npos, lastError().find(c.text)) << c.what << ": " << lastError();
    }
    // The cases share one output handle, so a single check after the loop covers them all.
    EXPECT_EQ(nullptr, out.get());
    // One position is a column of positions too: for a single column and
    // for every column of a matrix.
    Handle column = hostArray<float>({1, 2, 3}, {3});
    // Position 1 of the column 1, 2, 3 is its second element, 2.
    ASSERT_EQ(QL_SUCCESS, ql_approx1(out.out(), column, p1, QL_INTERP_NEAREST, 0)) << lastError();
    EXPECT_EQ((std::vector<float>{2}), readBack<float>(out));
    Handle matrix = hostArray<float>({1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 3});
    Handle half = hostArray<float>({0.5f}, {1});
    ASSERT_EQ(QL_SUCCESS, ql_approx1(out.out(), matrix, half, QL_INTERP_LINEAR, 0)) << lastError();
    EXPECT_EQ((Dims{1, 3, 1, 1}), dimsOf(out));
    // The single position 0.5 is applied to all three columns, averaging 1 and 2, 4 and 5, then 7
    // and 8, which gives a 1x3 result.
    EXPECT_EQ((std::vector<float>{1.5f, 4.5f, 7.5f}), readBack<float>(out));
}

}  // namespace
