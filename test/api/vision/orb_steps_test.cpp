// The per-feature steps of the oriented binary feature detector in both
// libraries against host references at chosen positions: the corner
// response, the orientation by the intensity centroid, the descriptor bits
// and the mapping of positions and sizes to the input image, and the angle
// conventions on ramps.
#include "../api_test_util.hpp"
#include "orb_util.hpp"

#include <vision/orb.hpp>
#include <vision/orb_pattern.h>

#include <cmath>
#include <vector>

using namespace apitest;
using orbtest::px;
using orbtest::texture;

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
