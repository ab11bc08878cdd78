// Small inputs that take the OpenCL kernels of the shape and data families,
// the statistics, the derivative and volume filters, the frequency-domain
// convolution, the homography fit and the sort's own steps through their
// launches. CI runs these tests once more under a data-race checker (the
// race stage of scripts/test.sh), in both forms of every kernel; here they
// check the results against host references.
#include "api/api_test_util.hpp"
#include "api/linalg/linalg_test_util.hpp"
#include "race_test_util.hpp"

#include <ql/index.h>
#include <ql/vision.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace apitest;
using racetest::smallValues;

namespace {

// The column-major positions of a dense array of up to four dimensions.
struct Grid {
    dim_t d[4];
    explicit Grid(std::vector<dim_t> dims) {
        dims.resize(4, 1);
        std::copy(dims.begin(), dims.end(), d);
    }
    dim_t count() const { return d[0] * d[1] * d[2] * d[3]; }
    size_t at(dim_t i, dim_t j, dim_t k = 0, dim_t l = 0) const {
        return size_t(((l * d[2] + k) * d[1] + j) * d[0] + i);
    }
    // Calls f(i, j, k, l) for every position, dimension 0 fastest.
    template <typename F>
    void each(F &&f) const {
        for (dim_t l = 0; l < d[3]; l++)
            for (dim_t k = 0; k < d[2]; k++)
                for (dim_t j = 0; j < d[1]; j++)
                    for (dim_t i = 0; i < d[0]; i++) f(i, j, k, l);
    }
};

}  // namespace

// The shape kernels: differences, join, tile, reorder, shift, transposes
// (out of place and in place), selections, triangles, diagonals, identity,
// ramps, lookup and the general index and assignment, each on a small
// array whose extents no work-group divides.
TEST(RaceKernels, Shapes) {
    const Grid g({13, 7, 3});
    const std::vector<float> in = smallValues(size_t(g.count()), 1);
    Handle a = hostArray(in, {13, 7, 3});
    {
        SCOPED_TRACE("differences");
        Handle d1, d2;
        ASSERT_EQ(QL_SUCCESS, ql_diff1(d1.out(), a, 1)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_diff2(d2.out(), a, 0)) << lastError();
        const std::vector<float> got1 = readBack<float>(d1), got2 = readBack<float>(d2);
        const Grid o1({13, 6, 3}), o2({11, 7, 3});
        o1.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
            ASSERT_EQ(in[g.at(i, j + 1, k)] - in[g.at(i, j, k)], got1[o1.at(i, j, k)]);
        });
        o2.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
            const float x0 = in[g.at(i, j, k)], x1 = in[g.at(i + 1, j, k)],
                        x2 = in[g.at(i + 2, j, k)];
            ASSERT_EQ(((x2 - x1) - x1) + x0, got2[o2.at(i, j, k)]);
        });
    }
    {
        SCOPED_TRACE("join and tile");
        Handle joined, tiled;
        ASSERT_EQ(QL_SUCCESS, ql_join(joined.out(), 1, a, a)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_tile(tiled.out(), a, 2, 1, 2, 1)) << lastError();
        const std::vector<float> j = readBack<float>(joined), t = readBack<float>(tiled);
        const Grid oj({13, 14, 3}), ot({26, 7, 6});
        oj.each([&](dim_t x, dim_t y, dim_t z, dim_t) {
            ASSERT_EQ(in[g.at(x, y % 7, z)], j[oj.at(x, y, z)]);
        });
        ot.each([&](dim_t x, dim_t y, dim_t z, dim_t) {
            ASSERT_EQ(in[g.at(x % 13, y, z % 3)], t[ot.at(x, y, z)]);
        });
    }
    {
        SCOPED_TRACE("reorder, shift and transpose");
        Handle re, moved, tr;
        ASSERT_EQ(QL_SUCCESS, ql_reorder(re.out(), a, 2, 0, 1, 3)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_shift(moved.out(), a, 3, -2, 1, 0)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_transpose(tr.out(), a, false)) << lastError();
        const std::vector<float> r = readBack<float>(re), s = readBack<float>(moved),
                                 t = readBack<float>(tr);
        const Grid orr({3, 13, 7}), ot({7, 13, 3});
        g.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
            ASSERT_EQ(in[g.at(i, j, k)], r[orr.at(k, i, j)]);
            ASSERT_EQ(in[g.at(i, j, k)], s[g.at((i + 3) % 13, (j + 5) % 7, (k + 1) % 3)]);
            ASSERT_EQ(in[g.at(i, j, k)], t[ot.at(j, i, k)]);
        });
        const Grid sq({17, 17, 2});
        const std::vector<float> m = smallValues(size_t(sq.count()), 2);
        Handle inPlace = hostArray(m, {17, 17, 2});
        ASSERT_EQ(QL_SUCCESS, ql_transpose_inplace(inPlace, false)) << lastError();
        const std::vector<float> got = readBack<float>(inPlace);
        sq.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
            ASSERT_EQ(m[sq.at(i, j, k)], got[sq.at(j, i, k)]) << i << ", " << j << ", " << k;
        });
    }
    {
        SCOPED_TRACE("select");
        std::vector<Bool8> cond(in.size());
        for (size_t i = 0; i < in.size(); i++) cond[i].v = char(in[i] > 0);
        std::vector<float> other(in.size());
        for (size_t i = 0; i < in.size(); i++) other[i] = float(i);
        Handle c = hostArray(cond, {13, 7, 3}), b = hostArray(other, {13, 7, 3}), both, scalar;
        ASSERT_EQ(QL_SUCCESS, ql_select(both.out(), c, a, b)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_select_scalar_r(scalar.out(), c, a, -9.0)) << lastError();
        const std::vector<float> got = readBack<float>(both), gotScalar = readBack<float>(scalar);
        for (size_t i = 0; i < in.size(); i++) {
            ASSERT_EQ(cond[i].v ? in[i] : other[i], got[i]) << i;
            ASSERT_EQ(cond[i].v ? in[i] : -9.0f, gotScalar[i]) << i;
        }
    }
    {
        SCOPED_TRACE("triangles and diagonals");
        Handle lower, upper, diag, square;
        ASSERT_EQ(QL_SUCCESS, ql_lower(lower.out(), a, false)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_upper(upper.out(), a, true)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_diag_extract(diag.out(), a, -2)) << lastError();
        const std::vector<float> lo = readBack<float>(lower), up = readBack<float>(upper),
                                 dg = readBack<float>(diag);
        g.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
            const float v = in[g.at(i, j, k)];
            ASSERT_EQ(i >= j ? v : 0.0f, lo[g.at(i, j, k)]);
            ASSERT_EQ(i < j ? v : (i == j ? 1.0f : 0.0f), up[g.at(i, j, k)]);
        });
        // Diagonal -2 of a 13 x 7 matrix: (2, 0) to (8, 6).
        ASSERT_EQ(size_t(7 * 3), dg.size());
        for (dim_t k = 0; k < 3; k++)
            for (dim_t j = 0; j < 7; j++)
                ASSERT_EQ(in[g.at(j + 2, j, k)], dg[size_t(k * 7 + j)]) << j << ", " << k;
        const std::vector<float> col = smallValues(9, 3);
        Handle c = hostArray(col, {9});
        ASSERT_EQ(QL_SUCCESS, ql_diag_create(square.out(), c, 1)) << lastError();
        const std::vector<float> sq = readBack<float>(square);
        ASSERT_EQ(size_t(100), sq.size());
        for (dim_t j = 0; j < 10; j++)
            for (dim_t i = 0; i < 10; i++)
                ASSERT_EQ(j == i + 1 ? col[size_t(i)] : 0.0f, sq[size_t(j * 10 + i)])
                    << i << ", " << j;
    }
    {
        SCOPED_TRACE("identity and ramps");
        const dim_t dims[] = {11, 6, 2};
        const dim_t reps[] = {1, 2};
        Handle eye, ramp, count;
        ASSERT_EQ(QL_SUCCESS, ql_identity(eye.out(), 3, dims, f32)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_range(ramp.out(), 3, dims, 1, s32)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_iota(count.out(), 2, dims, 2, reps, f32)) << lastError();
        const std::vector<float> e = readBack<float>(eye), n = readBack<float>(count);
        const std::vector<int> r = readBack<int>(ramp);
        const Grid gd({11, 6, 2}), gi({11, 12});
        gd.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
            ASSERT_EQ(i == j ? 1.0f : 0.0f, e[gd.at(i, j, k)]);
            ASSERT_EQ(int(j), r[gd.at(i, j, k)]);
        });
        gi.each([&](dim_t i, dim_t j, dim_t, dim_t) {
            ASSERT_EQ(float(i + (j % 6) * 11), n[gi.at(i, j)]);
        });
    }
    {
        SCOPED_TRACE("lookup, index and assign");
        const std::vector<unsigned> rows{12, 0, 5, 5, 3};
        Handle idx = hostArray(rows, {5}), looked;
        ASSERT_EQ(QL_SUCCESS, ql_lookup(looked.out(), a, idx, 0)) << lastError();
        const std::vector<float> l = readBack<float>(looked);
        const Grid ol({5, 7, 3});
        ol.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
            ASSERT_EQ(in[g.at(rows[size_t(i)], j, k)], l[ol.at(i, j, k)]);
        });
        ql_index_t *ix = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_create_indexers(&ix));
        ASSERT_EQ(QL_SUCCESS, ql_set_array_indexer(ix, idx, 0));
        ASSERT_EQ(QL_SUCCESS, ql_set_seq_param_indexer(ix, 1, 5, 2, 1, false));
        ASSERT_EQ(QL_SUCCESS, ql_set_seq_param_indexer(ix, 0, 2, 1, 2, false));
        Handle picked, written;
        ASSERT_EQ(QL_SUCCESS, ql_index_gen(picked.out(), a, 3, ix)) << lastError();
        const std::vector<float> p = readBack<float>(picked);
        const Grid op({5, 3, 3});
        op.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
            ASSERT_EQ(in[g.at(rows[size_t(i)], 1 + 2 * j, k)], p[op.at(i, j, k)]);
        });
        // Distinct rows for the assignment, so that no position is written
        // twice.
        const std::vector<unsigned> distinct{12, 0, 5, 3};
        Handle didx = hostArray(distinct, {4});
        ASSERT_EQ(QL_SUCCESS, ql_set_array_indexer(ix, didx, 0));
        const std::vector<float> rhs = smallValues(4 * 3 * 3, 4);
        Handle r = hostArray(rhs, {4, 3, 3});
        ASSERT_EQ(QL_SUCCESS, ql_assign_gen(written.out(), a, 3, ix, r)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_release_indexers(ix));
        std::vector<float> want = in;
        const Grid orh({4, 3, 3});
        orh.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
            want[g.at(distinct[size_t(i)], 1 + 2 * j, k)] = rhs[orh.at(i, j, k)];
        });
        EXPECT_EQ(want, readBack<float>(written));
    }
}

// Uniform and normal numbers of two types: within their ranges, and the
// same numbers again after the seed is set again. The small draw is one group
// of the generator's layout; the large one has more groups than the
// simulator has compute units, so that the CPU forms launch the layout's own
// kernel for it, as they do on a device for large draws.
TEST(RaceKernels, Random) {
    for (const std::vector<dim_t> &shape :
         {std::vector<dim_t>{37, 5}, std::vector<dim_t>{97, 90}}) {
        const dim_t *dims = shape.data();
        for (const ql_dtype type : {f32, f64}) {
            SCOPED_TRACE((type == f32 ? "f32 " : "f64 ") + std::to_string(dims[0] * dims[1]));
            Handle u, n, again;
            ASSERT_EQ(QL_SUCCESS, ql_set_seed(7));
            ASSERT_EQ(QL_SUCCESS, ql_randu(u.out(), 2, dims, type)) << lastError();
            ASSERT_EQ(QL_SUCCESS, ql_randn(n.out(), 2, dims, type)) << lastError();
            ASSERT_EQ(QL_SUCCESS, ql_set_seed(7));
            ASSERT_EQ(QL_SUCCESS, ql_randu(again.out(), 2, dims, type)) << lastError();
            Handle uf, nf, af;
            ASSERT_EQ(QL_SUCCESS, ql_cast(uf.out(), u, f64));
            ASSERT_EQ(QL_SUCCESS, ql_cast(nf.out(), n, f64));
            ASSERT_EQ(QL_SUCCESS, ql_cast(af.out(), again, f64));
            const std::vector<double> uv = readBack<double>(uf), nv = readBack<double>(nf);
            EXPECT_EQ(uv, readBack<double>(af));
            for (double v : uv) ASSERT_TRUE(v >= 0 && v <= 1) << v;
            for (double v : nv) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 10) << v;
            EXPECT_GT(std::set<double>(uv.begin(), uv.end()).size(), uv.size() / 2);
        }
    }
}

// Variances along each dimension (the deviations from the mean, in one
// launch and with bands of a line joined), their whole-array form, the means
// along dimensions 0 and 1, the correlation coefficient and the median along
// dimensions 0 and 1.
TEST(RaceKernels, Statistics) {
    const racetest::LineGroups groups(4);
    struct Case {
        std::vector<dim_t> dims;
        int dim;
    };
    const Case cases[] = {{{300, 3}, 0}, {{40, 6}, 0},     {{5, 300}, 1},
                          {{300, 4}, 1}, {{3, 2, 200}, 2}, {{2, 3, 1, 200}, 3}};
    for (const Case &c : cases) {
        const Grid g(c.dims);
        SCOPED_TRACE(std::to_string(g.d[0]) + "x" + std::to_string(g.d[1]) + "x" +
                     std::to_string(g.d[2]) + "x" + std::to_string(g.d[3]) + " along " +
                     std::to_string(c.dim));
        const std::vector<float> in = smallValues(size_t(g.count()), 5);
        Handle a = hostArray(in, c.dims), var;
        ASSERT_EQ(QL_SUCCESS, ql_var(var.out(), a, false, c.dim)) << lastError();
        const std::vector<float> got = readBack<float>(var);
        Grid o = g;
        o.d[c.dim] = 1;
        o.each([&](dim_t i, dim_t j, dim_t k, dim_t l) {
            dim_t p[4] = {i, j, k, l};
            double sum = 0, sq = 0;
            const dim_t n = g.d[c.dim];
            for (dim_t t = 0; t < n; t++) {
                p[c.dim] = t;
                const double v = in[g.at(p[0], p[1], p[2], p[3])];
                sum += v;
                sq += v * v;
            }
            const double mean = sum / double(n), want = (sq - sum * mean) / double(n - 1);
            ASSERT_NEAR(want, got[o.at(i, j, k, l)], 1e-4 * (1 + want)) << i << ", " << j;
        });
    }
    // Means along dimensions 0 and 1, with a line whose sum overflows (taken
    // again in double) beside finite ones: formed as the sums are written,
    // also by the last of a line's bands (4 x 600 along 1), or from their
    // sums (rows cut into bands, 600 x 4 along 0, and the GPU forms).
    const Case means[] = {{{40, 6}, 0}, {{40, 6}, 1}, {{4, 600}, 1}, {{600, 4}, 0}};
    for (const auto &[dims, dim] : means) {
        SCOPED_TRACE("mean along " + std::to_string(dim) + " of " + std::to_string(dims[0]) +
                     " x " + std::to_string(dims[1]));
        const Grid g(dims);
        std::vector<float> in = smallValues(size_t(g.count()), 7);
        for (dim_t t = 0; t < g.d[dim]; t++) in[dim == 0 ? g.at(t, 1) : g.at(1, t)] = 3e38f;
        Handle m = hostArray(in, dims), mean;
        ASSERT_EQ(QL_SUCCESS, ql_mean(mean.out(), m, dim)) << lastError();
        const std::vector<float> got = readBack<float>(mean);
        const dim_t lines = g.d[1 - dim], n = g.d[dim];
        for (dim_t line = 0; line < lines; line++) {
            double sum = 0;
            for (dim_t t = 0; t < n; t++) sum += in[dim == 0 ? g.at(t, line) : g.at(line, t)];
            const double want = sum / double(n);
            EXPECT_NEAR(want, got[size_t(line)], 1e-5 * (1 + std::fabs(want))) << line;
        }
    }
    const std::vector<float> whole = smallValues(5000, 6);
    Handle a = hostArray(whole, {5000});
    double re = 0, im = 0;
    ASSERT_EQ(QL_SUCCESS, ql_var_all(&re, &im, a, true)) << lastError();
    double sum = 0, sq = 0;
    for (float v : whole) sum += v, sq += double(v) * v;
    EXPECT_NEAR(sq / 5000 - (sum / 5000) * (sum / 5000), re, 1e-5);
    // The correlation coefficient, whose four sums the GPU forms take in
    // one pass over both columns: one work-group of 64, and two of 256
    // whose partials a second pass joins.
    for (const dim_t n : {dim_t(40), dim_t(9000)}) {
        SCOPED_TRACE("correlation of " + std::to_string(n));
        const std::vector<float> xs = smallValues(size_t(n), 9), ys = smallValues(size_t(n), 10);
        Handle x = hostArray(xs, {n}), y = hostArray(ys, {n});
        double r = 0;
        ASSERT_EQ(QL_SUCCESS, ql_corrcoef(&r, nullptr, x, y)) << lastError();
        double mx = 0, my = 0;
        for (dim_t i = 0; i < n; i++) mx += xs[size_t(i)], my += ys[size_t(i)];
        mx /= double(n), my /= double(n);
        double sxx = 0, syy = 0, sxy = 0;
        for (dim_t i = 0; i < n; i++) {
            const double dx = xs[size_t(i)] - mx, dy = ys[size_t(i)] - my;
            sxx += dx * dx, syy += dy * dy, sxy += dx * dy;
        }
        EXPECT_NEAR(sxy / std::sqrt(sxx * syy), r, 1e-5);
    }
    for (const int dim : {0, 1}) {
        SCOPED_TRACE("median along " + std::to_string(dim));
        const Grid g({31, 9});
        const std::vector<float> in = smallValues(size_t(g.count()), 8);
        Handle m = hostArray(in, {31, 9}), med;
        ASSERT_EQ(QL_SUCCESS, ql_median(med.out(), m, dim)) << lastError();
        const std::vector<float> got = readBack<float>(med);
        const dim_t lines = g.d[1 - dim], n = g.d[dim];
        for (dim_t line = 0; line < lines; line++) {
            std::vector<float> v;
            for (dim_t t = 0; t < n; t++) v.push_back(in[dim == 0 ? g.at(t, line) : g.at(line, t)]);
            std::sort(v.begin(), v.end());
            const float want =
                n % 2 ? v[size_t(n / 2)] : (v[size_t(n / 2 - 1)] + v[size_t(n / 2)]) / 2;
            ASSERT_EQ(want, got[size_t(line)]) << "line " << line;
        }
    }
}

// The derivative filters of a stack of two images, and the dilation and
// erosion of a volume by a cubic mask.
TEST(RaceKernels, Derivatives) {
    const Grid g({19, 14, 2});
    const std::vector<float> in = smallValues(size_t(g.count()), 9);
    Handle a = hostArray(in, {19, 14, 2});
    {
        SCOPED_TRACE("gradient");
        Handle g0, g1;
        ASSERT_EQ(QL_SUCCESS, ql_gradient(g0.out(), g1.out(), a)) << lastError();
        const std::vector<float> got0 = readBack<float>(g0), got1 = readBack<float>(g1);
        auto diff = [&](dim_t i, dim_t n, auto at) {
            if (i == 0) return at(1) - at(0);
            if (i == n - 1) return at(n - 1) - at(n - 2);
            return (at(i + 1) - at(i - 1)) / 2;
        };
        g.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
            ASSERT_FLOAT_EQ(diff(i, 19, [&](dim_t p) { return in[g.at(p, j, k)]; }),
                            got0[g.at(i, j, k)]);
            ASSERT_FLOAT_EQ(diff(j, 14, [&](dim_t p) { return in[g.at(i, p, k)]; }),
                            got1[g.at(i, j, k)]);
        });
    }
    {
        SCOPED_TRACE("sobel");
        Handle dx, dy;
        ASSERT_EQ(QL_SUCCESS, ql_sobel_operator(dx.out(), dy.out(), a, 3)) << lastError();
        const std::vector<float> gx = readBack<float>(dx), gy = readBack<float>(dy);
        auto v = [&](dim_t i, dim_t j, dim_t k) {
            return i < 0 || j < 0 || i >= 19 || j >= 14 ? 0.0f : in[g.at(i, j, k)];
        };
        const float w[3] = {1, 2, 1};
        g.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
            float wantX = 0, wantY = 0;
            for (int t = -1; t <= 1; t++) {
                wantX += w[t + 1] * (v(i + t, j - 1, k) - v(i + t, j + 1, k));
                wantY += w[t + 1] * (v(i - 1, j + t, k) - v(i + 1, j + t, k));
            }
            ASSERT_EQ(wantX, gx[g.at(i, j, k)]) << i << ", " << j << ", " << k;
            ASSERT_EQ(wantY, gy[g.at(i, j, k)]) << i << ", " << j << ", " << k;
        });
    }
    {
        SCOPED_TRACE("volume morphology");
        const Grid gv({11, 9, 7});
        const std::vector<float> vol = smallValues(size_t(gv.count()), 10);
        Handle v = hostArray(vol, {11, 9, 7}),
               mask = hostArray(std::vector<float>(27, 1.0f), {3, 3, 3});
        for (const bool dilation : {true, false}) {
            Handle out;
            ASSERT_EQ(QL_SUCCESS, (dilation ? ql_dilate3 : ql_erode3)(out.out(), v, mask))
                << lastError();
            const std::vector<float> got = readBack<float>(out);
            gv.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
                float best = dilation ? -1e9f : 1e9f;
                for (dim_t c = -1; c <= 1; c++)
                    for (dim_t b = -1; b <= 1; b++)
                        for (dim_t a0 = -1; a0 <= 1; a0++) {
                            const dim_t x = i + a0, y = j + b, z = k + c;
                            if (x < 0 || y < 0 || z < 0 || x >= 11 || y >= 9 || z >= 7) continue;
                            const float s = vol[gv.at(x, y, z)];
                            best = dilation ? std::max(best, s) : std::min(best, s);
                        }
                ASSERT_EQ(best, got[gv.at(i, j, k)])
                    << (dilation ? "dilation " : "erosion ") << i << ", " << j << ", " << k;
            });
        }
    }
}

// The convolution through the transform in one and two dimensions, real
// and complex, both output modes, against the direct sum.
TEST(RaceKernels, FftConvolve) {
    struct Case {
        std::vector<dim_t> signal, filter;
    };
    const Case cases[] = {{{37, 2}, {5}}, {{15, 12}, {4, 3}}};
    for (const Case &c : cases) {
        const Grid gs(c.signal), gf(c.filter);
        const std::vector<float> s = smallValues(size_t(gs.count()), 11),
                                 f = smallValues(size_t(gf.count()), 12);
        Handle hs = hostArray(s, c.signal), hf = hostArray(f, c.filter);
        const bool two = c.filter.size() == 2;
        for (const bool expand : {false, true}) {
            SCOPED_TRACE(std::string(two ? "2-D" : "1-D") + (expand ? ", expanded" : ""));
            Handle out;
            const ql_conv_mode mode = expand ? QL_CONV_EXPAND : QL_CONV_DEFAULT;
            ASSERT_EQ(QL_SUCCESS,
                      (two ? ql_fft_convolve2 : ql_fft_convolve1)(out.out(), hs, hf, mode))
                << lastError();
            const std::vector<float> got = readBack<float>(out);
            Grid go = gs;
            const dim_t sh0 = expand ? 0 : gf.d[0] / 2, sh1 = expand || !two ? 0 : gf.d[1] / 2;
            if (expand) {
                go.d[0] += gf.d[0] - 1;
                if (two) go.d[1] += gf.d[1] - 1;
            }
            ASSERT_EQ(size_t(go.count()), got.size());
            go.each([&](dim_t i, dim_t j, dim_t k, dim_t) {
                double want = 0;
                for (dim_t b = 0; b < gf.d[1]; b++)
                    for (dim_t a0 = 0; a0 < gf.d[0]; a0++) {
                        const dim_t x = i + sh0 - a0, y = two ? j + sh1 - b : j;
                        if (x < 0 || y < 0 || x >= gs.d[0] || y >= gs.d[1]) continue;
                        want += double(f[gf.at(a0, b)]) * s[gs.at(x, y, k)];
                    }
                ASSERT_NEAR(want, got[go.at(i, j, k)], 1e-3) << i << ", " << j;
            });
        }
    }
}

namespace {

// A homography estimated from exact pairs of a known transform by the
// estimator type: every pair is an inlier, and the estimate sends the
// points where the transform does. Forty candidates: three work-groups of
// the fit in each form, so that the CPU form's last work-item chooses
// among candidates that others fitted and counted.
void expectHomography(ql_homography_type type) {
    const double h[9] = {1.1, 0.05, 12.0, -0.03, 0.95, -7.0, 1.0e-4, -2.0e-4, 1.0};
    const size_t n = 24;
    std::vector<float> xs, ys, xd, yd;
    std::mt19937 gen(13);
    std::uniform_real_distribution<double> pos(0, 200);
    for (size_t i = 0; i < n; i++) {
        const double x = pos(gen), y = pos(gen), w = h[6] * x + h[7] * y + h[8];
        xs.push_back(float(x));
        ys.push_back(float(y));
        xd.push_back(float((h[0] * x + h[1] * y + h[2]) / w));
        yd.push_back(float((h[3] * x + h[4] * y + h[5]) / w));
    }
    Handle hxs = hostArray(xs, {dim_t(n)}), hys = hostArray(ys, {dim_t(n)}),
           hxd = hostArray(xd, {dim_t(n)}), hyd = hostArray(yd, {dim_t(n)});
    ASSERT_EQ(QL_SUCCESS, ql_set_seed(5489));
    Handle H;
    int inliers = -1;
    ASSERT_EQ(QL_SUCCESS, ql_homography(H.out(), &inliers, hxs, hys, hxd, hyd, type, 1.0f, 40, f32))
        << lastError();
    EXPECT_EQ(int(n), inliers);
    const std::vector<float> e = readBack<float>(H);
    ASSERT_EQ(size_t(9), e.size());
    for (size_t i = 0; i < n; i++) {
        const double w = e[6] * xs[i] + e[7] * ys[i] + e[8];
        EXPECT_NEAR(xd[i], (e[0] * xs[i] + e[1] * ys[i] + e[2]) / w, 0.05) << i;
        EXPECT_NEAR(yd[i], (e[3] * xs[i] + e[4] * ys[i] + e[5]) / w, 0.05) << i;
    }
}

}  // namespace

// The two estimators are two groups of the race stage: the fit of the
// candidates is the slowest kernel under the simulator.
TEST(RaceKernels, HomographyRansac) { expectHomography(QL_HOMOGRAPHY_RANSAC); }

TEST(RaceKernels, HomographyLmeds) { expectHomography(QL_HOMOGRAPHY_LMEDS); }

// LU and QR of double complex matrices wider than a panel of the hybrid
// factorisations (32 columns), so that their device steps run: the row
// interchanges, the exchange of the diagonal blocks and the setting of
// matrix parts.
TEST(RaceKernels, Factorisations) {
    const dim_t m = 40, n = 36;
    std::vector<CDouble> a(size_t(m * n));
    std::mt19937 gen(17);
    for (CDouble &v : a) v = CDouble{double(int(gen() % 9) - 4), double(int(gen() % 9) - 4)};
    Handle in = hostArray(a, {m, n});
    {
        SCOPED_TRACE("LU");
        Handle lower, upper, pivot;
        ASSERT_EQ(QL_SUCCESS, ql_lu(lower.out(), upper.out(), pivot.out(), in)) << lastError();
        const linalgtest::Matrix lu = linalgtest::product(linalgtest::download<CDouble>(lower),
                                                          linalgtest::download<CDouble>(upper));
        const std::vector<int> p = readBack<int>(pivot);
        for (dim_t j = 0; j < n; j++)
            for (dim_t i = 0; i < m; i++) {
                const CDouble want = a[size_t(j * m + p[size_t(i)])];
                ASSERT_NEAR(want.re, lu(i, j).real(), 1e-3) << i << ", " << j;
                ASSERT_NEAR(want.im, lu(i, j).imag(), 1e-3) << i << ", " << j;
            }
    }
    {
        SCOPED_TRACE("QR");
        Handle q, r, tau;
        ASSERT_EQ(QL_SUCCESS, ql_qr(q.out(), r.out(), tau.out(), in)) << lastError();
        const linalgtest::Matrix qr =
            linalgtest::product(linalgtest::download<CDouble>(q), linalgtest::download<CDouble>(r));
        for (size_t i = 0; i < a.size(); i++) {
            ASSERT_NEAR(a[i].re, qr.v[i].real(), 1e-3) << i;
            ASSERT_NEAR(a[i].im, qr.v[i].imag(), 1e-3) << i;
        }
    }
}

// The sample kernel of the array family, and the convolution through the
// transform of an integer signal, whose result is rounded back to integers.
TEST(RaceKernels, Samples) {
    const std::vector<float> in = smallValues(300, 18);
    Handle a = hostArray(in, {30, 10}), out;
    ASSERT_EQ(QL_SUCCESS, ql_example_function(out.out(), a, QL_SOMEENUM_ALL)) << lastError();
    EXPECT_EQ(in.size(), readBack<float>(out).size());
    // Batches that broadcast (signal 60 x 2, filter 3 x 1 x 2) take the
    // transform's general road, which stores its integers in a launch of
    // its own.
    std::vector<int> s(120), f{1, -2, 3, 2, 0, -1};
    for (size_t i = 0; i < s.size(); i++) s[i] = int(i % 7) - 3;
    Handle hs = hostArray(s, {60, 2}), hf = hostArray(f, {3, 1, 2}), conv;
    ASSERT_EQ(QL_SUCCESS, ql_fft_convolve1(conv.out(), hs, hf, QL_CONV_DEFAULT)) << lastError();
    EXPECT_EQ((std::vector<dim_t>{60, 2, 2, 1}), dimsOf(conv));
    const std::vector<int> got = readBack<int>(conv);
    ASSERT_EQ(size_t(240), got.size());
    for (int b = 0; b < 2; b++)
        for (int a0 = 0; a0 < 2; a0++)
            for (int i = 0; i < 60; i++) {
                int want = 0;
                for (int t = 0; t < 3; t++)
                    if (i + 1 - t >= 0 && i + 1 - t < 60)
                        want += f[size_t(b * 3 + t)] * s[size_t(a0 * 60 + i + 1 - t)];
                ASSERT_EQ(want, got[size_t((b * 2 + a0) * 60 + i)]) << i << ", " << a0 << ", " << b;
            }
}
