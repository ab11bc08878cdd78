// The per-feature steps of the oriented binary feature detector in both
// libraries against host references at chosen positions: the corner
// response, the orientation by the intensity centroid, the descriptor bits
// and the mapping of positions and sizes to the input image, and the angle
// conventions on ramps.
#include "../api_test_util.hpp"
#include "orb_util.hpp"

#include <vision/corner_rank.hpp>
#include <vision/orb.hpp>
#include <vision/orb_pattern.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace apitest;
using orbtest::px;
using orbtest::texture;

namespace {

// The corners of one ranking: response, column and row of each, on a level
// of d0 rows; n of them are kept. The inputs and outputs are views that
// start pad elements into their buffers.
struct RankCase {
    std::string name;
    std::vector<float> response, x, y;
    unsigned d0, n, pad;
};

// The rule on the host: NaN first, then falling responses (-0 equal to 0),
// equal ones by position, smaller column first, then smaller row.
std::vector<size_t> hostRanks(const RankCase &c) {
    std::vector<size_t> order(c.response.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto position = [&](size_t i) {
        return std::uint64_t(c.x[i]) * c.d0 + std::uint64_t(c.y[i]);
    };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const float ra = c.response[a], rb = c.response[b];
        if (std::isnan(ra) != std::isnan(rb)) return std::isnan(ra);
        if (!std::isnan(ra) && ra != rb) return ra > rb;
        return position(a) < position(b);
    });
    order.resize(c.n);
    return order;
}

// The bits of each value: NaN compares as itself.
std::vector<std::uint32_t> bitsOf(const std::vector<float> &v) {
    std::vector<std::uint32_t> out(v.size());
    if (!v.empty()) std::memcpy(out.data(), v.data(), v.size() * sizeof(float));
    return out;
}

// The kept corners of one ranking: score, column and row of ranks 0 to n-1,
// as bits; the pad elements in front of each output stay as they were.
struct Ranked {
    std::vector<std::uint32_t> score, x, y;
};

constexpr float kUntouched = -12345.0f;

// The ranking of c by rank(score, x, y, response, xIn, yIn), each argument a
// view pad elements into a buffer of its own.
template <typename Rank>
Ranked ranking(const RankCase &c, Rank &&rank) {
    const dim_t found = dim_t(c.response.size()), n = dim_t(c.n), pad = dim_t(c.pad);
    std::vector<Handle> buffers;
    const auto view = [&](std::vector<float> values, dim_t count) {
        values.insert(values.begin(), size_t(pad), kUntouched);
        buffers.push_back(hostArray(values, {dim_t(values.size())}));
        return detail::Array<float>(asArray<float>(buffers.back().get()), ql::dim4(count, 1, 1, 1),
                                    pad, ql::dim4(1, count, count, count));
    };
    detail::Array<float> response = view(c.response, found), xIn = view(c.x, found),
                         yIn = view(c.y, found);
    const std::vector<float> blank(size_t(n), kUntouched);
    detail::Array<float> score = view(blank, n), xOut = view(blank, n), yOut = view(blank, n);
    rank(score, xOut, yOut, response, xIn, yIn);
    Ranked out;
    std::vector<std::uint32_t> *lists[3] = {&out.score, &out.x, &out.y};
    for (int k = 0; k < 3; ++k) {
        const std::vector<float> all = readBack<float>(buffers[size_t(3 + k)].get());
        for (dim_t i = 0; i < pad; ++i) EXPECT_EQ(kUntouched, all[size_t(i)]) << "pad " << i;
        *lists[k] = bitsOf(std::vector<float>(all.begin() + pad, all.end()));
    }
    return out;
}

// "" when got is the host's ranking of c bit for bit; else the first rank
// that differs.
std::string sameRanking(const RankCase &c, const Ranked &got) {
    const std::vector<size_t> order = hostRanks(c);
    const std::vector<std::uint32_t> r = bitsOf(c.response), x = bitsOf(c.x), y = bitsOf(c.y);
    if (got.score.size() != order.size()) return "a ranking of another length";
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        if (got.score[k] != r[i] || got.x[k] != x[i] || got.y[k] != y[i])
            return "rank " + std::to_string(k) + " holds another corner than corner " +
                   std::to_string(i);
    }
    return "";
}

// found corners at distinct positions of a level of d0 rows, columns below
// columns and rows below d0, responses drawn from values.
RankCase spread(std::string name, unsigned found, unsigned d0, unsigned columns,
                const std::vector<float> &values, unsigned n, unsigned pad, unsigned seed) {
    RankCase c{std::move(name), {}, {}, {}, d0, n, pad};
    std::mt19937 gen(seed);
    std::set<std::uint64_t> taken;
    while (c.response.size() < found) {
        const std::uint32_t col = gen() % columns, row = gen() % d0;
        if (!taken.insert(std::uint64_t(col) * d0 + row).second) continue;
        c.x.push_back(float(col));
        c.y.push_back(float(row));
        c.response.push_back(values[gen() % values.size()]);
    }
    return c;
}

}  // namespace

// The ranking of a level's corners in one launch (a radix sort in one
// work-item, the form of a CPU device) keeps the same corners in the same
// order as the counting of orbRank in the same run, and both follow the rule
// on the host, for: one corner; NaN, both zeros, infinities and subnormal
// responses with runs of equal ones cut by the budget; equal responses whose
// positions differ in every byte (the response's passes have nothing to
// move); positions that share their high bytes; more corners than the
// counting serves in the detectors; and views that start inside their
// buffers. rankInto, whichever way the device ranks, follows the rule too.
TEST(OrbSteps, OneLaunchRankingMatchesTheCountingAndTheRule) {
    const float nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    const std::vector<float> specials = {nan,  0.0f,  -0.0f, inf,    -inf, 1e-45f, -1e-45f,
                                         1.0f, -2.0f, 3e38f, -3e38f, 0.5f, 1.0f};
    std::vector<float> fifty;
    for (int k = 0; k < 50; ++k) fifty.push_back(float(k % 7) * 0.25f - float(k) * 1e-3f);
    std::vector<float> wide = fifty;
    wide.push_back(nan);
    wide.push_back(-0.0f);
    std::vector<RankCase> cases = {
        RankCase{"one corner", {0.5f}, {3.0f}, {4.0f}, 10, 1, 0},
        spread("special responses, all kept", 300, 100, 100, specials, 300, 5, 1),
        spread("special responses, cut", 300, 100, 100, specials, 97, 0, 2),
        spread("equal responses over every byte of the position", 3000, 65536, 65536, {0.25f}, 1000,
               3, 3),
        spread("positions sharing their high bytes", 200, 60, 4, fifty, 200, 0, 4),
        spread("more corners than the counting serves", 6000, 1024, 1024, wide, 500, 2, 5),
        spread("every corner of many kept", 40000, 2048, 2048, wide, 40000, 0, 6)};
    for (const RankCase &c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned found = unsigned(c.response.size());
        const Ranked whole =
            ranking(c, [&](auto &s, auto &xo, auto &yo, auto &r, auto &x, auto &y) {
                detail::corners::rankInto(s, xo, yo, r, x, y, found, c.n, c.d0);
            });
        EXPECT_EQ("", sameRanking(c, whole));
        bool oneLaunch = false;
        const Ranked sorted =
            ranking(c, [&](auto &s, auto &xo, auto &yo, auto &r, auto &x, auto &y) {
                oneLaunch = detail::kernel::orbRankSorted(s, xo, yo, r, x, y, found, c.n, c.d0);
            });
        if (!oneLaunch) continue;
        EXPECT_EQ("", sameRanking(c, sorted));
        // The counting's work grows with the square of the corners.
        if (found > 8192) continue;
        const Ranked counted =
            ranking(c, [&](auto &s, auto &xo, auto &yo, auto &r, auto &x, auto &y) {
                detail::Array<detail::uintl> keys =
                    detail::emptyArray<detail::uintl>(ql::dim4(found, 1, 1, 1));
                detail::kernel::orbKeys(keys, r, x, y, found, c.d0);
                detail::kernel::orbRank(s, xo, yo, r, keys, x, y, found, c.n);
            });
        EXPECT_EQ(counted.score, sorted.score);
        EXPECT_EQ(counted.x, sorted.x);
        EXPECT_EQ(counted.y, sorted.y);
    }
}

TEST(OrbSteps, ResponseOrientationAndDescriptorMatchHostReferences) {
    const dim_t d0 = 90, d1 = 100;
    const std::vector<float> img = texture(d0, d1, 3);
    Handle image = hostArray(img, {d0, d1});
    // Positions at and around the borders of each step: 21 and 78 fail the
    // response's border of 22 (for 100 columns), 22 and 77 pass.
    const std::vector<float> xs = {22, 40, 77, 50, 21, 78, 30.4f, 60.5f};
    const std::vector<float> ys = {30, 45, 60, 22, 40, 40, 67, 33};
    const unsigned n = unsigned(xs.size());
    Handle hx = hostArray(xs, {dim_t(n)}), hy = hostArray(ys, {dim_t(n)});
    const ql::dim4 one(n, 1, 1, 1);
    using detail::Array;
    const Array<float> &in = asArray<float>(image);
    Array<float> score = detail::emptyArray<float>(one), angle = detail::emptyArray<float>(one);
    detail::kernel::orbHarris<float>(score, asArray<float>(hx), asArray<float>(hy), n, in, 7, 0.04f,
                                     31);
    detail::kernel::orbAngle<float>(angle, asArray<float>(hx), asArray<float>(hy), n, in, 31);
    const std::vector<float> scores = readBack<float>(Handle(makeHandle<float>(score)));
    const std::vector<float> angles = readBack<float>(Handle(makeHandle<float>(angle)));
    for (unsigned f = 0; f < n; ++f) {
        SCOPED_TRACE(f);
        const long x = std::lround(xs[f]), y = std::lround(ys[f]);
        double sxx = 0, syy = 0, sxy = 0, m01 = 0, m10 = 0;
        const bool scored = x >= 22 && y >= 22 && x < d1 - 22 && y < d0 - 22;
        for (int a = -3; a <= 3 && scored; ++a)
            for (int b = -3; b <= 3; ++b) {
                const double ix = px(img, d0, x + a + 1, y + b) - px(img, d0, x + a - 1, y + b);
                const double iy = px(img, d0, x + a, y + b + 1) - px(img, d0, x + a, y + b - 1);
                sxx += ix * ix, syy += iy * iy, sxy += ix * iy;
            }
        const double resp = (sxx * syy - sxy * sxy - 0.04 * (sxx + syy) * (sxx + syy)) * 1e-12;
        // Single-precision sums: the tolerance follows the size of the terms.
        const double terms = (sxx * syy + sxy * sxy + 0.04 * (sxx + syy) * (sxx + syy)) * 1e-12;
        EXPECT_NEAR(resp, scores[f], 1e-5 * terms + 1e-30);
        for (int a = -15; a <= 15; ++a)
            for (int b = -15; b <= 15; ++b) {
                m01 += b * px(img, d0, x + a, y + b);
                m10 += a * px(img, d0, x + a, y + b);
            }
        EXPECT_NEAR(std::atan2(m01, m10), angles[f], 1e-4);
    }

    // The descriptor at two chosen angles, where the turned offsets are
    // exact: 0 samples the pattern's offsets, pi / 2 turns (dx, dy) to
    // (-dy, dx).
    const int pattern[QL_ORB_PATTERN_LENGTH] = {QL_ORB_PATTERN_VALUES};
    for (const float theta : {0.0f, float(M_PI / 2)}) {
        SCOPED_TRACE(theta);
        Handle hx2 = hostArray(xs, {dim_t(n)}), hy2 = hostArray(ys, {dim_t(n)});
        Handle ori = hostArray(std::vector<float>(n, theta), {dim_t(n)});
        Array<unsigned> desc = detail::emptyArray<unsigned>(ql::dim4(8, n, 1, 1));
        Array<float> size = detail::emptyArray<float>(one);
        // Copies share the buffers: the step rewrites the positions in place.
        Array<float> bx = asArray<float>(hx2), by = asArray<float>(hy2);
        detail::kernel::orbDescribe<float>(desc, bx, by, asArray<float>(ori), size, n, in, 1.5f,
                                           31);
        const std::vector<unsigned> words = readBack<unsigned>(Handle(makeHandle<unsigned>(desc)));
        const std::vector<float> sizes = readBack<float>(Handle(makeHandle<float>(size)));
        const std::vector<float> nx = readBack<float>(hx2), ny = readBack<float>(hy2);
        for (unsigned f = 0; f < n; ++f) {
            SCOPED_TRACE(f);
            const long x = std::lround(xs[f]), y = std::lround(ys[f]);
            const bool inside = x >= 22 && y >= 22 && x < d1 - 22 && y < d0 - 22;
            for (int k = 0; k < QL_ORB_PAIRS; ++k) {
                const int *p = pattern + 4 * k;
                const bool quarter = theta != 0.0f;
                const long x1 = x + (quarter ? -p[1] : p[0]), y1 = y + (quarter ? p[0] : p[1]);
                const long x2 = x + (quarter ? -p[3] : p[2]), y2 = y + (quarter ? p[2] : p[3]);
                const bool bit = inside && px(img, d0, x1, y1) < px(img, d0, x2, y2);
                ASSERT_EQ(bit, bool(words[8 * f + k / 32] >> (k % 32) & 1u)) << "pair " << k;
            }
            // Positions and sizes on the input image, whole numbers.
            EXPECT_EQ(std::round(float(x) * 1.5f), nx[f]);
            EXPECT_EQ(std::round(float(y) * 1.5f), ny[f]);
            EXPECT_FLOAT_EQ(31.0f * 1.5f, sizes[f]);
        }
    }
}

TEST(OrbSteps, AngleConventionsAndFlatPatches) {
    // Intensity rising with the column gives 0, with the row pi / 2, falling
    // with the column pi; a flat patch scores 0 and describes to zero words.
    const dim_t d = 64;
    struct Case {
        float dc, dr, angle;
    };
    for (const Case c : {Case{1, 0, 0.0f}, Case{0, 1, float(M_PI / 2)}, Case{-1, 0, float(M_PI)},
                         Case{0, 0, 0.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.dc << "," << c.dr);
        std::vector<float> img(size_t(d * d));
        for (dim_t col = 0; col < d; ++col)
            for (dim_t row = 0; row < d; ++row)
                img[size_t(col * d + row)] = 100 + c.dc * col + c.dr * row;
        Handle image = hostArray(img, {d, d});
        Handle hx = hostArray(std::vector<float>{32}, {1}),
               hy = hostArray(std::vector<float>{32}, {1});
        auto angle = detail::emptyArray<float>(ql::dim4(1, 1, 1, 1));
        auto score = detail::emptyArray<float>(ql::dim4(1, 1, 1, 1));
        detail::kernel::orbAngle<float>(angle, asArray<float>(hx), asArray<float>(hy), 1,
                                        asArray<float>(image), 31);
        detail::kernel::orbHarris<float>(score, asArray<float>(hx), asArray<float>(hy), 1,
                                         asArray<float>(image), 7, 0.04f, 31);
        EXPECT_NEAR(c.angle, readBack<float>(Handle(makeHandle<float>(angle)))[0], 1e-6);
        const float s = readBack<float>(Handle(makeHandle<float>(score)))[0];
        // A ramp has only one gradient direction: det is 0, the response
        // -k trace^2 (negative); a flat patch 0.
        if (c.dc == 0 && c.dr == 0)
            EXPECT_EQ(0.0f, s);
        else
            EXPECT_LT(s, 0.0f);
        if (c.dc == 0 && c.dr == 0) {
            auto desc = detail::emptyArray<unsigned>(ql::dim4(8, 1, 1, 1));
            auto size = detail::emptyArray<float>(ql::dim4(1, 1, 1, 1));
            detail::Array<float> bx = asArray<float>(hx), by = asArray<float>(hy);
            detail::kernel::orbDescribe<float>(desc, bx, by, angle, size, 1, asArray<float>(image),
                                               1.0f, 31);
            EXPECT_EQ(std::vector<unsigned>(8, 0u),
                      readBack<unsigned>(Handle(makeHandle<unsigned>(desc))));
        }
    }
}

namespace {

// The orientation, words, positions and sizes of n features after the
// steps, as bits.
struct Described {
    std::vector<std::uint32_t> angle, x, y, size;
    std::vector<unsigned> desc;
};

// The features at (xs, ys) of image, described on described at scale 1.5
// by steps(angle, desc, x, y, size, image, described), the lists views that
// start pad features into their buffers.
template <typename T, typename Steps>
Described described(const std::vector<float> &xs, const std::vector<float> &ys, ql_array image,
                    ql_array smoothed, Steps &&steps) {
    const dim_t n = dim_t(xs.size()), pad = 3, all = n + pad;
    const auto view = [&](const detail::Array<float> &buffer) {
        return detail::Array<float>(buffer, ql::dim4(n, 1, 1, 1), pad, ql::dim4(1, n, n, n));
    };
    std::vector<float> px(size_t(pad), 0.0f), py = px;
    px.insert(px.end(), xs.begin(), xs.end());
    py.insert(py.end(), ys.begin(), ys.end());
    Handle hx = hostArray(px, {all}), hy = hostArray(py, {all});
    detail::Array<float> bx = asArray<float>(hx), by = asArray<float>(hy);
    detail::Array<float> ba = detail::emptyArray<float>(ql::dim4(all, 1, 1, 1));
    detail::Array<float> bs = detail::emptyArray<float>(ql::dim4(all, 1, 1, 1));
    detail::Array<unsigned> bd = detail::emptyArray<unsigned>(ql::dim4(8, all, 1, 1));
    detail::Array<float> angle = view(ba), x = view(bx), y = view(by), size = view(bs);
    detail::Array<unsigned> desc(bd, ql::dim4(8, n, 1, 1), 8 * pad, ql::dim4(1, 8, 8 * n, 8 * n));
    steps(angle, desc, x, y, size, asArray<T>(image), asArray<T>(smoothed));
    const auto read = [&](const detail::Array<float> &a) {
        const std::vector<float> v = readBack<float>(Handle(makeHandle<float>(a)));
        return bitsOf(std::vector<float>(v.begin() + pad, v.end()));
    };
    Described out{read(ba), read(bx), read(by), read(bs), {}};
    const std::vector<unsigned> words = readBack<unsigned>(Handle(makeHandle<unsigned>(bd)));
    out.desc.assign(words.begin() + 8 * pad, words.end());
    return out;
}

}  // namespace

// The orientation and the descriptor in one launch (the form of a CPU
// device) give what the two launches give, in f32 and f64, with the
// descriptor read from another image than the orientation: features well
// inside, where the turned patch leaves the image (no words), where the
// square patch does (angle 0 too), on rounded positions, with lists that
// start inside their buffers.
TEST(OrbSteps, OneLaunchAngleAndDescriptorMatchTheTwoLaunches) {
    const dim_t d0 = 90, d1 = 100;
    const std::vector<float> xs = {50, 40.4f, 60.6f, 20, 79, 16, 84, 14, 30, 71.5f};
    const std::vector<float> ys = {45, 30.5f, 55, 40, 45, 20, 70, 13, 76, 18};
    const auto check = [&](auto tag) {
        using T = decltype(tag);
        SCOPED_TRACE(sizeof(T) == 4 ? "f32" : "f64");
        const std::vector<float> a = texture(d0, d1, 3), b = texture(d0, d1, 4);
        Handle image = hostArray(std::vector<T>(a.begin(), a.end()), {d0, d1});
        Handle smoothed = hostArray(std::vector<T>(b.begin(), b.end()), {d0, d1});
        bool oneLaunch = false;
        const Described fused = described<T>(
            xs, ys, image, smoothed,
            [&](auto &an, auto &de, auto &x, auto &y, auto &si, const auto &im, const auto &sm) {
                oneLaunch = detail::kernel::orbAngleDescribe<T>(
                    an, de, x, y, si, unsigned(xs.size()), im, sm, 1.5f, 31);
            });
        if (!oneLaunch) return;
        const Described apart = described<T>(
            xs, ys, image, smoothed,
            [&](auto &an, auto &de, auto &x, auto &y, auto &si, const auto &im, const auto &sm) {
                detail::kernel::orbAngle<T>(an, x, y, unsigned(xs.size()), im, 31);
                detail::kernel::orbDescribe<T>(de, x, y, an, si, unsigned(xs.size()), sm, 1.5f, 31);
            });
        EXPECT_EQ(apart.angle, fused.angle);
        EXPECT_EQ(apart.desc, fused.desc);
        EXPECT_EQ(apart.x, fused.x);
        EXPECT_EQ(apart.y, fused.y);
        EXPECT_EQ(apart.size, fused.size);
        // Some words are set, some features have none, some angle is 0.
        EXPECT_NE(std::vector<unsigned>(fused.desc.size(), 0u), fused.desc);
        EXPECT_NE(fused.angle.end(), std::find(fused.angle.begin(), fused.angle.end(), 0u));
    };
    check(float());
    check(double());
}
