// Harris corners in both libraries against a direct host computation of the
// same definition (derivatives, separable window, response, strict maxima):
// blocks of rectangles in f32 and f64, Gaussian and uniform windows, corner
// budgets below and above the number found, views, the window length rule,
// images too small to hold a corner, and the entry's refusals.
#include "corner_util.hpp"

namespace {

using namespace cornertest;

// The window: uniform below sigma 0.5, else the normalised Gaussian.
std::vector<double> window(unsigned len, float sigma) {
    std::vector<double> w(len, 1.0 / len);
    if (sigma < 0.5f) return w;
    double sum = 0;
    for (unsigned i = 0; i < len; ++i) {
        const double x = double(int(i) - int(len - 1) / 2);
        w[i] = std::exp(-x * x / (2.0 * sigma * sigma));
        sum += w[i];
    }
    for (double &v : w) v /= sum;
    return w;
}

// A separable pass along dim (0 or 1), zeros outside the image, odd window.
std::vector<double> smooth(const std::vector<double> &in, dim_t d0, dim_t d1,
                           const std::vector<double> &w) {
    const int h = int(w.size()) / 2;
    std::vector<double> mid(in.size(), 0.0), out(in.size(), 0.0);
    for (dim_t j = 0; j < d1; ++j)
        for (dim_t i = 0; i < d0; ++i)
            for (int k = -h; k <= h; ++k)
                if (i + k >= 0 && i + k < d0)
                    mid[size_t(j * d0 + i)] += w[size_t(k + h)] * in[size_t(j * d0 + i + k)];
    for (dim_t j = 0; j < d1; ++j)
        for (dim_t i = 0; i < d0; ++i)
            for (int k = -h; k <= h; ++k)
                if (j + k >= 0 && j + k < d1)
                    out[size_t(j * d0 + i)] += w[size_t(k + h)] * mid[size_t((j + k) * d0 + i)];
    return out;
}

std::vector<double> derivative(const std::vector<float> &img, dim_t d0, dim_t d1, bool alongRows) {
    std::vector<double> g(img.size());
    const dim_t n = alongRows ? d0 : d1, step = alongRows ? 1 : d0;
    for (dim_t j = 0; j < d1; ++j)
        for (dim_t i = 0; i < d0; ++i) {
            const dim_t p = alongRows ? i : j, at = j * d0 + i;
            const auto v = [&](dim_t q) { return double(img[size_t(at + (q - p) * step)]); };
            g[size_t(at)] = p == 0       ? v(1) - v(0)
                            : p == n - 1 ? v(p) - v(p - 1)
                                         : 0.5 * (v(p + 1) - v(p - 1));
        }
    return g;
}

// Every strict maximum of at least minResp, with its response.
std::vector<Corner> hostHarris(const std::vector<float> &img, dim_t d0, dim_t d1, unsigned len,
                               float sigma, float k, float minResp) {
    const std::vector<double> g0 = derivative(img, d0, d1, true),
                              g1 = derivative(img, d0, d1, false);
    std::vector<double> xx(img.size()), xy(img.size()), yy(img.size());
    for (size_t i = 0; i < img.size(); ++i) {
        xx[i] = g1[i] * g1[i];
        xy[i] = g1[i] * g0[i];
        yy[i] = g0[i] * g0[i];
    }
    const std::vector<double> w = window(len, sigma);
    xx = smooth(xx, d0, d1, w);
    xy = smooth(xy, d0, d1, w);
    yy = smooth(yy, d0, d1, w);
    std::vector<double> resp(img.size());
    for (size_t i = 0; i < img.size(); ++i)
        resp[i] = xx[i] * yy[i] - xy[i] * xy[i] - k * (xx[i] + yy[i]) * (xx[i] + yy[i]);
    const dim_t r = len / 2 + 2;
    std::vector<Corner> out;
    for (dim_t x = r; x < d1 - r; ++x)
        for (dim_t y = r; y < d0 - r; ++y) {
            const double v = resp[size_t(x * d0 + y)];
            bool keep = v >= minResp;
            for (int b = -1; b <= 1; ++b)
                for (int a = -1; a <= 1; ++a)
                    if ((a || b) && resp[size_t((x + b) * d0 + y + a)] >= v) keep = false;
            if (keep) out.push_back({float(x), float(y), float(v)});
        }
    return out;
}

std::vector<Corner> detect(ql_array in, unsigned maxCorners, float minResp, float sigma,
                           unsigned blockSize, float k) {
    List list;
    EXPECT_EQ(QL_SUCCESS, ql_harris(list.out(), in, maxCorners, minResp, sigma, blockSize, k))
        << lastError();
    return list.get() ? cornersOf(list) : std::vector<Corner>{};
}

template <typename T>
void matchesHost(float tolerance) {
    const dim_t d0 = 70, d1 = 61;
    const std::vector<float> img = blocks(d0, d1, 12, 21);
    const Handle in = imageOf<T>(img, {d0, d1});
    struct Case {
        float sigma;
        unsigned blockSize, len;
    };
    for (const Case &c :
         {Case{1.0f, 0, 5}, Case{0.1f, 3, 3}, Case{2.0f, 0, 11}, Case{0.2f, 7, 7}}) {
        SCOPED_TRACE(std::string(typeid(T).name()) + " window " + std::to_string(c.len));
        const float minResp = 2000.0f;
        const std::vector<Corner> want = hostHarris(img, d0, d1, c.len, c.sigma, 0.04f, minResp);
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(
            "", sameCorners(want, detect(in, 0, minResp, c.sigma, c.blockSize, 0.04f), tolerance));
    }
}

TEST(HarrisCorners, MatchTheHostResponseWithEachWindow) {
    matchesHost<float>(1e-3f);
    matchesHost<double>(1e-5f);
}

// A flat image 16 pixels across with one bright rectangle near pixel
// 1000000 along the other dimension. Along dimension 1 (16 x 1048600) the
// derivative and smoothing grids have more than 65535 rows of blocks, along
// dimension 0 (1048600 x 16) the response and suppression grids do (the CUDA
// library folds them into its x). The corners are those of a small image
// holding the same rectangle, shifted along.
TEST(HarrisCorners, FindCornersFarAlongALongImage) {
    const dim_t narrow = 16, small = 40, large = 1048600, first = 1000000 - 16;
    const float minResp = 2000.0f;
    for (const bool tall : {true, false}) {
        SCOPED_TRACE(tall ? "16 x 1048600" : "1048600 x 16");
        // The rectangle spans rows 5 to 10 and columns 16 to 23 of the small
        // tall image, transposed for the wide one.
        const auto image = [&](dim_t length, dim_t at) {
            return tall ? withRectangle(narrow, length, 10.0f, 5, 11, at + 16, at + 24)
                        : withRectangle(length, narrow, 10.0f, at + 16, at + 24, 5, 11);
        };
        const dim_t d0 = tall ? narrow : small, d1 = tall ? small : narrow;
        std::vector<Corner> want = hostHarris(image(small, 0), d0, d1, 3, 0.1f, 0.04f, minResp);
        ASSERT_FALSE(want.empty());
        for (Corner &c : want) (tall ? c.x : c.y) += float(first);
        const std::vector<dim_t> dims =
            tall ? std::vector<dim_t>{narrow, large} : std::vector<dim_t>{large, narrow};
        const Handle in = imageOf<float>(image(large, first), dims);
        EXPECT_EQ("", sameCorners(want, detect(in, 0, minResp, 0.1f, 3, 0.04f), 1e-4f));
    }
}

TEST(HarrisCorners, KeepTheStrongestFirstUnderABudget) {
    const dim_t d0 = 64, d1 = 64;
    const std::vector<float> img = blocks(d0, d1, 14, 4);
    const Handle in = imageOf<double>(img, {d0, d1});
    // With a budget every maximum of non-negative response competes.
    std::vector<Corner> all = hostHarris(img, d0, d1, 5, 1.0f, 0.04f, 0.0f);
    std::sort(all.begin(), all.end(),
              [](const Corner &a, const Corner &b) { return a.score > b.score; });
    ASSERT_GT(all.size(), 10u);
    const std::vector<Corner> top = detect(in, 10, 0.0f, 1.0f, 0, 0.04f);
    ASSERT_EQ(10u, top.size());
    for (size_t i = 0; i + 1 < top.size(); ++i) EXPECT_GE(top[i].score, top[i + 1].score);
    EXPECT_EQ("", sameCorners(std::vector<Corner>(all.begin(), all.begin() + 10), top, 1e-5f));
    // As many as found, and more: every candidate.
    EXPECT_EQ("", sameCorners(all, detect(in, unsigned(all.size()), 0.0f, 1.0f, 0, 0.04f)));
    EXPECT_EQ("", sameCorners(all, detect(in, 5000, 0.0f, 1.0f, 0, 0.04f)));
}

// Noise over 256 x 256 in both types, all corners (max_corners 0) or the
// strongest 100: two runs give the same corners in the same order, by
// decreasing response, equal responses by column, then row.
TEST(HarrisCorners, KeepTheSameCornersInTheSameOrderEveryRun) {
    const dim_t d = 256;
    const std::vector<float> img = noise(d, d, 22);
    const Handle floats = imageOf<float>(img, {d, d});
    const Handle doubles = imageOf<double>(img, {d, d});
    struct Case {
        unsigned maxCorners;
        float minResp;
        size_t atLeast;
    };
    for (const Case &c : {Case{0, 1e6f, 1000}, Case{100, 0.0f, 100}}) {
        SCOPED_TRACE("max_corners " + std::to_string(c.maxCorners));
        for (ql_array in : {floats.get(), doubles.get()}) {
            const std::vector<Corner> first = detect(in, c.maxCorners, c.minResp, 1.0f, 0, 0.04f);
            EXPECT_LE(c.atLeast, first.size());
            EXPECT_EQ("", inRankOrder(first, true));
            EXPECT_EQ("", sameList(first, detect(in, c.maxCorners, c.minResp, 1.0f, 0, 0.04f)));
        }
    }
}

TEST(HarrisCorners, ReadViewsAndGiveNoneWithoutAPixelToReport) {
    const dim_t d0 = 80, d1 = 60;
    const std::vector<float> img = blocks(d0, d1, 12, 8);
    const Handle whole = imageOf<float>(img, {d0, d1});
    const Handle view = viewOf<float>(whole, {{1, 79, 2}, {0, 59, 1}});
    std::vector<float> dense;
    for (dim_t j = 0; j < d1; ++j)
        for (dim_t i = 1; i < d0; i += 2) dense.push_back(img[size_t(j * d0 + i)]);
    EXPECT_EQ("", sameCorners(hostHarris(dense, 40, 60, 5, 1.0f, 0.04f, 2000.0f),
                              detect(view, 0, 2000.0f, 1.0f, 0, 0.04f), 1e-3f));
    // Window 5: border 3, a corner needs an extent of 2 * 3 + 3 = 9.
    for (const dim_t small : {dim_t(5), dim_t(6), dim_t(8)}) {
        const Handle in = imageOf<float>(blocks(small, 64, 10, 2), {small, 64});
        EXPECT_TRUE(detect(in, 0, 1.0f, 1.0f, 0, 0.04f).empty());
    }
    const Handle flat = imageOf<float>(std::vector<float>(40 * 40, 5.0f), {40, 40});
    EXPECT_TRUE(detect(flat, 0, 1.0f, 1.0f, 0, 0.04f).empty());
}

TEST(HarrisCorners, RefuseBadArgumentsInTheirOrder) {
    const Handle image = imageOf<float>(blocks(30, 30, 5, 1), {30, 30});
    const Handle cube = imageOf<float>(std::vector<float>(8 * 8 * 2, 1.0f), {8, 8, 2});
    const Handle ints = hostArray(std::vector<int>(900, 1), {30, 30});
    const ql_err arg = QL_ERR_INVALID_ARGUMENT;
    struct Case {
        ql_array in;
        unsigned maxCorners;
        float minResp, sigma;
        unsigned blockSize;
        float k;
        ql_err code;
    };
    for (const Case &c :
         {Case{cube, 0, 1, 1, 0, 0.04f, QL_ERR_INVALID_SIZE}, Case{image, 0, 1, 5, 31, 0.04f, arg},
          Case{image, 0, 0, 1, 0, 0.04f, arg}, Case{image, 0, 1, 1, 0, 0.001f, arg},
          Case{image, 0, 1, 0.1f, 2, 0.04f, arg}, Case{image, 0, 1, 6, 0, 0.04f, arg},
          Case{image, 0, 1, 1, 33, 0.04f, arg},
          Case{ints, 0, 1, 1, 0, 0.04f, QL_ERR_UNSUPPORTED_TYPE},
          Case{image, 0, 1, 0.1f, 3, 0.04f, QL_SUCCESS}, Case{image, 5, 0, 1, 0, 0.04f, QL_SUCCESS},
          Case{image, 0, 1, 1, 4, 0.04f, QL_SUCCESS}}) {
        List list;
        EXPECT_EQ(c.code,
                  ql_harris(list.out(), c.in, c.maxCorners, c.minResp, c.sigma, c.blockSize, c.k));
        EXPECT_EQ(c.code == QL_SUCCESS, list.get() != nullptr);
    }
}

}  // namespace
