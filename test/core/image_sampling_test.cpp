// The sampling rules of the geometric transforms (image/sampling.h) and their
// host plan (image/transform_plan.hpp) on the host: indices of the three
// methods on pixel edges, borders and outside, the bilinear cell that drops
// the pixels outside the image and renormalises, the resize cells, the
// exact inverses and the rotation matrix and extents.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#define QL_SAMPLE_FN inline
#define QL_SAMPLE_LONG long long
#define QL_MATRIX_SRC const
#define QL_FLOORF(x) std::floor(x)
#define QL_ROUNDF(x) std::round(x)
#define QL_FMUL(a, b) ((a) * (b))
#define QL_FADD(a, b) ((a) + (b))
#define QL_FDIV(a, b) ((a) / (b))
#include <image/sampling.h>
#include <image/transform_plan.hpp>

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ImageSampling, NearestAndLowerIndices) {
    struct Case {
        float p;
        int nearest, lower;
    };
    // An extent of 5: halves go away from zero; the last pixel ends at 5.
    const Case cases[] = {{-0.6f, -1, -1}, {-0.5f, -1, -1}, {-0.4f, 0, -1}, {-0.2f, 0, -1},
                          {0.0f, 0, 0},    {0.5f, 1, 0},    {1.5f, 2, 1},   {2.5f, 3, 2},
                          {4.4f, 4, 4},    {4.5f, -1, 4},   {4.99f, -1, 4}, {5.0f, -1, -1},
                          {kInf, -1, -1},  {-kInf, -1, -1}, {kNaN, -1, -1}, {3e9f, -1, -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.nearest, ql_nearest_index(c.p, 5)) << c.p;
        EXPECT_EQ(c.lower, ql_lower_index(c.p, 5)) << c.p;
    }
}

struct Weights {
    float w00, w01, w10, w11, sum;
};

Weights weightsOf(const ql_bilinear_cell &c) {
    QL_CELL_WEIGHTS(float, c, w00, w01, w10, w11, wsum);
    return {w00, w01, w10, w11, wsum};
}

TEST(ImageSampling, BilinearCellInside) {
    const ql_bilinear_cell c = ql_bilinear_at(1.25f, 2.5f, 4, 4);
    EXPECT_EQ(1, c.x);
    EXPECT_EQ(2, c.y);
    EXPECT_EQ(QL_CELL_00 | QL_CELL_01 | QL_CELL_10 | QL_CELL_11, c.flags);
    const Weights w = weightsOf(c);
    EXPECT_FLOAT_EQ(0.75f * 0.5f, w.w00);
    EXPECT_FLOAT_EQ(0.25f * 0.5f, w.w01);
    EXPECT_FLOAT_EQ(0.75f * 0.5f, w.w10);
    EXPECT_FLOAT_EQ(0.25f * 0.5f, w.w11);
    EXPECT_FLOAT_EQ(1.0f, w.sum);
}

// The borders: which pixels remain of the four around a position.
TEST(ImageSampling, BilinearCellBorders) {
    struct Case {
        const char *name;
        float x, y;
        int flags;
    };
    const int all = QL_CELL_00 | QL_CELL_01 | QL_CELL_10 | QL_CELL_11;
    const Case cases[] = {
        {"on a pixel", 2.0f, 1.0f, all},
        {"last column", 3.5f, 1.0f, QL_CELL_00 | QL_CELL_10},
        {"last row", 1.0f, 3.5f, QL_CELL_00 | QL_CELL_01},
        {"last pixel", 3.0f, 3.0f, QL_CELL_00},
        // Just before the first pixel: the base is outside and dropped.
        {"before the first column", -0.00005f, 1.0f, QL_CELL_01 | QL_CELL_11},
        {"before the first row", 1.0f, -0.00005f, QL_CELL_10 | QL_CELL_11},
        {"before the first pixel", -0.00005f, -0.00005f, QL_CELL_11},
        // On the far edge the base lies one past the image: nothing remains.
        {"on the far edge", 4.0f, 1.0f, 0},
        {"beyond the tolerance", -0.001f, 1.0f, 0},
        {"beyond the far edge", 4.01f, 1.0f, 0},
        {"not a number", kNaN, 1.0f, 0},
        {"infinite", kInf, 1.0f, 0},
    };
    for (const Case &c : cases) {
        const ql_bilinear_cell cell = ql_bilinear_at(c.x, c.y, 4, 4);
        EXPECT_EQ(c.flags, cell.flags) << c.name;
        if (!cell.flags) continue;
        // Every pixel that remains lies inside.
        const int xs[] = {cell.x, cell.x + 1, cell.x, cell.x + 1};
        const int ys[] = {cell.y, cell.y, cell.y + 1, cell.y + 1};
        for (int k = 0; k < 4; ++k)
            if (cell.flags & (1 << k)) {
                EXPECT_TRUE(xs[k] >= 0 && xs[k] < 4 && ys[k] >= 0 && ys[k] < 4) << c.name;
            }
        EXPECT_GT(weightsOf(cell).sum, 0.0f) << c.name;
    }
}

// Renormalised, a position just before the first column takes that column.
// The pixels a blend takes: those inside of weight other than 0; a position
// on a pixel's column (row) takes none of the next column (row).
TEST(ImageSampling, BilinearCellTakesNoPixelOfWeightZero) {
    struct Case {
        const char *name;
        float x, y;
        int taken;
    };
    const Case cases[] = {
        {"on a pixel", 2.0f, 1.0f, QL_CELL_00},
        {"on a column", 2.0f, 1.5f, QL_CELL_00 | QL_CELL_10},
        {"on a row", 1.25f, 1.0f, QL_CELL_00 | QL_CELL_01},
        {"inside", 1.25f, 2.5f, QL_CELL_00 | QL_CELL_01 | QL_CELL_10 | QL_CELL_11},
        {"on the last column", 3.0f, 1.5f, QL_CELL_00 | QL_CELL_10},
    };
    for (const Case &c : cases) {
        const ql_bilinear_cell cell = ql_bilinear_at(c.x, c.y, 4, 4);
        QL_CELL_WEIGHTS(float, cell, w00, w01, w10, w11, wsum);
        EXPECT_EQ(c.taken, QL_CELL_TAKEN(cell.flags, w00, w01, w10, w11)) << c.name;
        EXPECT_GT(wsum, 0.0f) << c.name;
    }
}

// Complex samples are the same when both parts are equal: -0 equals +0, an
// infinity itself, NaN nothing.
TEST(ImageSampling, ComplexSamplesCompareByBothParts) {
    struct C {
        float x, y;
    };
    EXPECT_TRUE(QL_BLEND_SAME((C{1.5f, -2}), (C{1.5f, -2})));
    EXPECT_TRUE(QL_BLEND_SAME((C{kInf, 0}), (C{kInf, -0.0f})));
    EXPECT_FALSE(QL_BLEND_SAME((C{1.5f, -2}), (C{1.5f, 2})));
    EXPECT_FALSE(QL_BLEND_SAME((C{1, kNaN}), (C{1, kNaN})));
}

TEST(ImageSampling, BilinearRenormalisesAtTheBorder) {
    const ql_bilinear_cell c = ql_bilinear_at(-0.00005f, 0.0f, 4, 4);
    const Weights w = weightsOf(c);
    EXPECT_EQ(0.0f, w.w00);
    EXPECT_NEAR(1.0f, w.w01 / w.sum, 1e-6f);
    const ql_bilinear_cell last = ql_bilinear_at(3.5f, 2.0f, 4, 4);
    EXPECT_FLOAT_EQ(1.0f, weightsOf(last).w00 / weightsOf(last).sum);
}

TEST(ImageSampling, ResizeCells) {
    // 2 -> 4 (scale 0.5): nearest 0, 1, 1 (clamped), 1; lower 0, 0, 1, 1.
    const int nearest[] = {0, 1, 1, 1}, lower[] = {0, 0, 1, 1};
    for (int o = 0; o < 4; ++o) {
        EXPECT_EQ(nearest[o], ql_resize_nearest(o, 0.5f, 2)) << o;
        EXPECT_EQ(lower[o], ql_resize_lower(o, 0.5f, 2)) << o;
    }
    const ql_resize_axis mid = ql_resize_bilinear_axis(1, 0.5f, 2);
    EXPECT_EQ(0, mid.i0);
    EXPECT_EQ(1, mid.i1);
    EXPECT_FLOAT_EQ(0.5f, mid.frac);
    // Past the last pixel: clamped, the neighbour is the pixel itself.
    const ql_resize_axis end = ql_resize_bilinear_axis(3, 0.5f, 2);
    EXPECT_EQ(1, end.i0);
    EXPECT_EQ(1, end.i1);
    EXPECT_FLOAT_EQ(0.5f, end.frac);
}

TEST(ImageSampling, MapPosition) {
    const float affine[6] = {1, 0, 0.5f, 0, 2, -1};
    const ql_point p = ql_map_position(affine, 0, 3, 4);
    EXPECT_EQ(3.5f, p.x);
    EXPECT_EQ(7.0f, p.y);
    const float persp[9] = {1, 0, 0, 0, 1, 0, 0, 0, 2};
    const ql_point q = ql_map_position(persp, 1, 3, 4);
    EXPECT_EQ(1.5f, q.x);
    EXPECT_EQ(2.0f, q.y);
}

// The inverse undoes the matrix: affine (the signs of both off-diagonal
// entries included) and perspective.
TEST(ImageSampling, InverseIsExact) {
    const float affines[][6] = {{1, 0, 3, 0, 1, -2},
                                {1, 0.5f, 0, 0, 1, 0},
                                {1, 0, 0, 0.25f, 1, 0},
                                {0.8f, -0.6f, 2, 0.6f, 0.8f, 1},
                                {2, 0.5f, 1, -0.25f, 3, 4}};
    for (const auto &m : affines) {
        float inv[6];
        ql_invert_transform(inv, m, 0);
        for (float x : {0.f, 3.f, -7.5f})
            for (float y : {0.f, 2.f, 11.f}) {
                const float u = m[0] * x + m[1] * y + m[2], v = m[3] * x + m[4] * y + m[5];
                EXPECT_NEAR(x, inv[0] * u + inv[1] * v + inv[2], 1e-4f);
                EXPECT_NEAR(y, inv[3] * u + inv[4] * v + inv[5], 1e-4f);
            }
    }
    const float shear[6] = {1, 0.5f, 0, 0, 1, 0};
    float inv[6];
    ql_invert_transform(inv, shear, 0);
    EXPECT_EQ(-0.5f, inv[1]);
    EXPECT_EQ(0.0f, inv[3]);
    const float persp[9] = {2, 0, 1, 0, 2, 0, 0.1f, 0, 1};
    float pinv[9];
    ql_invert_transform(pinv, persp, 1);
    for (float x : {0.f, 3.f})
        for (float y : {0.f, 5.f}) {
            const float w = persp[6] * x + persp[7] * y + persp[8];
            const float u = (persp[0] * x + persp[1] * y + persp[2]) / w;
            const float v = (persp[3] * x + persp[4] * y + persp[5]) / w;
            const float w2 = pinv[6] * u + pinv[7] * v + pinv[8];
            EXPECT_NEAR(x, (pinv[0] * u + pinv[1] * v + pinv[2]) / w2, 1e-4f);
            EXPECT_NEAR(y, (pinv[3] * u + pinv[4] * v + pinv[5]) / w2, 1e-4f);
        }
}

TEST(ImagePlan, RotationMatrix) {
    // A quarter turn of a 5 x 3 image into 3 x 5: (x, y) reads (y, 2 - x).
    const auto q = common::rotationMatrix(static_cast<float>(M_PI / 2), 5, 3, 3, 5);
    const float quarter[6] = {0, 1, 0, -1, 0, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(quarter[i], q[i] + 0.0f) << i;
    const auto id = common::rotationMatrix(0.0f, 4, 4, 6, 6);
    const float centred[6] = {1, 0, -1, 0, 1, -1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(centred[i], id[i] + 0.0f) << i;
    const auto r = common::rotationMatrix(0.3f, 640, 480, 640, 480);
    EXPECT_FLOAT_EQ(0.955f, r[0]);
    EXPECT_FLOAT_EQ(0.296f, r[1]);
}

TEST(ImagePlan, RotatedExtents) {
    using E = std::pair<dim_t, dim_t>;
    EXPECT_EQ(E(100, 50), common::rotatedExtents(100, 50, 0.0f, false));
    EXPECT_EQ(E(50, 100), common::rotatedExtents(100, 50, static_cast<float>(M_PI / 2), false));
    EXPECT_EQ(E(141, 141), common::rotatedExtents(100, 100, static_cast<float>(M_PI / 4), false));
    EXPECT_EQ(E(3, 3), common::rotatedExtents(3, 2, static_cast<float>(M_PI / 4), false));
    EXPECT_EQ(E(794, 735), common::rotatedExtents(640, 480, static_cast<float>(M_PI / 6), false));
    EXPECT_EQ(E(640, 480), common::rotatedExtents(640, 480, 1.0f, true));
}

TEST(ImagePlan, ImageSetsAndMatrixRoom) {
    EXPECT_EQ(3, common::imagesPerSet(3));
    EXPECT_EQ(1, common::imageSets(4));
    EXPECT_EQ(4, common::imagesPerSet(10));
    EXPECT_EQ(3, common::imageSets(10));
    EXPECT_EQ(384, common::maxTransforms(false));
    EXPECT_EQ(256, common::maxTransforms(true));
}

}  // namespace
