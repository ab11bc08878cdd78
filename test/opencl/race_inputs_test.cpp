// Small inputs that take the OpenCL reduction, index-reduction, scan and
// sort kernels through their one- and two-pass paths along every dimension,
// the convolution kernels through each of their shapes, the image kernels,
// the matcher and the connected-component labelling.
// CI runs these tests once more under a data-race checker (the race stage
// of scripts/test.sh), which sees the races of work-items that a missing
// barrier leaves; here they check the results against host references.
#include "api/api_test_util.hpp"
#include "api/image/regions_util.hpp"
#include "race_test_util.hpp"

#include <ql/index.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace apitest;

namespace {

struct Shape {
    std::vector<dim_t> dims;
    int dim;
};

// One pass and two along each dimension, lines shorter than a block, and
// rows enough to be walked whole.
const Shape kShapes[] = {{{300, 3}, 0}, {{8200, 2}, 0}, {{40, 200}, 0},   {{5, 40}, 1},
                         {{33, 3}, 1},  {{3, 300}, 1},  {{2, 3, 300}, 2}, {{2, 1, 1, 300}, 3}};

std::string text(const Shape &s) {
    std::string t;
    for (dim_t d : s.dims) t += (t.empty() ? "" : "x") + std::to_string(d);
    return t + " along " + std::to_string(s.dim);
}

dim_t count(std::vector<dim_t> dims) {
    dim_t n = 1;
    for (dim_t d : dims) n *= d;
    return n;
}

// Small integers with repeats, so that sums are exact and every line has
// ties for the index reductions.
std::vector<float> values(dim_t n) {
    std::vector<float> v(static_cast<size_t>(n));
    for (size_t i = 0; i < v.size(); i++) v[i] = float((i * 2654435761u >> 7) % 13);
    return v;
}

// Calls line(first, stride, length, out) for every line along dim of a
// dense array of dims, out counting the lines in order.
template <typename Line>
void forEachLine(std::vector<dim_t> dims, int dim, Line &&line) {
    dims.resize(4, 1);
    const dim_t st[4] = {1, dims[0], dims[0] * dims[1], dims[0] * dims[1] * dims[2]};
    std::vector<dim_t> odims = dims;
    odims[dim] = 1;
    size_t out = 0;
    for (dim_t l = 0; l < odims[3]; l++)
        for (dim_t k = 0; k < odims[2]; k++)
            for (dim_t j = 0; j < odims[1]; j++)
                for (dim_t i = 0; i < odims[0]; i++, out++)
                    line(i + j * st[1] + k * st[2] + l * st[3], st[dim], dims[dim], out);
}

// The convolution of a dense array of dims with taps along dimension d: the
// full one (expand) or the part centred on the input; dims[d] becomes the
// result's extent.
std::vector<float> convolveAlong(const std::vector<float> &in, std::vector<dim_t> &dims, int d,
                                 const std::vector<float> &taps, bool expand) {
    dims.resize(4, 1);
    const dim_t n = dims[size_t(d)], f = dim_t(taps.size());
    std::vector<dim_t> odims = dims;
    odims[size_t(d)] = expand ? n + f - 1 : n;
    const dim_t shift = expand ? 0 : f / 2;
    std::vector<float> out(size_t(count(odims)));
    forEachLine(odims, d, [&](dim_t first, dim_t stride, dim_t len, size_t o) {
        // The line's first element in the input: out counts lines in the
        // same order for both extents.
        dim_t rest = dim_t(o), ifirst = 0, istride = 1;
        for (int k = 0; k < 4; k++) {
            if (k == d) {
                istride *= dims[size_t(k)];
                continue;
            }
            ifirst += rest % dims[size_t(k)] * istride;
            rest /= dims[size_t(k)];
            istride *= dims[size_t(k)];
        }
        dim_t step = 1;
        for (int k = 0; k < d; k++) step *= dims[size_t(k)];
        for (dim_t p = 0; p < len; p++) {
            float sum = 0;
            for (dim_t t = 0; t < f; t++) {
                const dim_t at = p + shift - t;
                if (at >= 0 && at < n) sum += taps[size_t(t)] * in[size_t(ifirst + at * step)];
            }
            out[size_t(first + p * stride)] = sum;
        }
    });
    dims = odims;
    return out;
}

// Taps of small integers, some negative, so that every sum is exact.
std::vector<float> taps(dim_t n, unsigned seed) {
    std::vector<float> t(static_cast<size_t>(n));
    for (size_t i = 0; i < t.size(); i++) t[i] = float(int((i + seed) * 7 % 5) - 2);
    return t;
}

// The bilinear resize of a stack of images of dims (three extents) to twice
// their width and height: positions fall on pixels and halfway between
// them, weights of 1, 1/2 and 1/4 blended in the order of the per-pixel
// rule.
void expectBilinearTwice(const std::vector<float> &in, const std::vector<dim_t> &dims) {
    Handle a = hostArray(in, dims), twice;
    const dim_t tx = 2 * dims[0], ty = 2 * dims[1], plane = dims[0] * dims[1];
    ASSERT_EQ(QL_SUCCESS, ql_resize(twice.out(), a, tx, ty, QL_INTERP_BILINEAR)) << lastError();
    const std::vector<float> got = readBack<float>(twice);
    for (dim_t k = 0; k < dims[2]; k++)
        for (dim_t y = 0; y < ty; y++)
            for (dim_t x = 0; x < tx; x++) {
                const dim_t x0 = x / 2, y0 = y / 2, x1 = std::min(x0 + 1, dims[0] - 1),
                            y1 = std::min(y0 + 1, dims[1] - 1);
                const float fa = float(y % 2) * 0.5f, fb = float(x % 2) * 0.5f;
                const auto at = [&](dim_t px, dim_t py) {
                    return in[size_t(k * plane + py * dims[0] + px)];
                };
                const float want = (1.0f - fa) * (1.0f - fb) * at(x0, y0) +
                                   fa * (1.0f - fb) * at(x0, y1) + (1.0f - fa) * fb * at(x1, y0) +
                                   fa * fb * at(x1, y1);
                ASSERT_FLOAT_EQ(want, got[size_t((k * ty + y) * tx + x)])
                    << x << ", " << y << ", " << k;
            }
}

}  // namespace

TEST(RaceInputs, Reduce) {
    const racetest::LineGroups groups(4);
    for (const Shape &s : kShapes) {
        SCOPED_TRACE(text(s));
        const std::vector<float> in = values(count(s.dims));
        Handle a = hostArray(in, s.dims), sum, max;
        ASSERT_EQ(QL_SUCCESS, ql_sum(sum.out(), a, s.dim)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_max(max.out(), a, s.dim)) << lastError();
        const std::vector<float> gotSum = readBack<float>(sum), gotMax = readBack<float>(max);
        forEachLine(s.dims, s.dim, [&](dim_t first, dim_t stride, dim_t n, size_t o) {
            float want = 0, top = in[size_t(first)];
            for (dim_t p = 0; p < n; p++) {
                want += in[size_t(first + p * stride)];
                top = std::max(top, in[size_t(first + p * stride)]);
            }
            ASSERT_EQ(want, gotSum[o]) << "line " << o;
            ASSERT_EQ(top, gotMax[o]) << "line " << o;
        });
    }
    const std::vector<float> whole = values(5000);
    Handle a = hostArray(whole, {5000});
    double re = 0, im = 0;
    ASSERT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, a));
    EXPECT_EQ(std::accumulate(whole.begin(), whole.end(), 0.0), re);
}

TEST(RaceInputs, IndexReduce) {
    for (const Shape &s : kShapes) {
        SCOPED_TRACE(text(s));
        const std::vector<float> in = values(count(s.dims));
        Handle a = hostArray(in, s.dims), val, idx;
        ASSERT_EQ(QL_SUCCESS, ql_imin(val.out(), idx.out(), a, s.dim)) << lastError();
        const std::vector<float> gotVal = readBack<float>(val);
        const std::vector<unsigned> gotIdx = readBack<unsigned>(idx);
        forEachLine(s.dims, s.dim, [&](dim_t first, dim_t stride, dim_t n, size_t o) {
            // The minimum takes the last of equal values.
            dim_t best = 0;
            for (dim_t p = 1; p < n; p++)
                if (in[size_t(first + p * stride)] <= in[size_t(first + best * stride)]) best = p;
            ASSERT_EQ(unsigned(best), gotIdx[o]) << "line " << o;
            ASSERT_EQ(in[size_t(first + best * stride)], gotVal[o]) << "line " << o;
        });
    }
    const std::vector<float> whole = values(9000);
    Handle a = hostArray(whole, {9000});
    double re = 0, im = 0;
    unsigned at = 0;
    ASSERT_EQ(QL_SUCCESS, ql_imax_all(&re, &im, &at, a));
    EXPECT_EQ(size_t(at), size_t(std::max_element(whole.begin(), whole.end()) - whole.begin()));
}

TEST(RaceInputs, ScanAndWhere) {
    const racetest::LineGroups groups(4);
    for (const Shape &s : kShapes) {
        SCOPED_TRACE(text(s));
        const std::vector<float> in = values(count(s.dims));
        Handle a = hostArray(in, s.dims), out;
        ASSERT_EQ(QL_SUCCESS, ql_accum(out.out(), a, s.dim)) << lastError();
        const std::vector<float> got = readBack<float>(out);
        forEachLine(s.dims, s.dim, [&](dim_t first, dim_t stride, dim_t n, size_t) {
            float run = 0;
            for (dim_t p = 0; p < n; p++) {
                const size_t at = size_t(first + p * stride);
                run += in[at];
                ASSERT_EQ(run, got[at]) << "element " << at;
            }
        });
        Handle where;
        ASSERT_EQ(QL_SUCCESS, ql_where(where.out(), a)) << lastError();
        std::vector<unsigned> want;
        for (size_t i = 0; i < in.size(); i++)
            if (in[i] != 0) want.push_back(unsigned(i));
        EXPECT_EQ(want, readBack<unsigned>(where));
    }
}

TEST(RaceInputs, Sort) {
    const Shape shapes[] = {{{1000}, 0}, {{40, 6}, 0}, {{6, 40}, 1}};
    for (const Shape &s : shapes) {
        SCOPED_TRACE(text(s));
        const std::vector<float> in = values(count(s.dims));
        Handle a = hostArray(in, s.dims), sorted, keys, perm;
        ASSERT_EQ(QL_SUCCESS, ql_sort(sorted.out(), a, unsigned(s.dim), true)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_sort_index(keys.out(), perm.out(), a, unsigned(s.dim), false))
            << lastError();
        const std::vector<float> up = readBack<float>(sorted), down = readBack<float>(keys);
        const std::vector<unsigned> from = readBack<unsigned>(perm);
        forEachLine(s.dims, s.dim, [&](dim_t first, dim_t stride, dim_t n, size_t) {
            std::vector<float> line;
            for (dim_t p = 0; p < n; p++) line.push_back(in[size_t(first + p * stride)]);
            std::vector<float> want = line;
            std::stable_sort(want.begin(), want.end());
            for (dim_t p = 0; p < n; p++) {
                const size_t at = size_t(first + p * stride);
                ASSERT_EQ(want[size_t(p)], up[at]) << "element " << at;
                ASSERT_EQ(want[size_t(n - 1 - p)], down[at]) << "element " << at;
                ASSERT_EQ(line[from[at]], down[at]) << "position of element " << at;
            }
        });
    }
    // Integer keys take the device library's radix sort where floating ones
    // take its merge sort with the library's own order.
    std::vector<int> keys(700);
    for (size_t i = 0; i < keys.size(); i++) keys[i] = int((i * 2654435761u >> 9) % 1000) - 500;
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up ? "s32 ascending" : "s32 descending");
        Handle a = hostArray(keys, {700}), sorted, idx;
        ASSERT_EQ(QL_SUCCESS, ql_sort_index(sorted.out(), idx.out(), a, 0, up)) << lastError();
        std::vector<int> want = keys;
        std::stable_sort(want.begin(), want.end(),
                         [&](int x, int y) { return up ? x < y : x > y; });
        const std::vector<int> got = readBack<int>(sorted);
        const std::vector<unsigned> from = readBack<unsigned>(idx);
        EXPECT_EQ(want, got);
        for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(keys[from[i]], got[i]) << i;
    }
}

// The spatial convolution in one to three dimensions with a filter that is
// the outer product of per-dimension taps (so that the reference convolves
// along each dimension in turn), and the separable one, in both output
// modes; a batch along the dimension after the convolved ones.
TEST(RaceInputs, Convolve) {
    using Entry =
        ql_err (*)(ql_array *, const ql_array, const ql_array, const ql_conv_mode, ql_conv_domain);
    struct Case {
        std::vector<dim_t> signal;
        std::vector<dim_t> filter;
    };
    const Case cases[] = {
        {{300, 2}, {5}}, {{40, 30}, {3, 3}}, {{33, 20, 2}, {5, 4}}, {{12, 10, 8}, {3, 3, 2}}};
    const Entry entries[] = {ql_convolve1, ql_convolve2, ql_convolve3};
    for (const Case &c : cases) {
        const int base = int(c.filter.size());
        const std::vector<float> in = values(count(c.signal));
        std::vector<std::vector<float>> perDim;
        std::vector<float> filter{1};
        for (int d = 0; d < base; d++) {
            perDim.push_back(taps(c.filter[size_t(d)], unsigned(d)));
            std::vector<float> outer;
            for (float t : perDim.back())
                for (float v : filter) outer.push_back(t * v);
            filter = outer;
        }
        for (bool expand : {false, true}) {
            SCOPED_TRACE(text({c.signal, base}) + (expand ? ", expanded" : ""));
            std::vector<dim_t> dims = c.signal;
            std::vector<float> want = in;
            for (int d = 0; d < base; d++)
                want = convolveAlong(want, dims, d, perDim[size_t(d)], expand);
            Handle a = hostArray(in, c.signal), f = hostArray(filter, c.filter), out;
            ASSERT_EQ(QL_SUCCESS,
                      entries[base - 1](out.out(), a, f, expand ? QL_CONV_EXPAND : QL_CONV_DEFAULT,
                                        QL_CONV_SPATIAL))
                << lastError();
            EXPECT_EQ(want, readBack<float>(out));
        }
    }
    {
        // A filter that is no outer product takes the 2-D kernels (a CPU
        // device's a work-item a row) rather than the separable ones.
        SCOPED_TRACE("2-D filter of rank 2");
        const dim_t n0 = 20, n1 = 12;
        const std::vector<float> in = values(n0 * n1), f = {1, 2, 0, -1, 1, 1, 0, 2, -2};
        std::vector<float> want(in.size(), 0.0f);
        for (dim_t y = 0; y < n1; y++)
            for (dim_t x = 0; x < n0; x++)
                for (dim_t j = 0; j < 3; j++)
                    for (dim_t i = 0; i < 3; i++) {
                        const dim_t sx = x + 1 - i, sy = y + 1 - j;
                        if (sx >= 0 && sx < n0 && sy >= 0 && sy < n1)
                            want[size_t(y * n0 + x)] +=
                                f[size_t(j * 3 + i)] * in[size_t(sy * n0 + sx)];
                    }
        Handle a = hostArray(in, {n0, n1}), taps2 = hostArray(f, {3, 3}), out;
        ASSERT_EQ(QL_SUCCESS, ql_convolve2(out.out(), a, taps2, QL_CONV_DEFAULT, QL_CONV_SPATIAL))
            << lastError();
        EXPECT_EQ(want, readBack<float>(out));
    }
    const std::vector<dim_t> sdims = {40, 30};
    const std::vector<float> in = values(count(sdims)), col = taps(5, 1), row = taps(3, 2);
    for (bool expand : {false, true}) {
        SCOPED_TRACE(expand ? "separable, expanded" : "separable");
        std::vector<dim_t> dims = sdims;
        std::vector<float> want = convolveAlong(in, dims, 0, col, expand);
        want = convolveAlong(want, dims, 1, row, expand);
        Handle a = hostArray(in, sdims), c = hostArray(col, {5}), r = hostArray(row, {3}), out;
        ASSERT_EQ(QL_SUCCESS,
                  ql_convolve2_sep(out.out(), c, r, a, expand ? QL_CONV_EXPAND : QL_CONV_DEFAULT))
            << lastError();
        EXPECT_EQ(want, readBack<float>(out));
    }
}

// The image kernels on small images: the histogram's bins in local memory
// over slices of two work-groups and a stack of two, the colour
// conversions, the geometric transforms, whose work-items write one
// output pixel each, the dilation by a full mask and the small medians.
TEST(RaceInputs, Image) {
    const std::vector<dim_t> dims = {64, 70, 2};
    const dim_t plane = dims[0] * dims[1];
    const std::vector<float> in = values(count(dims));
    Handle a = hostArray(in, dims);
    {
        SCOPED_TRACE("histogram");
        Handle hist;
        ASSERT_EQ(QL_SUCCESS, ql_histogram(hist.out(), a, 13, 0.0, 13.0)) << lastError();
        std::vector<unsigned> want(26, 0);
        for (size_t i = 0; i < in.size(); i++) ++want[i / size_t(plane) * 13 + size_t(in[i])];
        EXPECT_EQ(want, readBack<unsigned>(hist));
        // A slice of 257 x 256 takes several work-groups of a CPU device's
        // chunks, which add their counts into one column; as bytes, the
        // chunks read it 16 at a time up to their ends.
        const std::vector<float> wide = values(257 * 256);
        Handle w = hostArray(wide, {257, 256}), counts, bytes, byteCounts;
        ASSERT_EQ(QL_SUCCESS, ql_histogram(counts.out(), w, 13, 0.0, 13.0)) << lastError();
        std::vector<unsigned> wantWide(13, 0);
        for (float v : wide) ++wantWide[size_t(v)];
        EXPECT_EQ(wantWide, readBack<unsigned>(counts));
        ASSERT_EQ(QL_SUCCESS, ql_cast(bytes.out(), w, u8)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_histogram(byteCounts.out(), bytes, 13, 0.0, 13.0)) << lastError();
        EXPECT_EQ(wantWide, readBack<unsigned>(byteCounts));
        // The bytes equalised by their own counts: the gather of bytes
        // through a table of every byte value, in runs of a CPU device's
        // work-items.
        Handle equalised;
        ASSERT_EQ(QL_SUCCESS, ql_hist_equal(equalised.out(), bytes, byteCounts)) << lastError();
        std::vector<float> wideCdf(13);
        for (size_t b = 0; b < 13; b++)
            wideCdf[b] = float(wantWide[b]) + (b > 0 ? wideCdf[b - 1] : 0.0f);
        const float wideFactor = 12.0f / (wideCdf[12] - wideCdf[0]);
        const std::vector<unsigned char> gotBytes = readBack<unsigned char>(equalised);
        for (size_t i = 0; i < wide.size(); i++)
            ASSERT_EQ((unsigned char)((wideCdf[size_t(wide[i])] - wideCdf[0]) * wideFactor),
                      gotBytes[i])
                << i;
        // Equalisation by the first image's counts: a gather of the whole
        // stack as one column through the normalised cumulative counts.
        Handle first, flat;
        const ql_seq bins{0, 12, 1};
        ASSERT_EQ(QL_SUCCESS, ql_index(first.out(), hist, 1, &bins)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_hist_equal(flat.out(), a, first)) << lastError();
        std::vector<float> cdf(13);
        for (size_t b = 0; b < 13; b++) cdf[b] = float(want[b]) + (b > 0 ? cdf[b - 1] : 0.0f);
        const float factor = 12.0f / (cdf[12] - cdf[0]);
        const std::vector<float> got = readBack<float>(flat);
        for (size_t i = 0; i < in.size(); i++)
            ASSERT_NEAR((cdf[size_t(in[i])] - cdf[0]) * factor, got[i], 1e-5f) << i;
    }
    {
        SCOPED_TRACE("colour");
        std::vector<float> rgb = values(plane * 3);
        for (float &v : rgb) v /= 12.0f;
        Handle c = hostArray(rgb, {dims[0], dims[1], 3}), hsv, back, grey;
        ASSERT_EQ(QL_SUCCESS, ql_rgb2hsv(hsv.out(), c)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_hsv2rgb(back.out(), hsv)) << lastError();
        const std::vector<float> got = readBack<float>(back);
        for (size_t i = 0; i < rgb.size(); i++) ASSERT_NEAR(rgb[i], got[i], 1e-5f) << i;
        ASSERT_EQ(QL_SUCCESS, ql_rgb2gray(grey.out(), c, 0.25f, 0.5f, 0.25f)) << lastError();
        const std::vector<float> g = readBack<float>(grey);
        for (dim_t i = 0; i < plane; i++)
            ASSERT_NEAR(0.25f * rgb[size_t(i)] + 0.5f * rgb[size_t(i + plane)] +
                            0.25f * rgb[size_t(i + 2 * plane)],
                        g[size_t(i)], 1e-6f)
                << i;
    }
    {
        SCOPED_TRACE("resize");
        Handle big;
        ASSERT_EQ(QL_SUCCESS, ql_resize(big.out(), a, 2 * dims[0], 2 * dims[1], QL_INTERP_LOWER))
            << lastError();
        const std::vector<float> got = readBack<float>(big);
        for (dim_t k = 0; k < dims[2]; k++)
            for (dim_t y = 0; y < 2 * dims[1]; y++)
                for (dim_t x = 0; x < 2 * dims[0]; x++)
                    ASSERT_EQ(in[size_t(k * plane + y / 2 * dims[0] + x / 2)],
                              got[size_t((k * 2 * dims[1] + y) * 2 * dims[0] + x)])
                        << x << ", " << y << ", " << k;
    }
    {
        SCOPED_TRACE("bilinear resize to half");
        // Every output pixel lies on an input pixel: weight one on it.
        Handle half;
        ASSERT_EQ(QL_SUCCESS,
                  ql_resize(half.out(), a, dims[0] / 2, dims[1] / 2, QL_INTERP_BILINEAR))
            << lastError();
        const std::vector<float> got = readBack<float>(half);
        const dim_t hx = dims[0] / 2, hy = dims[1] / 2;
        for (dim_t k = 0; k < dims[2]; k++)
            for (dim_t y = 0; y < hy; y++)
                for (dim_t x = 0; x < hx; x++)
                    ASSERT_EQ(in[size_t(k * plane + 2 * y * dims[0] + 2 * x)],
                              got[size_t((k * hy + y) * hx + x)])
                        << x << ", " << y << ", " << k;
    }
    {
        SCOPED_TRACE("bilinear resize to twice the size");
        expectBilinearTwice(in, dims);
        // Output rows of 2200 pixels: a CPU device's row form cuts each
        // into two pieces of work-items side by side.
        SCOPED_TRACE("rows of two pieces");
        expectBilinearTwice(values(1100 * 2), {1100, 2, 1});
    }
    {
        SCOPED_TRACE("gather of a column of two runs");
        // A CPU device gathers a dense column in runs of 1024 elements, a
        // work-item each.
        const std::vector<float> table = values(300);
        std::vector<unsigned> at(1500);
        for (size_t i = 0; i < at.size(); i++) at[i] = unsigned(i * 7 % table.size());
        Handle t = hostArray(table, {300}), idx = hostArray(at, {1500}), got;
        ASSERT_EQ(QL_SUCCESS, ql_lookup(got.out(), t, idx, 0)) << lastError();
        std::vector<float> want;
        for (unsigned i : at) want.push_back(table[i]);
        EXPECT_EQ(want, readBack<float>(got));
    }
    {
        SCOPED_TRACE("translate and rotate");
        Handle moved, turned;
        ASSERT_EQ(QL_SUCCESS,
                  ql_translate(moved.out(), a, 3.0f, 2.0f, dims[0], dims[1], QL_INTERP_NEAREST))
            << lastError();
        const std::vector<float> got = readBack<float>(moved);
        for (dim_t k = 0; k < dims[2]; k++)
            for (dim_t y = 0; y < dims[1]; y++)
                for (dim_t x = 0; x < dims[0]; x++) {
                    const dim_t sx = x + 3, sy = y + 2;
                    const float want = sx < dims[0] && sy < dims[1]
                                           ? in[size_t(k * plane + sy * dims[0] + sx)]
                                           : 0.0f;
                    ASSERT_EQ(want, got[size_t(k * plane + y * dims[0] + x)])
                        << x << ", " << y << ", " << k;
                }
        // Unturned, both rules read each pixel alone (a blend of weight one
        // whose neighbours past the last row and column are left out).
        for (ql_interp_type method : {QL_INTERP_NEAREST, QL_INTERP_BILINEAR}) {
            ASSERT_EQ(QL_SUCCESS, ql_rotate(turned.out(), a, 0.0f, true, method)) << lastError();
            EXPECT_EQ(in, readBack<float>(turned)) << method;
        }
    }
    {
        SCOPED_TRACE("unwrap and wrap");
        // Windows that tile the plane: wrapping them back sums one window
        // element onto each pixel.
        Handle cols, back;
        ASSERT_EQ(QL_SUCCESS, ql_unwrap(cols.out(), a, 8, 7, 8, 7, 0, 0, true)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_wrap(back.out(), cols, dims[0], dims[1], 8, 7, 8, 7, 0, 0, true))
            << lastError();
        EXPECT_EQ(in, readBack<float>(back));
    }
    {
        SCOPED_TRACE("dilation by a full mask and small medians");
        // The window of (x, y) at offset (i, j): edge pixels for the
        // dilation, zeros for the median.
        auto window = [&](dim_t k, dim_t x, dim_t y, int w, bool clampEdge) {
            std::vector<float> v;
            for (int j = -w / 2; j <= w / 2; j++)
                for (int i = -w / 2; i <= w / 2; i++) {
                    dim_t sx = x + i, sy = y + j;
                    const bool out = sx < 0 || sy < 0 || sx >= dims[0] || sy >= dims[1];
                    if (out && !clampEdge) {
                        v.push_back(0.0f);
                        continue;
                    }
                    sx = std::min(std::max(sx, dim_t(0)), dims[0] - 1);
                    sy = std::min(std::max(sy, dim_t(0)), dims[1] - 1);
                    v.push_back(in[size_t(k * plane + sy * dims[0] + sx)]);
                }
            return v;
        };
        for (const int w : {3, 5}) {
            Handle ones = hostArray(std::vector<float>(size_t(w * w), 1.0f), {w, w}), grown, mid;
            ASSERT_EQ(QL_SUCCESS, ql_dilate(grown.out(), a, ones)) << lastError();
            ASSERT_EQ(QL_SUCCESS, ql_medfilt(mid.out(), a, w, w, QL_PAD_ZERO)) << lastError();
            const std::vector<float> g = readBack<float>(grown), m = readBack<float>(mid);
            for (dim_t k = 0; k < dims[2]; k++)
                for (dim_t y = 0; y < dims[1]; y++)
                    for (dim_t x = 0; x < dims[0]; x++) {
                        const size_t at = size_t(k * plane + y * dims[0] + x);
                        const std::vector<float> e = window(k, x, y, w, true);
                        ASSERT_EQ(*std::max_element(e.begin(), e.end()), g[at]) << x << ", " << y;
                        std::vector<float> z = window(k, x, y, w, false);
                        std::nth_element(z.begin(), z.begin() + w * w / 2, z.end());
                        ASSERT_EQ(z[size_t(w * w / 2)], m[at]) << x << ", " << y;
                    }
        }
    }
}

// The matcher on more training vectors than one staged tile holds (a CPU
// device reads them in place; other devices stage them behind barriers).
TEST(RaceInputs, Vision) {
    const dim_t len = 8, nq = 40, nt = 700;
    std::vector<unsigned> q(size_t(len * nq)), t(size_t(len * nt));
    for (size_t i = 0; i < q.size(); i++) q[i] = unsigned(i * 2654435761u);
    for (size_t i = 0; i < t.size(); i++) t[i] = unsigned(i * 40503u + 17u) * 2246822519u;
    Handle query = hostArray(q, {len, nq}), train = hostArray(t, {len, nt}), idx, dist;
    ASSERT_EQ(QL_SUCCESS, ql_hamming_matcher(idx.out(), dist.out(), query, train, 0, 1))
        << lastError();
    const std::vector<unsigned> gotIdx = readBack<unsigned>(idx),
                                gotDist = readBack<unsigned>(dist);
    for (dim_t a = 0; a < nq; a++) {
        unsigned best = ~0u, at = 0;
        for (dim_t b = 0; b < nt; b++) {
            unsigned d = 0;
            for (dim_t k = 0; k < len; k++)
                d += unsigned(__builtin_popcount(q[size_t(a * len + k)] ^ t[size_t(b * len + k)]));
            if (d < best) best = d, at = unsigned(b);
        }
        ASSERT_EQ(at, gotIdx[size_t(a)]) << a;
        ASSERT_EQ(best, gotDist[size_t(a)]) << a;
    }
}

// The labelling's passes over a stack of two noise slices whose rows fill
// three work-groups and whose seams are joined over eight levels (the GPU
// form), or which the simulator's one compute unit cuts into eight bands of
// rows whose seams one work-item joins (the CPU form), with both
// connectivities;
// labels of 32 bits are numbered in their own place, those of 16 bits from
// a buffer of their own.
TEST(RaceInputs, Regions) {
    const dim_t d0 = 37, d1 = 150, slices = 2;
    regionstest::Image img(size_t(d0 * d1 * slices));
    std::mt19937 gen(11);
    for (auto &v : img) v = gen() % 2;
    Handle in = regionstest::b8Array(img, {d0, d1, slices});
    for (bool eight : {false, true}) {
        SCOPED_TRACE(eight ? "8-connected" : "4-connected");
        const ql_connectivity conn = eight ? QL_CONNECTIVITY_8 : QL_CONNECTIVITY_4;
        const std::vector<int> want = regionstest::hostRegions(img, d0, d1, eight);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_regions(out.out(), in, conn, s32)) << lastError();
        EXPECT_EQ(want, readBack<int>(out));
        Handle narrow;
        ASSERT_EQ(QL_SUCCESS, ql_regions(narrow.out(), in, conn, u16)) << lastError();
        const std::vector<unsigned short> got = readBack<unsigned short>(narrow);
        EXPECT_EQ(want, std::vector<int>(got.begin(), got.end()));
    }
}

// Fused element-wise kernels in each of their shapes: whole arrays (linear),
// a row broadcast down a matrix (one work-item per element), regions with
// lines of 40 elements (one work-item per line on a CPU device), and such an
// expression written straight into a region of a parent that nothing else
// holds, whose other elements stay.
TEST(RaceInputs, FusedElementwise) {
    const dim_t d0 = 42, d1 = 30;
    const std::vector<float> a = values(d0 * d1);
    std::vector<float> b(a.size());
    for (size_t i = 0; i < b.size(); i++) b[i] = float(int(i * 7 % 5) - 2);
    Handle A = hostArray(a, {d0, d1}), B = hostArray(b, {d0, d1});
    auto at = [&](dim_t i, dim_t j) { return size_t(i + j * d0); };

    Handle whole;
    ASSERT_EQ(QL_SUCCESS, ql_add(whole.out(), A, B, false));
    std::vector<float> want(a.size());
    for (size_t i = 0; i < a.size(); i++) want[i] = a[i] + b[i];
    EXPECT_EQ(want, readBack<float>(whole));

    const std::vector<float> row = values(d1);
    Handle R = hostArray(row, {1, d1}), broadcast;
    ASSERT_EQ(QL_SUCCESS, ql_mul(broadcast.out(), A, R, true));
    for (dim_t j = 0; j < d1; j++)
        for (dim_t i = 0; i < d0; i++) want[at(i, j)] = a[at(i, j)] * row[size_t(j)];
    EXPECT_EQ(want, readBack<float>(broadcast));

    // Rows 1 .. 40 and columns 0 .. 27 of A plus rows 0 .. 39 and columns
    // 2 .. 29 of B, written into rows 2 .. 41 and columns 1 .. 28 of a copy
    // of B, then evaluated alone.
    const ql_seq aRegion[] = {{1, 40, 1}, {0, 27, 1}}, bRegion[] = {{0, 39, 1}, {2, 29, 1}};
    const ql_seq written[] = {{2, 41, 1}, {1, 28, 1}};
    Handle av, bv, sum;
    ASSERT_EQ(QL_SUCCESS, ql_index(av.out(), A, 2, aRegion));
    ASSERT_EQ(QL_SUCCESS, ql_index(bv.out(), B, 2, bRegion));
    ASSERT_EQ(QL_SUCCESS, ql_add(sum.out(), av, bv, false));
    std::vector<float> region;
    for (dim_t j = 0; j < 28; j++)
        for (dim_t i = 0; i < 40; i++) region.push_back(a[at(i + 1, j)] + b[at(i, j + 2)]);
    Handle parent = hostArray(b, {d0, d1});
    ql_array out = parent.get();
    ASSERT_EQ(QL_SUCCESS, ql_assign_seq(&out, parent, 2, written, sum)) << lastError();
    std::vector<float> parentWant = b;
    for (dim_t j = 0; j < 28; j++)
        for (dim_t i = 0; i < 40; i++) parentWant[at(i + 2, j + 1)] = region[size_t(i + j * 40)];
    EXPECT_EQ(parentWant, readBack<float>(parent));
    EXPECT_EQ(region, readBack<float>(sum));
}
