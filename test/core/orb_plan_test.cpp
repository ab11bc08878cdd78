// The pyramid plan of the oriented binary feature detector on the host: the
// level count (the shorter side divided before it is compared), the level
// extents taken from the input's and rounded half away from zero, the
// budgets with the last level's remainder, which never wraps around, and the
// sampling pattern's published rows and bounds.
#include <vision/orb_pattern.h>
#include <vision/orb_plan.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct PyramidCase {
    dim_t d0, d1;
    unsigned maxFeat;
    float scale;
    unsigned levels;
    std::vector<dim_t> d0s, d1s;
    std::vector<unsigned> budgets;
};

TEST(OrbPyramidPlan, LevelsExtentsAndBudgets) {
    const std::vector<PyramidCase> cases = {
        // 480 x 640 with up to 8 levels: sides 320, 213, 142, 94, 62, 41, 27.
        {480,
         640,
         400,
         1.5f,
         8,
         {480, 320, 213, 142, 95, 63},
         {640, 427, 284, 190, 126, 84},
         {147, 98, 65, 44, 29, 17}},
        {480, 640, 400, 1.5f, 4, {480, 320, 213, 142}, {640, 427, 284, 190}, {167, 111, 74, 48}},
        {100, 100, 400, 1.5f, 8, {100, 67}, {100, 67}, {240, 160}},
        // Halves round away from zero; sizes come from the input's.
        {641, 481, 500, 2.0f, 2, {641, 321}, {481, 241}, {334, 166}},
        {47, 47, 10, 1.5f, 9, {47}, {47}, {10}},
        {47, 200, 10, 1.5f, 1, {47}, {200}, {10}},
        // The rounded-up budgets of the first levels can take all of max_feat:
        // the later levels then keep nothing (the unsigned subtraction would
        // wrap around to a value near 2^32), and the budgets never add up to
        // more than max_feat.
        {200, 200, 1, 1.5f, 3, {200, 133, 89}, {200, 133, 89}, {1, 0, 0}},
        {200, 200, 2, 1.5f, 3, {200, 133, 89}, {200, 133, 89}, {1, 1, 0}},
        {100, 100, 1, 1.5f, 2, {100, 67}, {100, 67}, {1, 0}},
    };
    for (const PyramidCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.d0 << "x" << c.d1 << " max " << c.maxFeat
                                          << " scale " << c.scale << " levels " << c.levels);
        const std::vector<vision::OrbLevel> plan =
            vision::orbPyramid(c.d0, c.d1, c.maxFeat, c.scale, c.levels, vision::kOrbPatch);
        ASSERT_EQ(c.d0s.size(), plan.size());
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(c.d0s[i], plan[i].d0) << "level " << i;
            EXPECT_EQ(c.d1s[i], plan[i].d1) << "level " << i;
            EXPECT_EQ(c.budgets[i], plan[i].budget) << "level " << i;
            EXPECT_FLOAT_EQ(std::pow(c.scale, float(i)), plan[i].scale) << "level " << i;
        }
    }
}

TEST(OrbPyramidPlan, TooSmallForOneLevel) {
    // 46 / 1.5 truncates to 30, below the patch of 31.
    EXPECT_TRUE(vision::orbPyramid(46, 46, 100, 1.5f, 8, vision::kOrbPatch).empty());
    EXPECT_TRUE(vision::orbPyramid(7, 7, 100, 1.5f, 8, vision::kOrbPatch).empty());
    EXPECT_TRUE(vision::orbPyramid(36, 400, 100, 1.2f, 8, vision::kOrbPatch).empty());
    EXPECT_EQ(1u, vision::orbPyramid(40, 400, 100, 1.2f, 1, vision::kOrbPatch).size());
}

TEST(OrbPyramidPlan, SmallestLevelMayBeNarrowerThanTheSearchBorder) {
    // A 380 x 380 image with scale 1.2 has 13 levels, the last 43 x 43: the
    // corner search finds nothing there (22 + 22 + 1 > 43) and the detector
    // reports no feature of that level instead of refusing a launch.
    const std::vector<vision::OrbLevel> plan =
        vision::orbPyramid(380, 380, 1000, 1.2f, 20, vision::kOrbPatch);
    ASSERT_EQ(13u, plan.size());
    EXPECT_EQ(43, plan.back().d0);
    EXPECT_EQ(22u, vision::orbEdge(31));
    EXPECT_EQ(13u, vision::orbEdge(16));
    EXPECT_EQ(24u, vision::orbEdge(32));
}

TEST(OrbSamplingPattern, PublishedRowsAndBounds) {
    const int pattern[QL_ORB_PATTERN_LENGTH] = {QL_ORB_PATTERN_VALUES};
    struct Row {
        int pair, x1, y1, x2, y2;
    };
    for (const Row &r :
         {Row{0, 8, -3, 9, 5}, Row{1, 4, 2, 7, -12}, Row{2, -11, 9, -8, 2}, Row{3, 7, -12, 12, -13},
          Row{4, 2, -13, 2, 12}, Row{5, 1, -7, 1, 6}, Row{6, -2, -10, -2, -4},
          Row{7, -13, -13, -11, -8}, Row{128, -12, -9, -6, 4}, Row{254, 7, 0, 12, -2},
          Row{255, -1, -6, 0, -11}}) {
        const int *p = pattern + 4 * r.pair;
        EXPECT_EQ(r.x1, p[0]) << "pair " << r.pair;
        EXPECT_EQ(r.y1, p[1]) << "pair " << r.pair;
        EXPECT_EQ(r.x2, p[2]) << "pair " << r.pair;
        EXPECT_EQ(r.y2, p[3]) << "pair " << r.pair;
    }
    for (int pair = 0; pair < QL_ORB_PAIRS; ++pair) {
        const int *p = pattern + 4 * pair;
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(p[i], -13) << "pair " << pair;
            EXPECT_LE(p[i], 12) << "pair " << pair;
        }
        EXPECT_FALSE(p[0] == p[2] && p[1] == p[3]) << "pair " << pair;
    }
}

}  // namespace
