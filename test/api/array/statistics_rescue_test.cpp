// The rescue of means and variances whose sums overflow on the way, against
// exact references in long double: plain means of overflowing lines, weights
// far below a line's largest beside overflowing ones, parts constant near the
// top of the range, complex parts at scales of their own, and the lines the
// rescue must leave as the direct computation gives them.
#include "statistics_util.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <ios>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using namespace stattest;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The exact (weighted) mean of a line, each part rounded to the precision
// of type; infinite and NaN elements give what they give in long double.
V exactMean(const std::vector<V> &line, const std::vector<V> &ws, ql_dtype type) {
    ExactSum re, im, wsum;
    long double plainRe = 0, plainIm = 0;
    for (size_t i = 0; i < line.size(); i++) {
        const long double w = ws.empty() ? 1 : ws[i].re;
        re.add(w * line[i].re);
        im.add(w * line[i].im);
        wsum.add(w);
        plainRe += w * line[i].re;
        plainIm += w * line[i].im;
    }
    // The compensated sum makes NaN of an infinity.
    const auto part = [&](const ExactSum &exact, long double plain) {
        const long double v = (std::isfinite(plain) ? exact.value() : plain) / wsum.value();
        return type == f32 || type == c32 ? double(float(v)) : double(v);
    };
    return {part(re, plainRe), part(im, plainIm)};
}

// Each part of got within the precision of type relative to that part of
// want, however small (expectNear is absolute below 1); an infinite part
// only as the same infinity.
void expectRelative(const V &want, const V &got, ql_dtype type, const std::string &what) {
    const double tol = type == f32 || type == c32 ? 4e-6 : 1e-12;
    const auto near = [&](double w, double g) {
        if (std::isinf(w) || std::isinf(g)) return g == w;
        return g == w || std::fabs(g - w) <= tol * std::fabs(w);
    };
    EXPECT_TRUE(near(want.re, got.re) && near(want.im, got.im))
        << what << ": want (" << want.re << "," << want.im << "), got (" << got.re << "," << got.im
        << ")";
}

// The lines of values (each of n elements), one after the other, as an
// n x lines array.
template <typename T>
std::vector<T> joined(const std::vector<std::vector<T>> &lines) {
    std::vector<T> all;
    for (const auto &l : lines) all.insert(all.end(), l.begin(), l.end());
    return all;
}

// The plain mean along 0 of f32, c32 and f64 lines whose sums overflow in
// every order of adding them, with their exact means finite; beside them a
// line with an infinity (infinite), one with both infinities and one with a
// NaN (NaN), and an ordinary line. Along dimension 1 of the same lines, and
// over the whole of each line.
template <typename T>
void checkOverflowingMeans(const std::vector<std::vector<T>> &lines) {
    const ql_dtype type = dtypeOf<T>();
    const dim_t n = dim_t(lines[0].size()), count = dim_t(lines.size());
    std::vector<V> want;
    for (const auto &l : lines) want.push_back(exactMean(toVs(l), {}, type));
    const std::vector<T> all = joined(lines);
    std::vector<T> rows(all.size());
    for (dim_t line = 0; line < count; line++)
        for (dim_t i = 0; i < n; i++) rows[size_t(i * count + line)] = all[size_t(line * n + i)];
    Handle along0 = hostArray(all, {n, count}), along1 = hostArray(rows, {count, n});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_mean(out.out(), along0, 0)) << lastError();
    expectAllNear(want, out, type, "mean along 0");
    ASSERT_EQ(QL_SUCCESS, ql_mean(out.out(), along1, 1)) << lastError();
    expectAllNear(want, out, type, "mean along 1");
    for (size_t line = 0; line < lines.size(); line++) {
        Handle one = hostArray(lines[line], {n});
        double re = 0, im = 0;
        ASSERT_EQ(QL_SUCCESS, ql_mean_all(&re, &im, one)) << lastError();
        const bool complex = type == c32 || type == c64;
        expectNear(want[line], {re, complex ? im : 0}, type,
                   "mean_all of line " + std::to_string(line));
    }
}

TEST(StatisticsRescue, PlainMeansOfOverflowingSums) {
    const int n = 1000;
    const auto line = [&](auto value) {
        using T = decltype(value(0));
        std::vector<T> l;
        for (int i = 0; i < n; i++) l.push_back(value(i));
        return l;
    };
    {
        SCOPED_TRACE("f32");
        const float big = 3e38f, inf = float(kInf), nan = float(kNaN);
        checkOverflowingMeans<float>({
            line([&](int) { return big; }),
            line([&](int i) { return i < n / 2 ? big : -1e38f; }),
            line([&](int i) { return i % 2 ? big : -1e38f; }),
            line([&](int i) { return float(1.6e38 * (1 + (i % 17) / 16.0)); }),
            line([&](int i) { return i == 7 ? inf : big; }),
            line([&](int i) { return i == 7   ? inf
                                     : i == 9 ? -inf
                                              : big; }),
            line([&](int i) { return i == 7 ? nan : big; }),
            line([&](int i) { return float(i % 10); }),
        });
    }
    {
        SCOPED_TRACE("c32");
        checkOverflowingMeans<CFloat>({
            line([&](int) {
                return CFloat{3e38f, -3e38f};
            }),
            line([&](int i) {
                return CFloat{i % 2 ? 3e38f : -1e38f, float(i % 3)};
            }),
            line([&](int i) {
                return CFloat{float(i % 10), 1e-3f};
            }),
        });
    }
    {
        SCOPED_TRACE("f64");
        checkOverflowingMeans<double>({
            line([&](int) { return 1.7e308; }),
            line([&](int i) { return i % 2 ? 1.7e308 : -1e308; }),
            line([&](int i) { return i == 7 ? kInf : 1.7e308; }),
            line([&](int i) { return double(i % 10); }),
        });
    }
}

// Means at the edge of the range: lines of values near the top of both
// signs with one +inf (partial sums of +inf and -inf in some order of
// adding them) are +inf, in f64 and in the real part of c64 beside a finite
// imaginary part; the complex division of a sum near the top by the count
// overflows on the way where the quotient does not (c32 {3.4e38, 0, 0});
// and the whole-array mean takes the rescue for an imaginary part whose
// sum overflows beside a real part whose sum does not.
TEST(StatisticsRescue, MeansAtTheEdgeOfTheRange) {
    const int n = 1000;
    std::vector<double> nearTop, weights;
    for (int i = 0; i < n; i++) {
        nearTop.push_back(i == 7 ? kInf : i % 2 ? 1.7e308 : -1e308);
        weights.push_back(1 + i % 3);
    }
    std::vector<CDouble> complexNearTop;
    for (int i = 0; i < n; i++)
        complexNearTop.push_back({nearTop[size_t(i)], i % 3 ? 1.5e308 : -1.6e308});
    {
        SCOPED_TRACE("f64 near the top with +inf");
        checkOverflowingMeans<double>({nearTop});
    }
    {
        SCOPED_TRACE("c64 near the top with +inf");
        checkOverflowingMeans<CDouble>({complexNearTop});
    }
    {
        SCOPED_TRACE("c32 divided by the count");
        checkOverflowingMeans<CFloat>(
            {{{3.4e38f, 0}, {0, 0}, {0, 0}}, {{-3.4e38f, 3e38f}, {0, 0}, {0, 1}}});
    }
    {
        SCOPED_TRACE("c32 imaginary parts overflowing");
        checkOverflowingMeans<CFloat>({{{1, 3e38f}, {2, 3e38f}}});
    }
    // The weighted means of the same lines.
    const auto weightedMeans = [&](const auto &x, ql_dtype type, const std::string &what) {
        const V want = exactMean(toVs(x), toVs(weights), type);
        Handle in = hostArray(x, {n}), ws = hostArray(weights, {n}), out;
        ASSERT_EQ(QL_SUCCESS, ql_mean_weighted(out.out(), in, ws, 0)) << lastError();
        expectRelative(want, readAsV(out)[0], type, "mean_weighted of " + what);
        double re = 0, im = 0;
        ASSERT_EQ(QL_SUCCESS, ql_mean_all_weighted(&re, &im, in, ws)) << lastError();
        expectRelative(want, {re, type == c64 ? im : 0}, type, "mean_all_weighted of " + what);
    };
    weightedMeans(nearTop, f64, "f64 near the top with +inf");
    weightedMeans(complexNearTop, c64, "c64 near the top with +inf");
}

// Means whose sums overflow below the range, or that are taken of a view:
// f32 {-3e38, -3e38, -3e38} along 0 is -3e38 (the sum is -inf), evaluated and
// as a pending expression of it; the mean along 0 of rows 1 to 3 of a 5 x 3
// array holding 3e38 in those rows of column 1 (and 0 elsewhere) is
// {0, 3e38, 0}, the rescue reading the view's own elements; and so is that
// of a 599 x 5 view at row 1 and column 1 of a 601 x 7 array, NaN outside
// it, whose column 2 holds 3e38 (its mean 3e38, the others' small integers
// over 599): lines long enough and few enough that the CPU forms cut them
// into bands, whose sums the means' own pass then divides.
TEST(StatisticsRescue, NegativeOverflowAndViews) {
    Handle negative = hostArray<float>({-3e38f, -3e38f, -3e38f}, {3});
    Handle one = hostArray<float>({1, 1, 1}, {3}), pending;
    ASSERT_EQ(QL_SUCCESS, ql_mul(pending.out(), negative, one, false)) << lastError();
    std::vector<float> grid(15, 0);
    for (int row = 1; row <= 3; row++) grid[size_t(5 + row)] = 3e38f;
    Handle parent = hostArray(grid, {5, 3});
    Handle rows = viewOf<float>(parent, {ql_seq{1, 3, 1}, ql_seq{0, 2, 1}});
    const dim_t bandRows = 599, bandCols = 5, parentRows = bandRows + 2;
    std::vector<float> wide(size_t(parentRows * (bandCols + 2)), float(kNaN)), bandWant;
    for (dim_t c = 0; c < bandCols; c++) {
        float sum = 0;
        for (dim_t r = 0; r < bandRows; r++) {
            const float v = c == 2 ? 3e38f : float((r * 3 + c) % 7);
            wide[size_t((c + 1) * parentRows + r + 1)] = v;
            sum += v;
        }
        bandWant.push_back(c == 2 ? 3e38f : sum / float(bandRows));
    }
    Handle wideParent = hostArray(wide, {parentRows, bandCols + 2});
    Handle banded =
        viewOf<float>(wideParent, {ql_seq{1, double(bandRows), 1}, ql_seq{1, double(bandCols), 1}});
    const struct {
        const char *what;
        ql_array in;
        std::vector<float> want;
    } cases[] = {
        {"-3e38 three times", negative, {-3e38f}},
        {"-3e38 three times, pending", pending, {-3e38f}},
        {"rows 1 to 3 of a 5 x 3 array", rows, {0, 3e38f, 0}},
        {"a 599 x 5 view at (1, 1) of a 601 x 7 array", banded, bandWant},
    };
    for (const auto &c : cases) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_mean(out.out(), c.in, 0)) << c.what << ": " << lastError();
        EXPECT_EQ(c.want, readBack<float>(out)) << c.what;
    }
}

// The f32 mean along each dimension of a 3 x 3 x 3 x 3 array, whole and as
// a view (offset, strides along every dimension) of a 5 x 4 x 6 x 5 array
// whose elements outside the view are NaN: the line through position 1 of
// the other dimensions holds 3e38 three times and the one through
// position 2 -3e38 (their sums overflow; the means are 3e38 and -3e38, the
// rescue reading the line's own elements), the others small integers whose
// means are their sums over 3. The same of each times one, pending.
TEST(StatisticsRescue, OverflowingLinesAlongEachDimensionOfViews) {
    const dim_t n = 3;
    const dim_t pdims[4] = {5, 4, 6, 5}, first[4] = {1, 1, 2, 1};
    for (int dim = 0; dim < 4; dim++) {
        // The position of element i of the 3 x 3 x 3 x 3 array, and what it holds.
        const auto at = [](dim_t i, int k) {
            for (int j = 0; j < k; j++) i /= n;
            return i % n;
        };
        const auto value = [&](dim_t i) {
            bool on1 = true, on2 = true;
            for (int k = 0; k < 4; k++)
                if (k != dim) {
                    on1 = on1 && at(i, k) == 1;
                    on2 = on2 && at(i, k) == 2;
                }
            if (on1) return 3e38f;
            if (on2) return -3e38f;
            return float((at(i, 0) + 2 * at(i, 1) + 3 * at(i, 2) + 5 * at(i, 3)) % 7);
        };
        std::vector<float> whole(size_t(n * n * n * n));
        std::vector<float> parent(size_t(pdims[0] * pdims[1] * pdims[2] * pdims[3]), float(kNaN));
        for (dim_t i = 0; i < dim_t(whole.size()); i++) {
            whole[size_t(i)] = value(i);
            dim_t p = 0;
            for (int k = 3; k >= 0; k--) p = p * pdims[k] + first[k] + at(i, k);
            parent[size_t(p)] = value(i);
        }
        // The means of the lines along dim, in the order of the result.
        std::vector<float> want;
        for (dim_t i = 0; i < dim_t(whole.size()); i++) {
            if (at(i, dim) != 0) continue;
            dim_t step = 1;
            for (int k = 0; k < dim; k++) step *= n;
            const float v = value(i);
            float sum = 0;
            for (dim_t j = 0; j < n; j++) sum += value(i + j * step);
            want.push_back(std::isfinite(sum) ? sum / float(n) : v);
        }
        Handle plain = hostArray(whole, {n, n, n, n});
        Handle big = hostArray(parent, {pdims[0], pdims[1], pdims[2], pdims[3]});
        std::vector<ql_seq> index;
        for (int k = 0; k < 4; k++)
            index.push_back(ql_seq{double(first[k]), double(first[k] + n - 1), 1});
        Handle view = viewOf<float>(big, index);
        // The same lines as pending expressions of the whole array (read at
        // the linear index) and of the view (read through its strides).
        Handle ones = hostArray(std::vector<float>(whole.size(), 1.0f), {n, n, n, n});
        Handle plainTimesOne, viewTimesOne;
        ASSERT_EQ(QL_SUCCESS, ql_mul(plainTimesOne.out(), plain, ones, false)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_mul(viewTimesOne.out(), view, ones, false)) << lastError();
        for (const auto &[in, what] : {std::pair<ql_array, const char *>{plain, "whole"},
                                       {view, "view"},
                                       {plainTimesOne, "whole times one, pending"},
                                       {viewTimesOne, "view times one, pending"}}) {
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_mean(out.out(), in, dim)) << what << ": " << lastError();
            EXPECT_EQ(want, readBack<float>(out)) << what << " along " << dim;
        }
    }
}

// The f32 variances, sample variances and standard deviations along each
// dimension of a 3 x 3 x 3 x 3 array, whole, as a view (offset, strides
// along every dimension) of a 5 x 4 x 6 x 5 array NaN outside it, and each
// times one, pending: the line through position 1 of the other dimensions
// holds 1.5e19, -1.5e19, 1.5e19 (its squared deviations sum beyond f32, its
// variance 2e38 and sample variance 3e38 do not), the one through position
// 2 3e38, -3e38, 3e38 (its deviations overflow; the standard deviation is
// 2.83e38, the variances infinite), the others small integers. The rescue
// reads each line's own elements.
TEST(StatisticsRescue, VariancesOfOverflowingLinesAlongEachDimensionOfViews) {
    const dim_t n = 3;
    const dim_t pdims[4] = {5, 4, 6, 5}, first[4] = {1, 1, 2, 1};
    const auto at = [](dim_t i, int k) {
        for (int j = 0; j < k; j++) i /= n;
        return i % n;
    };
    for (int dim = 0; dim < 4; dim++) {
        const auto value = [&](dim_t i) {
            bool on1 = true, on2 = true;
            for (int k = 0; k < 4; k++)
                if (k != dim) {
                    on1 = on1 && at(i, k) == 1;
                    on2 = on2 && at(i, k) == 2;
                }
            const float sign = at(i, dim) == 1 ? -1.0f : 1.0f;
            if (on1) return sign * 1.5e19f;
            if (on2) return sign * 3e38f;
            return float((at(i, 0) + 2 * at(i, 1) + 3 * at(i, 2) + 5 * at(i, 3)) % 7);
        };
        std::vector<float> whole(size_t(n * n * n * n));
        std::vector<float> parent(size_t(pdims[0] * pdims[1] * pdims[2] * pdims[3]), float(kNaN));
        for (dim_t i = 0; i < dim_t(whole.size()); i++) {
            whole[size_t(i)] = value(i);
            dim_t p = 0;
            for (int k = 3; k >= 0; k--) p = p * pdims[k] + first[k] + at(i, k);
            parent[size_t(p)] = value(i);
        }
        // The squared deviations' sum of each line along dim, exactly.
        std::vector<long double> squares;
        dim_t step = 1;
        for (int k = 0; k < dim; k++) step *= n;
        for (dim_t i = 0; i < dim_t(whole.size()); i++) {
            if (at(i, dim) != 0) continue;
            long double sum = 0, sq = 0;
            for (dim_t j = 0; j < n; j++) sum += value(i + j * step);
            for (dim_t j = 0; j < n; j++) {
                const long double d = value(i + j * step) - sum / n;
                sq += d * d;
            }
            squares.push_back(sq);
        }
        const auto wanted = [&](long double count, bool root) {
            std::vector<V> want;
            for (long double sq : squares) {
                const long double v = root ? std::sqrt(sq / count) : sq / count;
                want.push_back({double(float(v)), 0});
            }
            return want;
        };
        Handle plain = hostArray(whole, {n, n, n, n});
        Handle big = hostArray(parent, {pdims[0], pdims[1], pdims[2], pdims[3]});
        std::vector<ql_seq> index;
        for (int k = 0; k < 4; k++)
            index.push_back(ql_seq{double(first[k]), double(first[k] + n - 1), 1});
        Handle view = viewOf<float>(big, index);
        Handle ones = hostArray(std::vector<float>(whole.size(), 1.0f), {n, n, n, n});
        Handle plainTimesOne, viewTimesOne;
        ASSERT_EQ(QL_SUCCESS, ql_mul(plainTimesOne.out(), plain, ones, false)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_mul(viewTimesOne.out(), view, ones, false)) << lastError();
        for (const auto &[in, what] : {std::pair<ql_array, const char *>{plain, "whole"},
                                       {view, "view"},
                                       {plainTimesOne, "whole times one, pending"},
                                       {viewTimesOne, "view times one, pending"}}) {
            const std::string along = std::string(what) + " along " + std::to_string(dim);
            Handle var, sample, stdev;
            ASSERT_EQ(QL_SUCCESS, ql_var(var.out(), in, true, dim)) << along << ": " << lastError();
            ASSERT_EQ(QL_SUCCESS, ql_var(sample.out(), in, false, dim)) << lastError();
            ASSERT_EQ(QL_SUCCESS, ql_stdev(stdev.out(), in, dim)) << lastError();
            expectAllNear(wanted(n, false), var, f32, "var of " + along);
            expectAllNear(wanted(n - 1, false), sample, f32, "sample var of " + along);
            expectAllNear(wanted(n, true), stdev, f32, "stdev of " + along);
        }
    }
}

// A complex mean along a dimension is the line's sum divided by the count as
// a complex number (n, 0), to the bit: for n = 3, c = 3 / 2 and each part x
// of the sum as ((x c) / (c c)) / 2, which is not x / 3 where x c rounds.
// Lines of one element v (the others 0, so that every order of adding gives
// the sum v exactly), v with an odd last bit; c32 and c64, along 0 and 1.
template <typename C>
void checkComplexQuotients() {
    using P = decltype(C{}.re);
    const dim_t n = 3, lines = 8;
    const P c = P(1.5), unscale = P(0.5);
    const auto quotient = [&](P x) { return ((x * c) / (c * c)) * unscale; };
    std::vector<C> along0, along1(size_t(n * lines));
    std::vector<C> want;
    bool anyPartApart = false;
    for (dim_t line = 0; line < lines; line++) {
        const P low = std::numeric_limits<P>::epsilon();
        const C v{P(1 + 2 * line) * (1 + low), -P(5 + 4 * line) / 3 * (1 + 3 * low)};
        for (dim_t i = 0; i < n; i++) {
            const C x = i == line % n ? v : C{0, 0};
            along0.push_back(x);
            along1[size_t(i * lines + line)] = x;
        }
        want.push_back({quotient(v.re), quotient(v.im)});
        anyPartApart =
            anyPartApart || quotient(v.re) != v.re / P(n) || quotient(v.im) != v.im / P(n);
    }
    ASSERT_TRUE(anyPartApart) << "the fixture must tell the complex quotient from x / 3";
    Handle a0 = hostArray(along0, {n, lines}), a1 = hostArray(along1, {lines, n});
    for (const auto &[in, dim] : {std::pair<ql_array, int>{a0, 0}, {a1, 1}}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_mean(out.out(), in, dim)) << lastError();
        const std::vector<C> got = readBack<C>(out);
        ASSERT_EQ(want.size(), got.size());
        for (size_t line = 0; line < want.size(); line++)
            EXPECT_TRUE(got[line].re == want[line].re && got[line].im == want[line].im)
                << "along " << dim << ", line " << line << std::hexfloat << ": want ("
                << want[line].re << ", " << want[line].im << "), got (" << got[line].re << ", "
                << got[line].im << ")";
    }
}

TEST(StatisticsRescue, ComplexMeansAreTheQuotientByTheCount) {
    {
        SCOPED_TRACE("c32");
        checkComplexQuotients<CFloat>();
    }
    {
        SCOPED_TRACE("c64");
        checkComplexQuotients<CDouble>();
    }
}

// The bytes the active device's memory manager holds after run past those it
// held with its cache collected before.
template <typename Run>
double heldAfter(Run &&run) {
    size_t before = 0, after = 0;
    EXPECT_EQ(QL_SUCCESS, ql_device_gc());
    EXPECT_EQ(QL_SUCCESS, ql_device_mem_info(&before, nullptr, nullptr, nullptr));
    run();
    EXPECT_EQ(QL_SUCCESS, ql_device_mem_info(&after, nullptr, nullptr, nullptr));
    return double(after) - double(before);
}

// The mean along 0 and 1 of a pending expression, a * b + a over 256 x 512
// f32 and f64: the expression is left pending (evaluated for the call, not
// in the caller's array) and, where no line's sum overflows, the call holds
// no more memory than the sum of the same expression does (nothing of the
// expression's size where the sum reads it inside its reduction). With lines
// whose sums are not finite the means are still the exact ones: a column
// whose sum overflows, and columns holding +inf, a NaN, both infinities and
// -inf (whose rows are lines along 1 with such sums too).
template <typename T>
void checkPendingMeans() {
    const dim_t rows = 256, cols = 512;
    const T big = sizeof(T) == 4 ? T(1e38) : T(5e307);
    const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
    for (const bool special : {false, true}) {
        std::vector<T> a, b;
        for (dim_t i = 0; i < rows * cols; i++) {
            const dim_t row = i % rows, col = i / rows;
            T x = T(i % 7) - 3, y = T(i % 5) / 4;
            if (special && col == 3) x = big, y = T(2);
            if (special && col == 4 && row == 10) x = inf;
            if (special && col == 5 && row == 20) x = nan;
            if (special && col == 6 && row == 30) x = inf;
            if (special && col == 6 && row == 31) x = -inf;
            if (special && col == 7 && row == 40) x = -inf;
            a.push_back(x);
            b.push_back(y);
        }
        std::vector<V> x;
        for (size_t i = 0; i < a.size(); i++) x.push_back(toV(T(a[i] * b[i] + a[i])));
        Handle ha = hostArray(a, {rows, cols}), hb = hostArray(b, {rows, cols});
        for (int dim = 0; dim < 2; dim++) {
            const std::string what =
                std::string(special ? "with lines whose sums are not finite" : "finite") +
                ", along " + std::to_string(dim);
            Handle ab, pending;
            ASSERT_EQ(QL_SUCCESS, ql_mul(ab.out(), ha, hb, false)) << lastError();
            ASSERT_EQ(QL_SUCCESS, ql_add(pending.out(), ab, ha, false)) << lastError();
            ASSERT_FALSE(isEvaluated<T>(pending));
            const double sumHeld = heldAfter([&] {
                Handle out;
                ASSERT_EQ(QL_SUCCESS, ql_sum(out.out(), pending, dim)) << lastError();
                ASSERT_EQ(QL_SUCCESS, ql_eval(out));
            });
            std::vector<V> want;
            for (const auto &line : linesAlong(x, {rows, cols}, dim))
                want.push_back(exactMean(line, {}, dtypeOf<T>()));
            const double meanHeld = heldAfter([&] {
                Handle out;
                ASSERT_EQ(QL_SUCCESS, ql_mean(out.out(), pending, dim)) << lastError();
                expectAllNear(want, out, dtypeOf<T>(), what);
            });
            EXPECT_FALSE(isEvaluated<T>(pending)) << what;
            if (!special) {
                EXPECT_LE(meanHeld, sumHeld + double(rows * cols * sizeof(T)) / 4)
                    << what << ": the mean holds " << meanHeld << " bytes, the sum " << sumHeld;
            }
        }
    }
}

TEST(StatisticsRescue, MeansOfAPendingExpression) {
    {
        SCOPED_TRACE("f32");
        checkPendingMeans<float>();
    }
    {
        SCOPED_TRACE("f64");
        checkPendingMeans<double>();
    }
}

// A weighted statistic of one line along 0 and over the whole line, against
// the exact mean and variance.
template <typename T, typename Wt>
void checkWeightedLine(const std::string &what, const std::vector<T> &x, const std::vector<Wt> &w) {
    const ql_dtype type = dtypeOf<T>();
    const dim_t n = dim_t(x.size());
    Handle in = hostArray(x, {n}), ws = hostArray(w, {n});
    const V mean = exactMean(toVs(x), toVs(w), type);
    const long double v = exactWeightedVariance(toVs(x), toVs(w));
    const V var{type == f32 || type == c32 ? double(float(v)) : double(v), 0};
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_mean_weighted(out.out(), in, ws, 0)) << lastError();
    expectRelative(mean, readAsV(out)[0], type, "mean_weighted of " + what);
    ASSERT_EQ(QL_SUCCESS, ql_var_weighted(out.out(), in, ws, 0)) << lastError();
    expectRelative(var, readAsV(out)[0], type, "var_weighted of " + what);
    double re = 0, im = 0;
    ASSERT_EQ(QL_SUCCESS, ql_mean_all_weighted(&re, &im, in, ws)) << lastError();
    const bool complex = type == c32 || type == c64;
    expectRelative(mean, {re, complex ? im : 0}, type, "mean_all_weighted of " + what);
    ASSERT_EQ(QL_SUCCESS, ql_var_all_weighted(&re, &im, in, ws)) << lastError();
    expectRelative(var, {re, 0}, type, "var_all_weighted of " + what);
}

// Weights whose sum overflows beside ones far below the largest (more than
// the type's normal range below it), weights whose sum overflows while
// their products with the data do not, and complex parts whose means lie at
// scales of their own.
TEST(StatisticsRescue, WeightsAndPartsAtScalesOfTheirOwn) {
    checkWeightedLine<float, float>("f32 0, 1e19, 0 with weights 3e38, 1e-12, 3e38", {0, 1e19f, 0},
                                    {3e38f, 1e-12f, 3e38f});
    checkWeightedLine<double, double>("f64 0, 1e300, 0 with weights 1e308, 1e-100, 1e308",
                                      {0, 1e300, 0}, {1e308, 1e-100, 1e308});
    const float half = FLT_MAX / 2;
    checkWeightedLine<float, float>(
        "f32 1e-15 .. 8e-15 with weights FLT_MAX / 2",
        {1e-15f, 2e-15f, 3e-15f, 4e-15f, 5e-15f, 6e-15f, 7e-15f, 8e-15f},
        std::vector<float>(8, half));
    checkWeightedLine<CFloat, float>("c32 small real parts, imaginary parts near 3e38",
                                     {{1, 3e38f}, {2, 2e38f}, {3, 3.2e38f}, {4, 2.5e38f}},
                                     {1, 2, 3, 4});
    checkWeightedLine<CDouble, double>("c64 small real parts, imaginary parts near 1e308",
                                       {{1, 1.5e308}, {2, -1e308}, {3, 1.2e308}, {4, 1.7e308}},
                                       {1, 2, 3, 4});
}

// Weighted variances at the edge of the range: beyond it (9.6e315 in f64,
// and the real part of c64 beyond it beside a small imaginary one), they
// are +inf; far below the data where the heavy weights' elements sit at one
// end of the line's range (0, 1e19, 0 with weights 3e38, 1e-12, 3e38,
// extended by zeros of weight 3e38 to 65 537 elements, whose weights' sum
// overflows: 5.09e-18), they are finite, not 0.
TEST(StatisticsRescue, WeightedVariancesAtTheEdgeOfTheRange) {
    checkWeightedLine<double, double>("f64 1.7e308, 0, 0, 0 with weights 1, 1e300",
                                      {1.7e308, 0, 0, 0}, {1, 1e300, 1e300, 1e300});
    checkWeightedLine<CDouble, double>("c64 real parts 1.7e308, 0, 0, 0 with weights 1, 1e300",
                                       {{1.7e308, 1}, {0, 0}, {0, 0}, {0, 3}},
                                       {1, 1e300, 1e300, 1e300});
    std::vector<float> x(65537, 0), w(65537, 3e38f);
    x[1] = 1e19f;
    w[1] = 1e-12f;
    checkWeightedLine<float, float>(
        "f32 0, 1e19, 0 with weights 3e38, 1e-12, 3e38 and zeros to 65537", x, w);
}

// Weighted variances of complex lines with a real part constant near the
// top of the range and imaginary parts between 0 and 2, weights near 1e30,
// 2 to 43 elements a line (every third line also over the whole array):
// the products overflow, the exact variance is that of the imaginary parts,
// 0 to 1.2; and of real lines constant near the top, whose variance is 0.
TEST(StatisticsRescue, ConstantPartsNearTheTopWithWeightsNear1e30) {
    const dim_t count = 21;
    for (dim_t n = 2; n <= 43; n++) {
        std::vector<CFloat> x;
        std::vector<float> real, w;
        std::vector<V> want, zeros(count);
        for (dim_t k = 0; k < count; k++) {
            const float top = 3.3e38f * (1 - 0.01f * float(k % 7));
            std::vector<CFloat> line;
            std::vector<float> lineWeights;
            for (dim_t i = 0; i < n; i++) {
                line.push_back({top, float((i * 37 + k * 11) % 97) / 48.5f});
                lineWeights.push_back(1e30f * (0.5f + float((i * 7 + k * 5) % 23) / 15.0f));
                real.push_back(top);
            }
            want.push_back(
                {double(float(exactWeightedVariance(toVs(line), toVs(lineWeights)))), 0});
            x.insert(x.end(), line.begin(), line.end());
            w.insert(w.end(), lineWeights.begin(), lineWeights.end());
        }
        const std::string what = std::to_string(n) + " elements a line";
        Handle in = hostArray(x, {n, count}), ws = hostArray(w, {n, count});
        Handle re = hostArray(real, {n, count});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_var_weighted(out.out(), in, ws, 0)) << lastError();
        expectAllNear(want, out, c32, "c32 var_weighted, " + what);
        ASSERT_EQ(QL_SUCCESS, ql_var_weighted(out.out(), re, ws, 0)) << lastError();
        expectAllNear(zeros, out, f32, "f32 var_weighted, " + what);
        for (dim_t k = 0; k < count; k += 3) {
            const auto from = [&](const auto &v) {
                using E = typename std::decay_t<decltype(v)>::value_type;
                return std::vector<E>(v.begin() + k * n, v.begin() + (k + 1) * n);
            };
            Handle one = hostArray(from(x), {n}), wk = hostArray(from(w), {n});
            double v = 0, im = 0;
            ASSERT_EQ(QL_SUCCESS, ql_var_all_weighted(&v, &im, one, wk)) << lastError();
            expectNear(want[size_t(k)], {v, 0}, c32,
                       "c32 var_all_weighted, line " + std::to_string(k) + ", " + what);
        }
    }
}

// Lines whose statistics are finite are left as the direct computation
// gives them when another line of the same array is taken again: each of
// eight ordinary f32 lines beside one constant at 3e38 (whose sums and
// products overflow) has, to the bit, the value it has beside an ordinary
// ninth line, for the means, variances and standard deviations, plain and
// weighted.
TEST(StatisticsRescue, FiniteLinesBesideRescuedOnesAreLeftAlone) {
    const dim_t n = 300, count = 9;
    std::vector<float> x, w;
    for (dim_t line = 0; line < count - 1; line++)
        for (dim_t i = 0; i < n; i++) {
            x.push_back(
                float(1000 + double((i * 7919 + line * 131) % 1009) / 7 + double(line) / 3));
            w.push_back(float(1 + double((i * 13 + line) % 29) / 9));
        }
    std::vector<float> ordinary = x, overflowing = x;
    for (dim_t i = 0; i < n; i++) {
        ordinary.push_back(float(i % 10));
        overflowing.push_back(3e38f);
        w.push_back(2);
    }
    Handle plain = hostArray(ordinary, {n, count}), rescued = hostArray(overflowing, {n, count});
    Handle weights = hostArray(w, {n, count});
    const struct {
        const char *what;
        std::function<ql_err(ql_array *, ql_array)> fn;
    } statistics[] = {
        {"mean", [](ql_array *o, ql_array in) { return ql_mean(o, in, 0); }},
        {"var", [](ql_array *o, ql_array in) { return ql_var(o, in, true, 0); }},
        {"sample var", [](ql_array *o, ql_array in) { return ql_var(o, in, false, 0); }},
        {"stdev", [](ql_array *o, ql_array in) { return ql_stdev(o, in, 0); }},
        {"mean_weighted",
         [&](ql_array *o, ql_array in) { return ql_mean_weighted(o, in, weights, 0); }},
        {"var_weighted",
         [&](ql_array *o, ql_array in) { return ql_var_weighted(o, in, weights, 0); }},
    };
    for (const auto &s : statistics) {
        Handle a, b;
        ASSERT_EQ(QL_SUCCESS, s.fn(a.out(), plain)) << s.what << ": " << lastError();
        ASSERT_EQ(QL_SUCCESS, s.fn(b.out(), rescued)) << s.what << ": " << lastError();
        const std::vector<V> direct = readAsV(a), beside = readAsV(b);
        for (dim_t line = 0; line < count - 1; line++)
            EXPECT_EQ(direct[size_t(line)].re, beside[size_t(line)].re)
                << s.what << " of line " << line << ": " << std::hexfloat << direct[size_t(line)].re
                << " alone, " << beside[size_t(line)].re << " beside";
        EXPECT_TRUE(std::isfinite(beside[size_t(count - 1)].re)) << s.what << " of the last line";
    }
}

}  // namespace
