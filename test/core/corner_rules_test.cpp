// The corner detectors' host rules: the arc table of the segment test, the
// budgets, the borders below which an image has no corner, the Harris window
// length, capacity and count, and the smoothing windows.
#include <vision/corner_rules.hpp>

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <vector>

namespace {

// Bit 15 is a neighbour of bit 0, so 0x80FF joins bits 0 to 7 with bit 15 into a run of 9. Runs
// shorter than 9 read as 0: 0xFE01 joins seven bits with one, which makes 8.
TEST(CornerRules, ArcTableHoldsTheLongestCircularRuns) {
    const std::vector<std::pair<unsigned, int>> samples = {
        {0x01FF, 9},  {0x03FF, 10}, {0x80FF, 9},  {0xFF81, 10}, {0xFE01, 0},
        {0xFFFF, 16}, {0x00FF, 0},  {0x7FFF, 15}, {0xBFFF, 15}, {0x0000, 0}};
    for (const auto &s : samples) EXPECT_EQ(s.second, vision::fastArcRun(s.first)) << s.first;
    // The counts can be derived by hand. A run of exactly 9 fixes nine set bits and a clear bit at
    // either end, leaving 5 free bits: 16 starts * 32 = 512. A run of 15 has one clear bit, hence
    // 16 masks.
    std::map<int, int> counts;
    for (unsigned m = 0; m < 65536; ++m) ++counts[vision::fastArcRun(m)];
    const std::map<int, int> want = {{0, 64511}, {9, 512}, {10, 256}, {11, 128}, {12, 64},
                                     {13, 32},   {14, 16}, {15, 16},  {16, 1}};
    EXPECT_EQ(want, counts);
}

TEST(CornerRules, BudgetsAndBorders) {
    EXPECT_EQ(500u, vision::fastBudget(100, 100, 0.05f));
    // 7 * 9 * 0.1 is about 6.3, which the FAST budget rounds up to 7, whereas the SUSAN budget
    // below truncates to 6.
    EXPECT_EQ(7u, vision::fastBudget(7, 9, 0.1f));
    EXPECT_EQ(500u, vision::susanBudget(10000, 0.05f));
    EXPECT_EQ(6u, vision::susanBudget(63, 0.1f));
    EXPECT_EQ(3u, vision::fastEdge(0));
    EXPECT_EQ(7u, vision::fastEdge(7));
    // FAST needs 2 * edge + 4, SUSAN and Harris 2 * border + 3.
    EXPECT_FALSE(vision::fastHasCandidates(9, 100, 3));
    EXPECT_TRUE(vision::fastHasCandidates(10, 10, 3));
    EXPECT_FALSE(vision::susanHasCandidates(8, 100, 3));
    EXPECT_TRUE(vision::susanHasCandidates(9, 9, 3));
    EXPECT_FALSE(vision::harrisHasCandidates(100, 8, 3));
    EXPECT_TRUE(vision::harrisHasCandidates(9, 9, 3));
    // 65535 * 65537 is 2^32 - 1, the last count accepted; 65536 * 65536 is one more.
    EXPECT_TRUE(vision::planeFitsIndices(65535, 65537));
    EXPECT_FALSE(vision::planeFitsIndices(65536, 65536));
}

TEST(CornerRules, HarrisWindowCapacityAndCount) {
    EXPECT_EQ(5u, vision::harrisFilterLength(0, 1.0f));
    EXPECT_EQ(3u, vision::harrisFilterLength(0, 0.5f));
    EXPECT_EQ(29u, vision::harrisFilterLength(0, 5.0f));
    EXPECT_EQ(4u, vision::harrisFilterLength(4, 1.0f));
    EXPECT_EQ(3u, vision::harrisBorder(5));
    EXPECT_EQ(2000u, vision::harrisCornerLimit(10000));
    // The arguments are corners found, capacity and the caller's maximum, where 0 means no
    // maximum. The result never exceeds the corners found, even when 30 are requested.
    EXPECT_EQ(7u, vision::harrisCount(7, 10, 0));
    EXPECT_EQ(10u, vision::harrisCount(70, 10, 0));
    EXPECT_EQ(3u, vision::harrisCount(70, 10, 3));
    EXPECT_EQ(7u, vision::harrisCount(7, 10, 30));
}

TEST(CornerRules, SmoothingWindows) {
    std::vector<double> w(5);
    vision::harrisWindow(w.data(), 5, 1.0f);
    EXPECT_NEAR(1.0, std::accumulate(w.begin(), w.end(), 0.0), 1e-12);
    EXPECT_DOUBLE_EQ(w[0], w[4]);
    // The neighbour of the centre lies at distance 1, so with sigma 1 the ratio is exp(-1 / 2),
    // which normalising does not change.
    EXPECT_NEAR(std::exp(-0.5), w[1] / w[2], 1e-12);
    // Even length: the centre on the lower middle tap (offsets -1 .. 2).
    std::vector<double> even(4);
    vision::gaussianCoefficients(even.data(), 4, 1.0);
    EXPECT_DOUBLE_EQ(even[0], even[2]);
    EXPECT_GT(even[1], even[0]);
    // With so small a sigma the window comes out flat at one third per tap, not as a narrow peak.
    std::vector<float> flat(3);
    vision::harrisWindow(flat.data(), 3, 0.1f);
    for (float v : flat) EXPECT_FLOAT_EQ(1.0f / 3.0f, v);
}

}  // namespace
