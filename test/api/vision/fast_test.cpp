// FAST corners in both libraries against a direct host segment test: blocks
// of rectangles and single bright pixels in every accepted type, infinite
// pixels, with and without suppression, every arc length, narrow borders,
// budgets, the order of the corners, views, three-dimensional images,
// images too small to hold a corner, and the entry's refusals in their
// order.
#include "corner_util.hpp"

#include <algorithm>
#include <limits>

namespace {

using namespace cornertest;

int circleJ(int k) { return std::max(-3, std::min(3, std::min(k - 4, 12 - k))); }
int circleI(int k) { return circleJ((k + 4) & 15); }

// The longest circular run of set bits of a 16-bit mask.
int longestRun(unsigned m) {
    int best = 0;
    for (int start = 0; start < 16; ++start) {
        int run = 0;
        while (run < 16 && (m >> ((start + run) & 15) & 1u)) ++run;
        best = std::max(best, run);
    }
    return best;
}

// The FAST result by its definition: corners at [e + 2, d - e - 2] with
// e = max(edge, 3), a circle pixel brighter when exactly v - p >= thr
// (in double, exact for the values of these images) and darker when
// p - v >= thr, the score the larger of the summed excesses, each rounded to
// float; a score of 0 is a corner's.
template <typename V>
std::vector<Corner> hostFast(const std::vector<V> &img, dim_t d0, dim_t d1, float thr, int arc,
                             bool nonMax, unsigned edge) {
    const dim_t e = std::max<dim_t>(edge, 3);
    const float none = -1.0f;
    std::vector<float> score(img.size(), none);
    for (dim_t j = e; j < d1 - e; ++j)
        for (dim_t i = e; i < d0 - e; ++i) {
            const double p = double(img[size_t(j * d0 + i)]);
            unsigned bright = 0, dark = 0;
            float sb = 0, sd = 0;
            for (int k = 0; k < 16; ++k) {
                const double v = double(img[size_t((j + circleJ(k)) * d0 + i + circleI(k))]);
                const float w = float(std::fabs(v - p) - thr);
                if (v - p >= thr) bright |= 1u << k, sb += w;
                if (p - v >= thr) dark |= 1u << k, sd += w;
            }
            if (longestRun(bright) >= arc || longestRun(dark) >= arc)
                score[size_t(j * d0 + i)] = std::max(sb, sd);
        }
    std::vector<Corner> out;
    for (dim_t j = e + 2; j <= d1 - e - 2; ++j)
        for (dim_t i = e + 2; i <= d0 - e - 2; ++i) {
            const float v = score[size_t(j * d0 + i)];
            if (v == none) continue;
            bool keep = true;
            if (nonMax)
                for (int b = -1; b <= 1; ++b)
                    for (int a = -1; a <= 1; ++a)
                        if ((a || b) && score[size_t((j + b) * d0 + i + a)] >= v) keep = false;
            if (keep) out.push_back({float(j), float(i), v});
        }
    return out;
}

template <typename T>
std::vector<Corner> detect(ql_array in, float thr, unsigned arc, bool nonMax, float ratio,
                           unsigned edge) {
    List list;
    EXPECT_EQ(QL_SUCCESS, ql_fast(list.out(), in, thr, arc, nonMax, ratio, edge)) << lastError();
    return list.get() ? cornersOf(list) : std::vector<Corner>{};
}

// Every case in f32; one in the other types (each case builds programs of
// its own in the OpenCL library).
template <typename T>
void matchesHostInEveryCase(size_t cases) {
    const dim_t d0 = 83, d1 = 71;
    const std::vector<float> img = blocks(d0, d1, 40, 7);
    const Handle in = imageOf<T>(img, {d0, d1});
    struct Case {
        float thr;
        unsigned arc;
        bool nonMax;
        unsigned edge;
    };
    // The second case's threshold is a step between the rectangles' values:
    // many corners have an excess of exactly the threshold, score 0.
    const std::vector<Case> all = {
        Case{5, 9, true, 3},   Case{10, 9, false, 3}, Case{5, 9, false, 3},  Case{15, 12, true, 4},
        Case{5, 16, false, 3}, Case{25, 10, true, 0}, Case{5, 11, false, 20}};
    for (const Case &c : std::vector<Case>(all.begin(), all.begin() + cases)) {
        SCOPED_TRACE(std::string(typeid(T).name()) + " arc " + std::to_string(c.arc) + " edge " +
                     std::to_string(c.edge) + (c.nonMax ? " nonmax" : ""));
        const std::vector<Corner> want = hostFast(img, d0, d1, c.thr, int(c.arc), c.nonMax, c.edge);
        EXPECT_FALSE(want.empty());
        const std::vector<Corner> got = detect<T>(in, c.thr, c.arc, c.nonMax, 1.0f, c.edge);
        EXPECT_EQ("", sameCorners(want, got));
        EXPECT_EQ("", inRankOrder(got, true));
    }
}

TEST(FastCorners, MatchTheHostSegmentTestInEveryType) {
    matchesHostInEveryCase<float>(7);
    matchesHostInEveryCase<double>(2);
    matchesHostInEveryCase<Bool8>(2);
    matchesHostInEveryCase<int>(2);
    matchesHostInEveryCase<unsigned>(2);
    matchesHostInEveryCase<unsigned char>(2);
    matchesHostInEveryCase<short>(2);
    matchesHostInEveryCase<unsigned short>(2);
}

// "At least thr" at its bounds: a centre whose circle is exactly thr darker
// is a corner of score 0, one more makes 16 x 1; on images of large values
// (where p + thr rounds to p) and in the 32-bit integer types (which float
// does not hold) the test is exact: a square exactly thr off its background
// gives corners of score 0 around it, a square of 0 the host's corners, and
// no flat pixel is a corner.
TEST(FastCorners, TestAtLeastTheThresholdExactlyAtAnyMagnitude) {
    struct Case {
        const char *name;
        ql_dtype type;
        double background, square, thr;
        dim_t d, side;  // a d x d image, the square of side pixels at its middle
        float centre;   // side 0: the score of the single centre pixel
    };
    const Case cases[] = {
        {"u8 excess exactly thr", u8, 100, 120, 20, 11, 0, 0.0f},
        {"u8 excess thr + 1", u8, 99, 120, 20, 11, 0, 16.0f},
        {"f32 2e8, square of 0", f32, 2e8, 0, 4, 40, 6, 0},
        {"f64 1e17, square of 0", f64, 1e17, 0, 4, 40, 6, 0},
        {"u32 square exactly thr below", u32, 4e9, 4e9 - 4, 4, 40, 6, 0},
        {"s32 square exactly thr above", s32, -2e9, -2e9 + 4, 4, 40, 6, 0},
        {"f32 flat 2e8", f32, 2e8, 2e8, 4, 40, 6, 0},
        {"f64 flat 1e17", f64, 1e17, 1e17, 4, 40, 6, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // side 0: a single centre pixel of value background on a field of
        // square, else a square on a field of background.
        std::vector<double> img(size_t(c.d * c.d), c.side == 0 ? c.square : c.background);
        const dim_t lo = (c.d - c.side) / 2;
        if (c.side == 0) img[size_t((c.d / 2) * c.d + c.d / 2)] = c.background;
        for (dim_t j = lo; j < lo + c.side; ++j)
            for (dim_t i = lo; i < lo + c.side; ++i) img[size_t(j * c.d + i)] = c.square;
        const Handle in = [&] {
            switch (c.type) {
                case u8:
                    return imageOf<unsigned char>(img, {c.d, c.d});
                case f32:
                    return imageOf<float>(img, {c.d, c.d});
                case f64:
                    return imageOf<double>(img, {c.d, c.d});
                case u32:
                    return imageOf<unsigned>(img, {c.d, c.d});
                default:
                    return imageOf<int>(img, {c.d, c.d});
            }
        }();
        const std::vector<Corner> want =
            rankedFirst(hostFast(img, c.d, c.d, float(c.thr), 9, false, 3), img.size(), true);
        EXPECT_EQ(c.background == c.square, want.empty());
        if (c.side == 0) {
            const float at = float(c.d / 2);
            EXPECT_EQ("", sameList({{at, at, c.centre}}, want));
        }
        const std::vector<Corner> got = detect<float>(in, float(c.thr), 9, false, 1.0f, 3);
        EXPECT_EQ("", sameList(want, got));
        for (const Corner &k : got) EXPECT_GE(k.score, 0.0f);
    }
}

// Uniform u8 noise over 256 x 256 (integer scores, exact in every library
// and form), with and without suppression, cut by a budget or not: two runs
// give the same corners in the same order, the host's ranked first ones.
TEST(FastCorners, KeepTheSameCornersInTheSameOrderEveryRun) {
    const dim_t d = 256;
    const std::vector<float> img = noise(d, d, 21);
    const Handle bytes = imageOf<unsigned char>(img, {d, d});
    const Handle floats = imageOf<float>(img, {d, d});
    struct Case {
        bool nonMax;
        float ratio;
    };
    for (const Case &c :
         {Case{false, 0.01f}, Case{true, 0.01f}, Case{false, 1.0f}, Case{true, 1.0f}}) {
        SCOPED_TRACE(std::string(c.nonMax ? "nonmax" : "all") + " ratio " +
                     std::to_string(c.ratio));
        const size_t budget = size_t(std::ceil(c.ratio * float(d * d)));
        const std::vector<Corner> all = hostFast(img, d, d, 20.0f, 9, c.nonMax, 3);
        ASSERT_GT(all.size(), size_t(d * d / 100));
        const std::vector<Corner> want = rankedFirst(all, budget, true);
        for (ql_array in : {bytes.get(), floats.get()}) {
            const std::vector<Corner> first = detect<float>(in, 20.0f, 9, c.nonMax, c.ratio, 3);
            EXPECT_EQ("", sameList(want, first));
            EXPECT_EQ("", sameList(first, detect<float>(in, 20.0f, 9, c.nonMax, c.ratio, 3)));
        }
    }
}

TEST(FastCorners, FindASingleBrightPixelAtItsRowAndColumn) {
    const dim_t d0 = 40, d1 = 50;
    std::vector<float> img(size_t(d0 * d1), 0.0f);
    img[size_t(20 * d0 + 10)] = 50.0f;  // row 10, column 20
    const Handle in = imageOf<float>(img, {d0, d1});
    const std::vector<Corner> got = detect<float>(in, 10.0f, 9, true, 1.0f, 3);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(20.0f, got[0].x);
    EXPECT_EQ(10.0f, got[0].y);
    EXPECT_FLOAT_EQ(16 * 40.0f, got[0].score);
}

// Corners of one score rank by their position (column times the rows, plus
// the row): single bright pixels of one value, all at positions below 2^16
// but one beyond, so that every rank key but one shares the digit of bits
// 16 to 23; that digit alone puts the far corner last, and the list keeps
// the rank order when the whole of it is returned and when a budget keeps
// only the first.
TEST(FastCorners, RankEqualScoresByPositionWhereOneKeyDiffersInADigit) {
    const dim_t d0 = 300, d1 = 300;
    std::vector<float> img(size_t(d0 * d1), 0.0f);
    for (dim_t j : {12, 40, 77, 150, 211})
        for (dim_t i : {20, 95, 180, 260}) img[size_t(j * d0 + i)] = 50.0f;
    img[size_t(250 * d0 + 30)] = 50.0f;  // position 75030: bit 16 set
    const Handle in = imageOf<float>(img, {d0, d1});
    std::vector<Corner> ranked = hostFast(img, d0, d1, 10.0f, 9, true, 3);
    ASSERT_EQ(21u, ranked.size());
    std::sort(ranked.begin(), ranked.end(),
              [](const Corner &a, const Corner &b) { return rankedBefore(a, b, true); });
    EXPECT_EQ(250.0f, ranked.back().x);
    for (const float ratio : {1.0f, 0.0002f}) {  // all, or the first 18 (of 90000 pixels)
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        const std::vector<Corner> got = detect<float>(in, 10.0f, 9, true, ratio, 3);
        const size_t budget =
            std::min(ranked.size(), size_t(std::ceil(double(ratio) * double(d0 * d1))));
        EXPECT_EQ("",
                  sameCorners(std::vector<Corner>(ranked.begin(), ranked.begin() + budget), got));
        EXPECT_EQ("", inRankOrder(got, true));
    }
}

// Where corners are reported, as vision.h states it: with e = max(edge, 3),
// at indices e + 2 to n - e - 2 along each dimension. A single bright pixel
// is a corner wherever its circle lies inside the image; one at each index
// just inside and just outside the reported range, on every side, is found
// exactly where the range holds it.
TEST(FastCorners, ReportOnlyFromEdgePlusTwoToTheLastButEdgePlusOne) {
    const dim_t d0 = 40, d1 = 50;
    for (unsigned edge : {0u, 3u, 6u}) {
        SCOPED_TRACE("edge " + std::to_string(edge));
        const int e = int(std::max(edge, 3u));
        // (row along dimension 0, column along dimension 1, reported)
        const struct {
            int i, j;
            bool reported;
        } dots[] = {{e + 1, 12, false},          {e + 2, 30, true},
                    {int(d0) - e - 2, 20, true}, {int(d0) - e - 1, 40, false},
                    {12, e + 1, false},          {28, e + 2, true},
                    {20, int(d1) - e - 2, true}, {30, int(d1) - e - 1, false}};
        std::vector<float> img(size_t(d0 * d1), 0.0f);
        for (const auto &d : dots) img[size_t(d.j * d0 + d.i)] = 50.0f;
        const Handle in = imageOf<float>(img, {d0, d1});
        std::vector<Corner> want;
        for (const auto &d : dots)
            if (d.reported) want.push_back({float(d.j), float(d.i), 16 * 40.0f});
        EXPECT_EQ("", sameCorners(want, detect<float>(in, 10.0f, 9, true, 1.0f, edge)));
    }
}

// A 16 x 1100000 image: the detector's grid has more than 65535 rows of
// blocks (the CUDA library folds them into its x); a corner near column
// 1000000 is still scored and found where it is, and nothing else.
TEST(FastCorners, FindACornerFarAlongATallImage) {
    const dim_t d0 = 16, d1 = 1100000;
    std::vector<float> img(size_t(d0 * d1), 0.0f);
    img[size_t(1000003 * d0 + 8)] = 50.0f;  // row 8, column 1000003
    const Handle in = imageOf<unsigned char>(img, {d0, d1});
    const std::vector<Corner> got = detect<unsigned char>(in, 10.0f, 9, true, 1.0f, 3);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(1000003.0f, got[0].x);
    EXPECT_EQ(8.0f, got[0].y);
    EXPECT_FLOAT_EQ(16 * 40.0f, got[0].score);
}

// Uniform u8 noise over 130 x 130, suppression on: corners lie on the last
// rows and columns of every 64 x 64 tile, where the suppression reads the
// scores of the row and column past the tile.
TEST(FastCorners, MatchTheHostSegmentTestOnNoise) {
    const dim_t d0 = 130, d1 = 130;
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> dist(0, 255);
    std::vector<float> img(size_t(d0 * d1));
    for (float &v : img) v = float(dist(gen));
    const Handle in = imageOf<unsigned char>(img, {d0, d1});
    const std::vector<Corner> want = hostFast(img, d0, d1, 20.0f, 9, true, 3);
    EXPECT_EQ("", sameCorners(want, detect<unsigned char>(in, 20.0f, 9, true, 1.0f, 3)));
}

// Lone corners on a flat image, one in each 16 x 16 cell: a centre whose
// circle positions s to s + arc - 1 (mod 16) are brighter or darker, the
// others as the centre, for every start s and both signs, each at every
// place of eight along dimension 0. At most places the corner is the only
// pixel of its eight with a brighter or darker circle position, so a search
// that passes over eights by a cheaper test first (of some of the circle's
// positions) must still keep every such corner.
TEST(FastCorners, FindLoneCornersOfEveryArcAtEveryPlace) {
    const dim_t cell = 16, d0 = 16 * cell, d1 = 16 * cell;
    for (int arc : {9, 12}) {
        SCOPED_TRACE("arc " + std::to_string(arc));
        std::vector<float> img(size_t(d0 * d1), 100.0f);
        for (dim_t q = 0; q < (d0 / cell) * (d1 / cell); ++q) {
            const int start = int(q % 16);
            const float level = (q / 16) % 2 ? 160.0f : 40.0f;
            const dim_t ci = (q % (d0 / cell)) * cell + 4 + (q / 32) % 8;
            const dim_t cj = (q / (d0 / cell)) * cell + 7;
            for (int k = start; k < start + arc; ++k)
                img[size_t((cj + circleJ(k & 15)) * d0 + ci + circleI(k & 15))] = level;
        }
        const Handle in = imageOf<unsigned char>(img, {d0, d1});
        for (bool nonMax : {true, false}) {
            const std::vector<Corner> want = hostFast(img, d0, d1, 20.0f, arc, nonMax, 3);
            EXPECT_EQ("", sameCorners(want, detect<unsigned char>(in, 20.0f, unsigned(arc), nonMax,
                                                                  1.0f, 3)));
        }
    }
}

// 8-bit images whose pixels crowd at 0 and 255 among noise, at thresholds
// whole and fractional, from below 1 to past 255, on widths whose tile rows
// are shorter than sixteen pixels, a little longer, and of a full tile and a
// short one: the corners, scores and order are the host's, and those of the
// same values as f32 (which the 8-bit test of the CPU form must match).
TEST(FastCorners, ScoreEightBitPixelsAsTheirValuesAtEveryThreshold) {
    struct Size {
        dim_t d0, d1;
    };
    for (const Size size : {Size{20, 40}, Size{30, 33}, Size{90, 75}}) {
        std::mt19937 gen(unsigned(size.d0));
        std::vector<float> img(size_t(size.d0 * size.d1));
        for (float &v : img) {
            const unsigned r = gen() % 8;
            v = r == 0 ? 0.0f : r == 1 ? 255.0f : float(gen() % 256);
        }
        const Handle bytes = imageOf<unsigned char>(img, {size.d0, size.d1});
        const Handle floats = imageOf<float>(img, {size.d0, size.d1});
        for (const float thr : {0.25f, 1.0f, 20.0f, 20.5f, 127.75f, 254.5f, 255.0f, 255.5f, 1e3f})
            for (const int arc : {9, 16})
                for (const bool nonMax : {true, false}) {
                    SCOPED_TRACE(::testing::Message()
                                 << size.d0 << " x " << size.d1 << " thr " << thr << " arc " << arc
                                 << (nonMax ? " nonmax" : ""));
                    const std::vector<Corner> all =
                        hostFast(img, size.d0, size.d1, thr, arc, nonMax, 3);
                    const std::vector<Corner> got =
                        detect<unsigned char>(bytes, thr, unsigned(arc), nonMax, 1.0f, 3);
                    EXPECT_EQ("", sameList(rankedFirst(all, all.size(), true), got));
                    EXPECT_EQ(
                        "",
                        sameList(detect<float>(floats, thr, unsigned(arc), nonMax, 1.0f, 3), got));
                }
    }
}

TEST(FastCorners, GiveAnEmptyListForFlatOrTooSmallImages) {
    // Flat: nothing to find. Extents 2 * edge and 2 * edge + 1 (edge 4): the
    // entry admits them through the other extent, and no pixel can be a
    // corner; a corner needs 2 * max(edge, 3) + 4.
    struct Case {
        dim_t d0, d1;
        unsigned edge;
        bool flat;
    };
    for (const Case &c : {Case{64, 64, 3, true}, Case{8, 64, 4, false}, Case{64, 9, 4, false},
                          Case{9, 9, 0, false}, Case{11, 64, 4, false}}) {
        SCOPED_TRACE(std::to_string(c.d0) + " x " + std::to_string(c.d1));
        std::vector<float> img =
            c.flat ? std::vector<float>(size_t(c.d0 * c.d1), 7.0f) : blocks(c.d0, c.d1, 30, 3);
        if (!c.flat) img[size_t((c.d1 / 2) * c.d0 + c.d0 / 2)] = 200.0f;
        const Handle in = imageOf<float>(img, {c.d0, c.d1});
        EXPECT_TRUE(detect<float>(in, 5.0f, 9, false, 1.0f, c.edge).empty());
    }
}

// Infinite pixels compare exactly too. A pixel whose circle equals it is
// never a corner, at -inf as at +inf (inf - inf is no difference of thr),
// whether the rows are scored one pixel or eight at a time (11 and 40
// pixels wide); an infinite pixel among finite ones is a corner of
// infinite score; and blocks strewn with infinities of both signs give the
// host segment test's corners.
template <typename T>
void comparesInfinitiesExactly() {
    const float inf = std::numeric_limits<float>::infinity();
    for (const dim_t d0 : {11, 40})
        for (const float v : {-inf, inf}) {
            const std::vector<float> flat(size_t(d0 * 11), v);
            const Handle in = imageOf<T>(flat, {d0, 11});
            for (const bool nonMax : {false, true}) {
                SCOPED_TRACE(std::string(typeid(T).name()) + ", " + std::to_string(d0) +
                             " x 11 of " + std::to_string(v) + (nonMax ? ", nonmax" : ""));
                EXPECT_EQ("", sameCorners({}, detect<T>(in, 5.0f, 9, nonMax, 1.0f, 3)));
            }
        }
    for (const float v : {-inf, inf}) {
        std::vector<float> lone(121, 0.0f);
        lone[60] = v;
        const Handle in = imageOf<T>(lone, {11, 11});
        EXPECT_EQ("", sameCorners({{5, 5, inf}}, detect<T>(in, 5.0f, 9, true, 1.0f, 3)))
            << typeid(T).name() << ", one pixel of " << v;
    }
    const dim_t d0 = 40, d1 = 24;
    std::vector<float> img = blocks(d0, d1, 12, 5);
    for (size_t i = 17; i < img.size(); i += 53) img[i] = i % 2 ? inf : -inf;
    const Handle in = imageOf<T>(img, {d0, d1});
    EXPECT_EQ("", sameCorners(hostFast(img, d0, d1, 5.0f, 9, false, 3),
                              detect<T>(in, 5.0f, 9, false, 1.0f, 3)))
        << typeid(T).name() << ", blocks with infinite pixels";
}

TEST(FastCorners, CompareInfinitePixelsExactly) {
    comparesInfinitiesExactly<float>();
    comparesInfinitiesExactly<double>();
}

TEST(FastCorners, KeepExactlyTheBudgetOfTheCornersFound) {
    const dim_t d0 = 100, d1 = 100;
    std::vector<float> img(size_t(d0 * d1), 0.0f);
    for (dim_t j = 8; j < d1 - 8; j += 6)
        for (dim_t i = 8; i < d0 - 8; i += 6) img[size_t(j * d0 + i)] = 60.0f;
    const Handle in = imageOf<float>(img, {d0, d1});
    const std::vector<Corner> all = hostFast(img, d0, d1, 10.0f, 9, true, 3);
    ASSERT_EQ(all.size(), detect<float>(in, 10.0f, 9, true, 1.0f, 3).size());
    // Ratios below, at and above the number found (ceil(ratio * 10000)).
    // The corners come in their rank order, and a budget keeps the first of
    // that order, whether the search ranked them itself or not.
    std::vector<Corner> ranked = all;
    std::sort(ranked.begin(), ranked.end(),
              [](const Corner &a, const Corner &b) { return rankedBefore(a, b, true); });
    for (const float ratio : {0.0125f, float(all.size()) / 10000.0f, 0.5f}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        const std::vector<Corner> got = detect<float>(in, 10.0f, 9, true, ratio, 3);
        const size_t budget = size_t(std::ceil(ratio * 10000.0f));
        EXPECT_EQ(std::min(budget, all.size()), got.size());
        EXPECT_TRUE(subsetOf(got, all));
        EXPECT_EQ("", inRankOrder(got, true));
        const std::vector<Corner> first(ranked.begin(),
                                        ranked.begin() + std::min(budget, ranked.size()));
        EXPECT_EQ("", sameCorners(first, got));
    }
}

TEST(FastCorners, ReadViewsAndTheFirstPlaneOfAStack) {
    const dim_t d0 = 90, d1 = 64;
    const std::vector<float> img = blocks(d0, d1, 30, 11);
    const Handle whole = imageOf<float>(img, {d0, d1});
    // Every second row of columns 4 to 59.
    const Handle view = viewOf<float>(whole, {{0, 89, 2}, {4, 59, 1}});
    std::vector<float> dense;
    for (dim_t j = 4; j < 60; ++j)
        for (dim_t i = 0; i < d0; i += 2) dense.push_back(img[size_t(j * d0 + i)]);
    EXPECT_EQ("", sameCorners(hostFast(dense, 45, 56, 5.0f, 9, true, 3),
                              detect<float>(view, 5.0f, 9, true, 1.0f, 3)));
    // A stack of two planes: the second (flat) plays no part.
    std::vector<float> stack = img;
    stack.resize(img.size() * 2, 10.0f);
    const Handle planes = imageOf<float>(stack, {d0, d1, 2});
    EXPECT_EQ("", sameCorners(hostFast(img, d0, d1, 5.0f, 9, true, 3),
                              detect<float>(planes, 5.0f, 9, true, 1.0f, 3)));
}

TEST(FastCorners, RefuseBadArgumentsInTheirOrder) {
    const Handle image = imageOf<float>(blocks(20, 20, 5, 1), {20, 20});
    const Handle tall = imageOf<float>(std::vector<float>(500, 1.0f), {100, 5});
    const Handle line = imageOf<float>(std::vector<float>(1000, 1.0f), {1000});
    const Handle wide = hostArray(std::vector<long long>(400, 1), {20, 20});
    const Handle large = imageOf<float>(blocks(128, 96, 10, 2), {128, 96});
    struct Case {
        ql_array in;
        float thr;
        unsigned arc;
        float ratio;
        unsigned edge;
        ql_err code;
    };
    for (const Case &c :
         {Case{image, 5, 9, 1, 10, QL_ERR_INVALID_ARGUMENT},
          Case{image, 0, 9, 1, 3, QL_ERR_INVALID_ARGUMENT},
          Case{image, NAN, 9, 1, 3, QL_ERR_INVALID_ARGUMENT},
          Case{image, 5, 8, 1, 3, QL_ERR_INVALID_ARGUMENT},
          Case{image, 5, 17, 1, 3, QL_ERR_INVALID_ARGUMENT},
          Case{image, 5, 9, 0, 3, QL_ERR_INVALID_ARGUMENT},
          Case{image, 5, 9, 1.5f, 3, QL_ERR_INVALID_ARGUMENT},
          Case{image, 5, 9, NAN, 3, QL_ERR_INVALID_ARGUMENT},
          // 2 * edge + 1 of these edges wraps to 1 and 11 in 32 bits.
          Case{large, 5, 9, 1, 2147483648u, QL_ERR_INVALID_ARGUMENT},
          Case{large, 5, 9, 1, 2147483653u, QL_ERR_INVALID_ARGUMENT},
          Case{line, 5, 9, 1, 3, QL_ERR_INVALID_SIZE},
          Case{wide, 5, 9, 1, 3, QL_ERR_UNSUPPORTED_TYPE}, Case{tall, 5, 9, 1, 3, QL_SUCCESS}}) {
        List list;
        EXPECT_EQ(c.code, ql_fast(list.out(), c.in, c.thr, c.arc, true, c.ratio, c.edge));
        EXPECT_EQ(c.code == QL_SUCCESS, list.get() != nullptr);
    }
}

}  // namespace
