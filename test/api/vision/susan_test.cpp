// SUSAN corners in both libraries against a direct host response and
// suppression: blocks of rectangles in every accepted type and several
// radii, budgets, views, images too small to hold a corner, radius 0, and
// the entry's refusals in their order.
#include "corner_util.hpp"

namespace {

using namespace cornertest;

// The response stored in T: integers truncated toward zero.
template <typename T>
double stored(float v) {
    if constexpr (std::is_same<T, Bool8>::value)
        return double(static_cast<signed char>(v));
    else
        return double(static_cast<T>(v));
}

template <typename T>
std::vector<Corner> hostSusan(const std::vector<float> &img, dim_t d0, dim_t d1, int radius,
                              float t, float g, unsigned edge) {
    std::vector<double> resp(img.size(), 0.0);
    const dim_t e = edge;
    for (dim_t y = e; y < d1 - e; ++y)
        for (dim_t x = e; x < d0 - e; ++x) {
            const float c = img[size_t(y * d0 + x)];
            float sum = 0.0f;
            for (int i = -radius; i <= radius; ++i)
                for (int j = -radius; j <= radius; ++j) {
                    if (i * i + j * j >= radius * radius) continue;
                    const float m = img[size_t((y + j) * d0 + x + i)];
                    sum += std::exp(-std::pow((m - c) / t, 6.0f));
                }
            resp[size_t(y * d0 + x)] = stored<T>(sum < g ? g - sum : 0.0f);
        }
    std::vector<Corner> out;
    for (dim_t y = e + 1; y <= d1 - e - 2; ++y)
        for (dim_t x = e + 1; x <= d0 - e - 2; ++x) {
            const double v = resp[size_t(y * d0 + x)];
            bool keep = true;
            for (int b = -1; b <= 1; ++b)
                for (int a = -1; a <= 1; ++a)
                    if ((a || b) && resp[size_t((y + b) * d0 + x + a)] >= v) keep = false;
            if (keep) out.push_back({float(x), float(y), float(v)});
        }
    return out;
}

std::vector<Corner> detect(ql_array in, unsigned radius, float t, float g, float ratio,
                           unsigned edge) {
    List list;
    EXPECT_EQ(QL_SUCCESS, ql_susan(list.out(), in, radius, t, g, ratio, edge)) << lastError();
    return list.get() ? cornersOf(list) : std::vector<Corner>{};
}

// Every radius in every type (each radius builds a program of its own in the
// OpenCL library).
template <typename T>
void matchesHostInEveryCase() {
    const dim_t d0 = 77, d1 = 64;
    const std::vector<float> img = blocks(d0, d1, 25, 5);
    const Handle in = imageOf<T>(img, {d0, d1});
    struct Case {
        unsigned radius;
        float t, g;
        unsigned edge;
    };
    for (const Case &c :
         {Case{3, 10, 18, 3}, Case{2, 5, 7, 4}, Case{5, 20, 60, 6}, Case{9, 10, 150, 9}}) {
        SCOPED_TRACE(std::string(typeid(T).name()) + " radius " + std::to_string(c.radius));
        const std::vector<Corner> want = hostSusan<T>(img, d0, d1, int(c.radius), c.t, c.g, c.edge);
        EXPECT_FALSE(want.empty());
        EXPECT_EQ("", sameCorners(want, detect(in, c.radius, c.t, c.g, 1.0f, c.edge), 1e-4f));
    }
}

TEST(SusanCorners, MatchTheHostResponseInEveryType) {
    matchesHostInEveryCase<float>();
    matchesHostInEveryCase<double>();
    matchesHostInEveryCase<Bool8>();
    matchesHostInEveryCase<int>();
    matchesHostInEveryCase<unsigned>();
    matchesHostInEveryCase<unsigned char>();
    matchesHostInEveryCase<short>();
    matchesHostInEveryCase<unsigned short>();
}

TEST(SusanCorners, FindTheCornersOfASquare) {
    const dim_t d = 40;
    std::vector<float> img(size_t(d * d), 0.0f);
    for (dim_t y = 12; y < 28; ++y)
        for (dim_t x = 10; x < 30; ++x) img[size_t(y * d + x)] = 100.0f;
    const Handle in = imageOf<float>(img, {d, d});
    const std::vector<Corner> got = detect(in, 3, 10, 18, 1.0f, 3);
    EXPECT_EQ("", sameCorners(hostSusan<float>(img, d, d, 3, 10, 18, 3), got));
    // Each of the four corners of the square is found next to it.
    for (const auto &corner : {std::make_pair(10, 12), std::make_pair(29, 12),
                               std::make_pair(10, 27), std::make_pair(29, 27)}) {
        EXPECT_TRUE(std::any_of(got.begin(), got.end(),
                                [&](const Corner &c) {
                                    return std::abs(c.x - corner.first) <= 1 &&
                                           std::abs(c.y - corner.second) <= 1;
                                }))
            << corner.first << ", " << corner.second;
    }
}

// A flat 12 x 1048600 image with one bright rectangle near column 1000000:
// the response grid has more than 65535 rows of blocks (the CUDA library
// folds them into its x). The corners are those of a small image holding
// the same rectangle, shifted along.
TEST(SusanCorners, FindCornersFarAlongATallImage) {
    const dim_t d0 = 12, d1 = 1048600, first = 1000000 - 10;
    std::vector<Corner> want =
        hostSusan<unsigned char>(withRectangle(d0, 30, 0.0f, 3, 8, 10, 20), d0, 30, 2, 5, 7, 2);
    ASSERT_FALSE(want.empty());
    for (Corner &c : want) c.y += float(first);
    const Handle in =
        imageOf<unsigned char>(withRectangle(d0, d1, 0.0f, 3, 8, first + 10, first + 20), {d0, d1});
    EXPECT_EQ("", sameCorners(want, detect(in, 2, 5, 7, 1.0f, 2)));
}

// SUSAN's x is the position along dimension 0 and y along dimension 1 (the
// other detectors give x as the column): on a 30 x 60 image, a block over
// dimension-0 positions 8 to 19 and dimension-1 positions 30 to 49 has its
// corners near x 8 or 19, y 30 or 49, and none at an x beyond 29.
TEST(SusanCorners, GiveXAlongDimensionZero) {
    const dim_t d0 = 30, d1 = 60;
    std::vector<float> img(size_t(d0 * d1), 0.0f);
    for (dim_t j = 30; j < 50; ++j)
        for (dim_t i = 8; i < 20; ++i) img[size_t(j * d0 + i)] = 100.0f;
    const Handle in = imageOf<float>(img, {d0, d1});
    const std::vector<Corner> got = detect(in, 3, 10, 18, 1.0f, 3);
    ASSERT_FALSE(got.empty());
    for (const Corner &c : got) EXPECT_LT(c.x, float(d0)) << c.x << ", " << c.y;
    for (const auto &corner : {std::make_pair(8, 30), std::make_pair(19, 30), std::make_pair(8, 49),
                               std::make_pair(19, 49)}) {
        EXPECT_TRUE(std::any_of(got.begin(), got.end(),
                                [&](const Corner &c) {
                                    return std::abs(c.x - corner.first) <= 1 &&
                                           std::abs(c.y - corner.second) <= 1;
                                }))
            << corner.first << ", " << corner.second;
    }
}

TEST(SusanCorners, GiveAnEmptyListWithoutAPixelToReport) {
    struct Case {
        dim_t d0, d1;
        unsigned radius, edge;
    };
    // Extents 2 * edge and 2 * edge + 1, admitted through the other extent;
    // 2 * edge + 2; radius 0 (every response the same); a flat image.
    for (const Case &c :
         {Case{8, 64, 3, 4}, Case{64, 9, 3, 4}, Case{10, 64, 3, 4}, Case{64, 64, 0, 3}}) {
        SCOPED_TRACE(std::to_string(c.d0) + " x " + std::to_string(c.d1));
        const Handle in = imageOf<float>(blocks(c.d0, c.d1, 20, 9), {c.d0, c.d1});
        EXPECT_TRUE(detect(in, c.radius, 10, 18, 1.0f, c.edge).empty());
    }
    const Handle flat = imageOf<float>(std::vector<float>(64 * 64, 3.0f), {64, 64});
    EXPECT_TRUE(detect(flat, 3, 10, 30, 1.0f, 3).empty());
}

TEST(SusanCorners, KeepAtMostTheBudgetAndReadViews) {
    const dim_t d0 = 80, d1 = 80;
    const std::vector<float> img = blocks(d0, d1, 40, 13);
    const Handle in = imageOf<float>(img, {d0, d1});
    const std::vector<Corner> all = hostSusan<float>(img, d0, d1, 3, 10, 18, 3);
    ASSERT_GT(all.size(), 20u);
    // Budgets below, at and above the number found (ratio * 6400, truncated).
    for (const size_t budget : {size_t(20), all.size(), all.size() + 50}) {
        const float ratio = (float(budget) + 0.5f) / 6400.0f;
        const std::vector<Corner> got = detect(in, 3, 10, 18, ratio, 3);
        EXPECT_EQ(std::min(budget, all.size()), got.size());
        EXPECT_TRUE(subsetOf(got, all));
    }
    const Handle view = viewOf<float>(in, {{1, 79, 2}, {0, 79, 1}});
    std::vector<float> dense;
    for (dim_t y = 0; y < d1; ++y)
        for (dim_t x = 1; x < d0; x += 2) dense.push_back(img[size_t(y * d0 + x)]);
    EXPECT_EQ("", sameCorners(hostSusan<float>(dense, 40, 80, 3, 10, 18, 3),
                              detect(view, 3, 10, 18, 1.0f, 3)));
}

// u8 noise over 256 x 256 (integer responses), cut by a budget or not: two
// runs give the same corners in the same order, the host's ranked first
// ones (by decreasing response, equal responses by position along
// dimension 1, then along dimension 0, which is SUSAN's y, then x); f32
// responses in the same order every run.
TEST(SusanCorners, KeepTheSameCornersInTheSameOrderEveryRun) {
    const dim_t d = 256;
    const std::vector<float> img = noise(d, d, 23);
    const Handle bytes = imageOf<unsigned char>(img, {d, d});
    const Handle floats = imageOf<float>(img, {d, d});
    const std::vector<Corner> all = hostSusan<unsigned char>(img, d, d, 3, 40, 20, 3);
    ASSERT_GT(all.size(), size_t(d * d / 100));
    for (const float ratio : {0.01f, 1.0f}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        const size_t budget = size_t(float(d * d) * ratio);
        const std::vector<Corner> first = detect(bytes, 3, 40, 20, ratio, 3);
        EXPECT_EQ("", sameList(rankedFirst(all, budget, false), first));
        EXPECT_EQ("", sameList(first, detect(bytes, 3, 40, 20, ratio, 3)));
        const std::vector<Corner> real = detect(floats, 3, 40, 20, ratio, 3);
        EXPECT_FALSE(real.empty());
        EXPECT_LE(real.size(), budget);
        EXPECT_EQ("", inRankOrder(real, false));
        EXPECT_EQ("", sameList(real, detect(floats, 3, 40, 20, ratio, 3)));
    }
}

// On an integer image the response is held in the image's type, truncated
// toward zero before the maxima are taken (vision.h): u8 noise gives whole
// scores of at least 1 (a response below 1 is none) at the host's corners
// of the truncated responses, and other corners than its f32 copy, whose
// scores keep their fractions.
TEST(SusanCorners, RankIntegerImagesByTheTruncatedResponse) {
    const dim_t d = 64;
    const std::vector<float> img = noise(d, d, 5);
    const std::vector<Corner> bytes = detect(imageOf<unsigned char>(img, {d, d}), 3, 40, 20, 1, 3);
    const std::vector<Corner> floats = detect(imageOf<float>(img, {d, d}), 3, 40, 20, 1, 3);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ("", sameCorners(hostSusan<unsigned char>(img, d, d, 3, 40, 20, 3), bytes));
    for (const Corner &c : bytes) {
        EXPECT_EQ(std::trunc(c.score), c.score) << c.x << ", " << c.y;
        EXPECT_GE(c.score, 1.0f) << c.x << ", " << c.y;
    }
    EXPECT_TRUE(std::any_of(floats.begin(), floats.end(),
                            [](const Corner &c) { return std::trunc(c.score) != c.score; }));
    EXPECT_NE("", sameCorners(floats, bytes));
}

TEST(SusanCorners, RefuseBadArgumentsInTheirOrder) {
    const Handle image = imageOf<float>(blocks(20, 20, 5, 1), {20, 20});
    const Handle colour = imageOf<float>(std::vector<float>(64 * 64 * 3, 1.0f), {64, 64, 3});
    const Handle column = imageOf<float>(std::vector<float>(100, 1.0f), {100, 1});
    const Handle narrow = imageOf<float>(std::vector<float>(500, 1.0f), {5, 100});
    const Handle small = imageOf<float>(std::vector<float>(30, 1.0f), {5, 6});
    const Handle wide = hostArray(std::vector<long long>(400, 1), {20, 20});
    const Handle large = imageOf<float>(blocks(128, 96, 10, 2), {128, 96});
    const ql_err arg = QL_ERR_INVALID_ARGUMENT;
    struct Case {
        ql_array in;
        unsigned radius;
        float t, g, ratio;
        unsigned edge;
        ql_err code;
    };
    for (const Case &c :
         {Case{colour, 3, 10, 18, 1, 3, arg}, Case{column, 3, 10, 18, 1, 3, arg},
          Case{image, 10, 10, 18, 1, 10, arg}, Case{image, 5, 10, 18, 1, 3, arg},
          Case{image, 3, 0, 18, 1, 3, arg}, Case{image, 3, NAN, 18, 1, 3, arg},
          Case{image, 3, 10, 0, 1, 3, arg}, Case{image, 3, 10, 18, 0, 3, arg},
          Case{image, 3, 10, 18, -1, 3, arg}, Case{image, 3, 10, 18, 1.5f, 3, arg},
          Case{small, 3, 10, 18, 1, 3, arg},
          // 2 * edge + 1 of these edges wraps to 1 and 11 in 32 bits.
          Case{large, 3, 10, 18, 1, 2147483648u, arg}, Case{large, 3, 10, 18, 1, 2147483653u, arg},
          Case{wide, 3, 10, 18, 1, 3, QL_ERR_UNSUPPORTED_TYPE},
          Case{narrow, 3, 10, 18, 1, 3, QL_SUCCESS}, Case{image, 0, 10, 18, 1, 3, QL_SUCCESS}}) {
        List list;
        EXPECT_EQ(c.code, ql_susan(list.out(), c.in, c.radius, c.t, c.g, c.ratio, c.edge));
        EXPECT_EQ(c.code == QL_SUCCESS, list.get() != nullptr);
    }
}

}  // namespace
