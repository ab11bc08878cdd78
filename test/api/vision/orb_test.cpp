// Oriented binary features in both libraries, the whole detector on
// synthetic textures: its copy turned by 90 degrees and its
// copy at half size give descriptors that match at the transformed
// positions, the feature count stays within the budget, each level's scores
// fall, small images give no feature, and the argument errors in order.
#include "../api_test_util.hpp"
#include "corner_util.hpp"
#include "orb_util.hpp"

#include <ql/vision.h>
#include <vision/orb.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace apitest;
using orbtest::texture;

// The image turned by 90 degrees: pixel (r, c) of the d0 x d1 input goes to
// row d1 - 1 - c, column r of the d1 x d0 output.
std::vector<float> turned(const std::vector<float> &img, dim_t d0, dim_t d1) {
    std::vector<float> out(img.size());
    for (dim_t c = 0; c < d1; ++c)
        for (dim_t r = 0; r < d0; ++r) out[size_t(r * d1 + (d1 - 1 - c))] = img[size_t(c * d0 + r)];
    return out;
}

// The image at half size: the mean of each 2 x 2 cell.
std::vector<float> halved(const std::vector<float> &img, dim_t d0, dim_t d1) {
    const dim_t h0 = d0 / 2, h1 = d1 / 2;
    std::vector<float> out(size_t(h0 * h1));
    for (dim_t c = 0; c < h1; ++c)
        for (dim_t r = 0; r < h0; ++r) {
            const auto at = [&](dim_t rr, dim_t cc) { return img[size_t(cc * d0 + rr)]; };
            out[size_t(c * h0 + r)] = 0.25f * (at(2 * r, 2 * c) + at(2 * r + 1, 2 * c) +
                                               at(2 * r, 2 * c + 1) + at(2 * r + 1, 2 * c + 1));
        }
    return out;
}

struct Found {
    dim_t n = 0;
    std::vector<float> x, y, score, orientation, size;
    std::vector<unsigned> desc;
    std::vector<dim_t> descDims;
};

Found readFeatures(ql_features feat, ql_array desc) {
    Found f;
    EXPECT_EQ(QL_SUCCESS, ql_get_features_num(&f.n, feat));
    ql_array a = nullptr;
    EXPECT_EQ(QL_SUCCESS, ql_get_features_xpos(&a, feat));
    f.x = readBack<float>(a);
    EXPECT_EQ(QL_SUCCESS, ql_get_features_ypos(&a, feat));
    f.y = readBack<float>(a);
    EXPECT_EQ(QL_SUCCESS, ql_get_features_score(&a, feat));
    f.score = readBack<float>(a);
    EXPECT_EQ(QL_SUCCESS, ql_get_features_orientation(&a, feat));
    f.orientation = readBack<float>(a);
    EXPECT_EQ(QL_SUCCESS, ql_get_features_size(&a, feat));
    f.size = readBack<float>(a);
    f.desc = readBack<unsigned>(desc);
    f.descDims = dimsOf(desc);
    return f;
}

Found detect(ql_array img, float thr, unsigned maxFeat, float scale, unsigned levels, bool blur) {
    ql_features feat = nullptr;
    Handle desc;
    EXPECT_EQ(QL_SUCCESS, ql_orb(&feat, desc.out(), img, thr, maxFeat, scale, levels, blur))
        << lastError();
    if (!feat) return Found{};
    Found f = readFeatures(feat, desc);
    EXPECT_EQ(QL_SUCCESS, ql_release_features(feat));
    return f;
}

int hamming(const unsigned *a, const unsigned *b) {
    int d = 0;
    for (int w = 0; w < 8; ++w) d += __builtin_popcount(a[w] ^ b[w]);
    return d;
}

// The share of a's features whose best descriptor match in b (brute force,
// Hamming distance, at most maxDist bits) lies within tol pixels of where
// map puts it; the second value is the number of such matches considered.
template <typename Map>
std::pair<double, int> recovered(const Found &a, const Found &b, Map map, float tol, int maxDist) {
    int matched = 0, right = 0;
    for (dim_t i = 0; i < a.n; ++i) {
        int best = 257;
        dim_t at = -1;
        for (dim_t j = 0; j < b.n; ++j) {
            const int d = hamming(&a.desc[size_t(8 * i)], &b.desc[size_t(8 * j)]);
            if (d < best) best = d, at = j;
        }
        if (at < 0 || best > maxDist) continue;
        ++matched;
        const std::pair<float, float> p = map(a.x[size_t(i)], a.y[size_t(i)]);
        if (std::fabs(p.first - b.x[size_t(at)]) <= tol &&
            std::fabs(p.second - b.y[size_t(at)]) <= tol)
            ++right;
    }
    return {matched ? double(right) / matched : 0.0, matched};
}

}  // namespace

TEST(Orb, TurnedAndHalvedCopiesMatchAtTheirPositions) {
    const dim_t d0 = 200, d1 = 240;
    const std::vector<float> img = texture(d0, d1, 7);
    Handle a = hostArray(img, {d0, d1});
    Handle b = hostArray(turned(img, d0, d1), {d1, d0});
    Handle c = hostArray(halved(img, d0, d1), {d0 / 2, d1 / 2});
    const Found fa = detect(a, 0.02f, 400, 1.5f, 4, true);
    const Found fb = detect(b, 0.02f, 400, 1.5f, 4, true);
    ASSERT_GT(fa.n, 50);
    ASSERT_GT(fb.n, 50);
    // (x, y) of the input is (y, d1 - 1 - x) of its turned copy.
    const auto turn = [&](float x, float y) { return std::make_pair(y, float(d1 - 1) - x); };
    const std::pair<double, int> t = recovered(fa, fb, turn, 2.0f, 40);
    EXPECT_GT(t.second, fa.n / 3);
    EXPECT_GE(t.first, 0.8) << t.second << " matches";

    // The half-size copy is level 1 of a pyramid of scale 2: its features
    // match those of the full image at twice their positions.
    const Found full = detect(a, 0.02f, 600, 2.0f, 2, true);
    const Found half = detect(c, 0.02f, 300, 2.0f, 1, true);
    ASSERT_GT(half.n, 20);
    const auto grow = [](float x, float y) { return std::make_pair(x * 0.5f, y * 0.5f); };
    const std::pair<double, int> h = recovered(full, half, grow, 2.5f, 40);
    EXPECT_GT(h.second, half.n / 4);
    EXPECT_GE(h.first, 0.8) << h.second << " matches";
}

TEST(Orb, LayoutBudgetsAndOrder) {
    const dim_t d0 = 180, d1 = 200;
    const std::vector<float> img = texture(d0, d1, 11);
    for (const bool f64 : {false, true}) {
        SCOPED_TRACE(f64);
        Handle image = f64 ? hostArray(std::vector<double>(img.begin(), img.end()), {d0, d1})
                           : hostArray(img, {d0, d1});
        for (const unsigned maxFeat : {1u, 2u, 37u, 300u, 5000u}) {
            SCOPED_TRACE(maxFeat);
            ql_features feat = nullptr;
            Handle desc;
            ASSERT_EQ(QL_SUCCESS, ql_orb(&feat, desc.out(), image, 0.02f, maxFeat, 1.5f, 3, false))
                << lastError();
            ql_array x = nullptr;
            ASSERT_EQ(QL_SUCCESS, ql_get_features_xpos(&x, feat));
            ql_dtype type = u8;
            EXPECT_EQ(QL_SUCCESS, ql_get_type(&type, x));
            EXPECT_EQ(f32, type);
            EXPECT_EQ(QL_SUCCESS, ql_get_type(&type, desc));
            EXPECT_EQ(u32, type);
            const Found f = readFeatures(feat, desc);
            ASSERT_EQ(QL_SUCCESS, ql_release_features(feat));
            ASSERT_GT(f.n, 0);
            EXPECT_LE(f.n, dim_t(maxFeat));
            EXPECT_EQ((std::vector<dim_t>{8, f.n, 1, 1}), f.descDims);
            ASSERT_EQ(size_t(f.n), f.x.size());
            // Levels come in order of their sizes (31, 46.5, 69.75); within a
            // level the scores fall.
            for (dim_t i = 0; i < f.n; ++i) {
                EXPECT_EQ(std::round(f.x[size_t(i)]), f.x[size_t(i)]);
                EXPECT_EQ(std::round(f.y[size_t(i)]), f.y[size_t(i)]);
                EXPECT_GE(f.orientation[size_t(i)], -float(M_PI));
                EXPECT_LE(f.orientation[size_t(i)], float(M_PI));
                if (i == 0) continue;
                EXPECT_GE(f.size[size_t(i)], f.size[size_t(i - 1)]);
                if (f.size[size_t(i)] == f.size[size_t(i - 1)]) {
                    EXPECT_GE(f.score[size_t(i - 1)], f.score[size_t(i)]) << i;
                }
            }
            std::map<float, int> perLevel;
            for (float s : f.size) ++perLevel[s];
            EXPECT_EQ(31.0f, f.size.front());
            // Budgets 1 and 2 are taken by the first levels (rounded up); the
            // last level then keeps nothing instead of all it found.
            if (maxFeat <= 2) {
                EXPECT_EQ(0u, perLevel.count(31.0f * 1.5f * 1.5f));
            }
            if (maxFeat == 1) {
                EXPECT_EQ(1, perLevel[31.0f]);
            }
        }
    }
}

// One level keeps its strongest corners, strongest first, whether it has
// few corners (the blob texture) or more than 4096 (noise): every corner the
// corner search finds when the budget holds them all, and the first m of
// those for a budget of m.
TEST(Orb, OneLevelKeepsItsStrongestCorners) {
    struct Case {
        const char *name;
        dim_t side;
        bool noise;
        dim_t atLeast;
    };
    for (const Case c : {Case{"texture", 160, false, 1}, Case{"noise", 320, true, 4097}}) {
        SCOPED_TRACE(c.name);
        std::vector<float> img = texture(c.side, c.side, 5);
        if (c.noise) {
            std::uint32_t state = 77;
            for (float &v : img) {
                state = state * 1664525u + 1013904223u;
                v = float(state >> 8) / float(1u << 24);
            }
        }
        Handle image = hostArray(img, {c.side, c.side});
        cornertest::List corners;
        ASSERT_EQ(QL_SUCCESS, ql_fast(corners.out(), image, 0.02f, 9, true, 0.15f, 22))
            << lastError();
        std::vector<std::pair<float, float>> found;
        for (const cornertest::Corner &k : cornertest::cornersOf(corners))
            found.emplace_back(k.x, k.y);
        ASSERT_GE(dim_t(found.size()), c.atLeast);

        const Found all = detect(image, 0.02f, 1u << 20, 1.2f, 1, false);
        ASSERT_EQ(dim_t(found.size()), all.n);
        std::vector<std::pair<float, float>> kept;
        for (dim_t i = 0; i < all.n; ++i) kept.emplace_back(all.x[size_t(i)], all.y[size_t(i)]);
        std::sort(found.begin(), found.end());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(found, kept);
        for (dim_t i = 1; i < all.n; ++i)
            EXPECT_GE(all.score[size_t(i - 1)], all.score[size_t(i)]) << i;
        // Each score is the response at the feature's own position.
        Handle hx = hostArray(all.x, {all.n}), hy = hostArray(all.y, {all.n});
        detail::Array<float> response = detail::emptyArray<float>(ql::dim4(all.n, 1, 1, 1));
        detail::kernel::orbHarris<float>(response, asArray<float>(hx), asArray<float>(hy),
                                         unsigned(all.n), asArray<float>(image), 7, 0.04f, 31);
        EXPECT_EQ(all.score, readBack<float>(Handle(makeHandle<float>(response))));

        // The first count features, each as its score, position, angle and
        // words, sorted: the leading features as a set, whatever their order
        // (the order of equal scores is EqualResponsesRankByPosition's).
        const auto leading = [](const Found &f, unsigned count) {
            std::vector<std::vector<double>> rows;
            for (unsigned i = 0; i < count; ++i) {
                std::vector<double> row = {f.score[i], f.x[i], f.y[i], f.orientation[i]};
                for (unsigned w = 0; w < 8; ++w) row.push_back(f.desc[8 * i + w]);
                rows.push_back(row);
            }
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        for (unsigned m : {1u, 7u, unsigned(all.n / 2)}) {
            // A budget that ends between two equal scores may keep either.
            while (m > 1 && all.score[m - 1] == all.score[m]) --m;
            SCOPED_TRACE(m);
            const Found first = detect(image, 0.02f, m, 1.2f, 1, false);
            ASSERT_EQ(dim_t(m), first.n);
            EXPECT_EQ(std::vector<float>(all.score.begin(), all.score.begin() + m), first.score);
            EXPECT_EQ(leading(all, m), leading(first, m));
        }
    }
}

// An image of identical bright squares of side square on black, one every
// pitch pixels both ways from row and column 24: every corner of a square has
// the response of the same corner of each other square, so a budget cuts
// through runs of equal responses. The smaller image has 324 corners (ranked
// by counting), the larger 4624 (ranked by a sort).
TEST(Orb, EqualResponsesRankByPosition) {
    struct Case {
        dim_t side, square, pitch;
    };
    for (const Case c : {Case{150, 5, 11}, Case{420, 5, 11}}) {
        SCOPED_TRACE(::testing::Message() << c.side << " with squares of " << c.square);
        std::vector<float> img(size_t(c.side * c.side), 0.0f);
        for (dim_t x = 24; x + c.square + 24 <= c.side; x += c.pitch)
            for (dim_t y = 24; y + c.square + 24 <= c.side; y += c.pitch)
                for (dim_t a = 0; a < c.square; ++a)
                    for (dim_t b = 0; b < c.square; ++b) img[size_t((x + a) * c.side + y + b)] = 1;
        Handle image = hostArray(img, {c.side, c.side});
        // Every corner, in the order of the rule: falling responses, and
        // equal ones by column, then by row.
        const Found all = detect(image, 0.1f, 1u << 20, 1.5f, 1, false);
        ASSERT_GT(all.n, 1);
        const auto at = [&](dim_t i) {
            return std::make_tuple(all.x[size_t(i)], all.y[size_t(i)]);
        };
        dim_t longest = 0, longestEnd = 0;
        for (dim_t i = 1, run = 1; i < all.n; ++i) {
            const float before = all.score[size_t(i - 1)], now = all.score[size_t(i)];
            ASSERT_TRUE(before > now || (before == now && at(i - 1) < at(i))) << i;
            run = before == now ? run + 1 : 1;
            if (run > longest) longest = run, longestEnd = i + 1;
        }
        ASSERT_GE(longest, 8);
        // Budgets that end inside the longest run of equal responses keep the
        // first features of the whole list, each with its angle and words.
        for (const dim_t m : {longestEnd - longest + 1, longestEnd - longest / 2, longestEnd - 1}) {
            SCOPED_TRACE(m);
            const Found first = detect(image, 0.1f, unsigned(m), 1.5f, 1, false);
            ASSERT_EQ(m, first.n);
            const auto lead = [m](const std::vector<float> &v) {
                return std::vector<float>(v.begin(), v.begin() + m);
            };
            EXPECT_EQ(lead(all.x), first.x);
            EXPECT_EQ(lead(all.y), first.y);
            EXPECT_EQ(lead(all.score), first.score);
            EXPECT_EQ(lead(all.orientation), first.orientation);
            EXPECT_EQ(std::vector<unsigned>(all.desc.begin(), all.desc.begin() + 8 * m),
                      first.desc);
        }
    }
}

// Random dots on grey, one every second row and column, have corners on more
// than 15 % of the pixels, more than the corner search keeps: the level keeps
// that many of all its corners by the rule (falling response, then column,
// then row), whichever the search met first.
TEST(Orb, CornersBeyondTheSearchCapRankWithTheRest) {
    const dim_t side = 500;
    std::vector<float> img(size_t(side * side), 0.5f);
    std::uint32_t state = 77;
    for (dim_t x = 0; x < side; x += 2)
        for (dim_t y = 0; y < side; y += 2) {
            state = state * 1664525u + 1013904223u;
            img[size_t(x * side + y)] = float(state >> 8) / float(1u << 24);
        }
    Handle image = hostArray(img, {side, side});
    const unsigned cap = unsigned(std::ceil(float(side * side) * 0.15f));
    cornertest::List corners;
    ASSERT_EQ(QL_SUCCESS, ql_fast(corners.out(), image, 0.02f, 9, true, 1.0f, 22)) << lastError();
    std::vector<float> cx, cy;
    for (const cornertest::Corner &k : cornertest::cornersOf(corners)) {
        cx.push_back(k.x);
        cy.push_back(k.y);
    }
    const dim_t found = dim_t(cx.size());
    ASSERT_GT(found, dim_t(cap));
    Handle hx = hostArray(cx, {found}), hy = hostArray(cy, {found});
    detail::Array<float> response = detail::emptyArray<float>(ql::dim4(found, 1, 1, 1));
    detail::kernel::orbHarris<float>(response, asArray<float>(hx), asArray<float>(hy),
                                     unsigned(found), asArray<float>(image), 7, 0.04f, 31);
    const std::vector<float> r = readBack<float>(Handle(makeHandle<float>(response)));
    std::vector<std::tuple<float, float, float>> want;
    for (size_t i = 0; i < cx.size(); ++i) want.emplace_back(-r[i], cx[i], cy[i]);
    std::sort(want.begin(), want.end());
    want.resize(cap);

    const Found got = detect(image, 0.02f, 1u << 20, 1.5f, 1, false);
    ASSERT_EQ(dim_t(cap), got.n);
    std::vector<std::tuple<float, float, float>> kept;
    for (dim_t i = 0; i < got.n; ++i)
        kept.emplace_back(-got.score[size_t(i)], got.x[size_t(i)], got.y[size_t(i)]);
    EXPECT_EQ(want, kept);
}

TEST(Orb, BlurChangesOnlyDescriptorsAndViewsReadAsTheirElements) {
    const dim_t d0 = 150, d1 = 160;
    const std::vector<float> img = texture(d0, d1, 5);
    Handle image = hostArray(img, {d0, d1});
    const Found plain = detect(image, 0.02f, 200, 1.5f, 2, false);
    const Found blurred = detect(image, 0.02f, 200, 1.5f, 2, true);
    ASSERT_GT(plain.n, 0);
    EXPECT_EQ(plain.x, blurred.x);
    EXPECT_EQ(plain.y, blurred.y);
    EXPECT_EQ(plain.score, blurred.score);
    EXPECT_EQ(plain.orientation, blurred.orientation);
    EXPECT_NE(plain.desc, blurred.desc);

    // A strided view (every second column of a wider image) is described as
    // the dense image of its elements.
    std::vector<float> wide(size_t(d0 * d1 * 2));
    for (dim_t c = 0; c < d1; ++c)
        for (dim_t r = 0; r < d0; ++r) wide[size_t(2 * c * d0 + r)] = img[size_t(c * d0 + r)];
    Handle parent = hostArray(wide, {d0, 2 * d1});
    Handle view =
        viewOf<float>(parent, {ql_seq{0, double(d0 - 1), 1}, ql_seq{0, double(2 * d1 - 2), 2}});
    const Found fromView = detect(view, 0.02f, 200, 1.5f, 2, false);
    EXPECT_EQ(plain.x, fromView.x);
    EXPECT_EQ(plain.y, fromView.y);
    EXPECT_EQ(plain.desc, fromView.desc);
}

TEST(Orb, SmallOrFlatImagesGiveNoFeatures) {
    struct Case {
        dim_t d0, d1;
        float scale;
        bool flat;
    };
    // 46 / 1.5 truncates below the patch of 31: no level. 47 has one level,
    // but a flat image has no corner. 380 x 380 at scale 1.2 reaches a 43 x 43
    // level, too narrow for the corner search.
    for (const Case c : {Case{46, 46, 1.5f, false}, Case{7, 7, 1.5f, false},
                         Case{47, 300, 1.5f, true}, Case{380, 380, 1.2f, true}}) {
        SCOPED_TRACE(::testing::Message() << c.d0 << "x" << c.d1);
        std::vector<float> img =
            c.flat ? std::vector<float>(size_t(c.d0 * c.d1), 0.25f) : texture(c.d0, c.d1, 1);
        Handle image = hostArray(img, {c.d0, c.d1});
        ql_features feat = nullptr;
        Handle desc;
        ASSERT_EQ(QL_SUCCESS, ql_orb(&feat, desc.out(), image, 0.02f, 100, c.scale, 20, true))
            << lastError();
        dim_t n = -1;
        EXPECT_EQ(QL_SUCCESS, ql_get_features_num(&n, feat));
        EXPECT_EQ(0, n);
        ql_array x = nullptr;
        EXPECT_EQ(QL_SUCCESS, ql_get_features_size(&x, feat));
        ASSERT_NE(nullptr, x);
        EXPECT_EQ((std::vector<dim_t>{0, 0, 0, 0}), dimsOf(x));
        EXPECT_EQ((std::vector<dim_t>{0, 0, 0, 0}), dimsOf(desc));
        EXPECT_EQ(QL_SUCCESS, ql_release_features(feat));
    }
    // The 380 x 380 image with texture still finds features on its larger
    // levels and none on the 43 x 43 one.
    Handle image = hostArray(texture(380, 380, 2), {380, 380});
    const Found f = detect(image, 0.02f, 2000, 1.2f, 20, false);
    EXPECT_GT(f.n, 0);
}

TEST(Orb, ArgumentErrorsInOrder) {
    Handle image = hostArray(std::vector<float>(64 * 64, 1.0f), {64, 64});
    Handle thin = hostArray(std::vector<float>(6 * 100, 1.0f), {6, 100});
    Handle flat = hostArray(std::vector<float>(100 * 6, 1.0f), {100, 6});
    Handle colour = hostArray(std::vector<float>(64 * 64 * 3, 1.0f), {64, 64, 3});
    Handle smallest = hostArray(std::vector<float>(7 * 7, 1.0f), {7, 7});
    Handle bytes = hostArray(std::vector<unsigned char>(64 * 64, 1), {64, 64});
    Handle ints = hostArray(std::vector<int>(64 * 64, 1), {64, 64});
    const float nan = std::nanf("");
    struct Case {
        ql_array in;
        float thr;
        unsigned maxFeat;
        float scale;
        unsigned levels;
        ql_err code;
    };
    const std::vector<Case> cases = {
        {smallest, 20, 10, 1.5f, 4, QL_SUCCESS},
        {thin, 20, 10, 1.5f, 4, QL_ERR_INVALID_ARGUMENT},
        {flat, 20, 10, 1.5f, 4, QL_ERR_INVALID_ARGUMENT},
        // The image is tested before any setting.
        {colour, 0, 0, 1.0f, 0, QL_ERR_INVALID_ARGUMENT},
        {image, 0, 10, 1.5f, 4, QL_ERR_INVALID_ARGUMENT},
        {image, -1, 10, 1.5f, 4, QL_ERR_INVALID_ARGUMENT},
        {image, nan, 10, 1.5f, 4, QL_ERR_INVALID_ARGUMENT},
        {image, 20, 0, 1.5f, 4, QL_ERR_INVALID_ARGUMENT},
        {image, 20, 10, 1.0f, 4, QL_ERR_INVALID_ARGUMENT},
        {image, 20, 10, nan, 4, QL_ERR_INVALID_ARGUMENT},
        {image, 20, 10, 1.5f, 0, QL_ERR_INVALID_ARGUMENT},
        {bytes, 20, 10, 1.5f, 4, QL_ERR_UNSUPPORTED_TYPE},
        {ints, 20, 10, 1.5f, 4, QL_ERR_UNSUPPORTED_TYPE},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case &c = cases[i];
        ql_features feat = reinterpret_cast<ql_features>(1);
        ql_array desc = reinterpret_cast<ql_array>(1);
        EXPECT_EQ(c.code, ql_orb(&feat, &desc, c.in, c.thr, c.maxFeat, c.scale, c.levels, false));
        if (c.code == QL_SUCCESS) {
            EXPECT_EQ(QL_SUCCESS, ql_release_features(feat));
            EXPECT_EQ(QL_SUCCESS, ql_release_array(desc));
        } else {
            // Nothing is written on failure.
            EXPECT_EQ(reinterpret_cast<ql_features>(1), feat);
            EXPECT_EQ(reinterpret_cast<ql_array>(1), desc);
        }
    }
    // Which setting is reported: the first bad one in the order of the tests.
    struct Position {
        float thr;
        unsigned maxFeat;
        float scale;
        unsigned levels;
        const char *text;
    };
    for (const Position p :
         {Position{0, 0, 1.0f, 0, "fast_thr > 0.0f"}, Position{20, 0, 1.0f, 0, "max_feat > 0"},
          Position{20, 5, 1.0f, 0, "scl_fctr > 1.0f"}, Position{20, 5, 2.0f, 0, "levels > 0"}}) {
        ql_features feat = nullptr;
        ql_array desc = nullptr;
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
                  ql_orb(&feat, &desc, image, p.thr, p.maxFeat, p.scale, p.levels, false));
        EXPECT_NE(std::string::npos, lastError().find(p.text)) << lastError();
    }
    ql_features feat = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_orb(&feat, nullptr, image, 20, 10, 1.5f, 4, false));
    ql_array desc = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_orb(nullptr, &desc, image, 20, 10, 1.5f, 4, false));
}
