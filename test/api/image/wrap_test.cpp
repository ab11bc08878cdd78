// Unwrap and wrap of both libraries against host references, every element
// type: windows with strides and padding in both layouts, batches of planes,
// views; unwrap then wrap gives the image back where windows neither overlap
// nor leave gaps, and counts the overlap where they do.
#include "geometry_util.hpp"

#include <string>
#include <vector>

namespace {

using namespace geomtest;

struct Geometry {
    dim_t wx, wy, sx, sy, px, py;
};

dim_t windows(dim_t extent, dim_t w, dim_t s, dim_t p) { return (extent + 2 * p - w) / s + 1; }

// The unwrap of every plane, as (wx wy, nx ny) per plane with is_column.
template <typename T>
std::vector<T> unwrapRef(const Image<T> &in, const Geometry &g, bool is_column) {
    const dim_t nx = windows(in.w, g.wx, g.sx, g.px), ny = windows(in.h, g.wy, g.sy, g.py);
    const dim_t len = g.wx * g.wy, count = nx * ny;
    std::vector<T> out(size_t(len * count * in.n), zeroOf<T>());
    for (dim_t k = 0; k < in.n; ++k)
        for (dim_t p = 0; p < count; ++p)
            for (dim_t e = 0; e < len; ++e) {
                const dim_t x = (p % nx) * g.sx - g.px + e % g.wx;
                const dim_t y = (p / nx) * g.sy - g.py + e / g.wx;
                const T v = x >= 0 && x < in.w && y >= 0 && y < in.h ? in.at(x, y, k) : zeroOf<T>();
                out[size_t(k * len * count + (is_column ? p * len + e : e * count + p))] = v;
            }
    return out;
}

// The sum of the window elements on every pixel, in double (the tests keep
// sums within every type's range).
template <typename T>
std::vector<double> coverageSum(const Image<T> &in, const Geometry &g) {
    const dim_t nx = windows(in.w, g.wx, g.sx, g.px), ny = windows(in.h, g.wy, g.sy, g.py);
    std::vector<double> out(size_t(in.w * in.h * in.n), 0.0);
    for (dim_t k = 0; k < in.n; ++k)
        for (dim_t p = 0; p < nx * ny; ++p)
            for (dim_t e = 0; e < g.wx * g.wy; ++e) {
                const dim_t x = (p % nx) * g.sx - g.px + e % g.wx;
                const dim_t y = (p / nx) * g.sy - g.py + e / g.wx;
                if (x >= 0 && x < in.w && y >= 0 && y < in.h)
                    out[size_t((k * in.h + y) * in.w + x)] += distance(in.at(x, y, k), zeroOf<T>());
            }
    return out;
}

template <typename T>
class WrapTyped : public ::testing::Test {};
TYPED_TEST_SUITE(WrapTyped, AllHostTypes);

TYPED_TEST(WrapTyped, UnwrapAndWrapMatchReferences) {
    using T = TypeParam;
    // Two planes along dimension 2 and two along 3.
    const Image<T> img = makeImage<T>(6, 5, 4);
    Handle in = hostArray<T>(img.data, {6, 5, 2, 2});
    const Geometry cases[] = {{2, 2, 2, 2, 0, 0},
                              {3, 3, 1, 1, 1, 1},
                              {2, 3, 3, 2, 1, 0},
                              {6, 5, 1, 1, 0, 0},
                              {1, 1, 1, 1, 0, 0}};
    // Both layouts for a few types, the column layout for the rest.
    const bool both = std::is_same<T, float>::value || std::is_same<T, CDouble>::value;
    for (bool is_column : both ? std::vector<bool>{true, false} : std::vector<bool>{true}) {
        for (const Geometry &g : cases) {
            const std::string what = "window " + std::to_string(g.wx) + "x" + std::to_string(g.wy) +
                                     " stride " + std::to_string(g.sx) + " pad " +
                                     std::to_string(g.px) + (is_column ? " columns" : " rows");
            Handle patches;
            ASSERT_EQ(QL_SUCCESS,
                      ql_unwrap(patches.out(), in, g.wx, g.wy, g.sx, g.sy, g.px, g.py, is_column))
                << what << ": " << lastError();
            const dim_t nx = windows(6, g.wx, g.sx, g.px), ny = windows(5, g.wy, g.sy, g.py);
            const dim_t len = g.wx * g.wy;
            EXPECT_EQ(is_column ? (std::vector<dim_t>{len, nx * ny, 2, 2})
                                : (std::vector<dim_t>{nx * ny, len, 2, 2}),
                      dimsOf(patches))
                << what;
            EXPECT_EQ(unwrapRef(img, g, is_column), readBack<T>(patches)) << what;
            Handle back;
            ASSERT_EQ(QL_SUCCESS, ql_wrap(back.out(), patches, 6, 5, g.wx, g.wy, g.sx, g.sy, g.px,
                                          g.py, is_column))
                << what << ": " << lastError();
            EXPECT_EQ((std::vector<dim_t>{6, 5, 2, 2}), dimsOf(back)) << what;
            const std::vector<T> got = readBack<T>(back);
            const std::vector<double> want = coverageSum(img, g);
            ASSERT_EQ(want.size(), got.size());
            for (size_t i = 0; i < want.size(); ++i) {
                if constexpr (std::is_same<T, Bool8>::value) {
                    // 8-bit sums of the 0/1 bytes.
                    EXPECT_EQ(unsigned(want[i]) % 256, got[i].v) << what << " at " << i;
                } else if constexpr (std::is_same<T, unsigned char>::value) {
                    EXPECT_EQ(unsigned(want[i]) % 256, got[i]) << what << " at " << i;
                } else {
                    EXPECT_EQ(want[i], distance(got[i], zeroOf<T>())) << what << " at " << i;
                }
            }
        }
    }
}

// Windows that neither overlap nor leave gaps give the image back; an
// all-ones image wrapped from overlapping windows counts the overlap.
TEST(Wrap, RoundTripAndOverlap) {
    const Image<float> img = makeImage<float>(4, 4, 1);
    Handle in = hostArray<float>(img.data, {4, 4});
    for (bool is_column : {true, false}) {
        Handle patches, back;
        ASSERT_EQ(QL_SUCCESS, ql_unwrap(patches.out(), in, 2, 2, 2, 2, 0, 0, is_column));
        ASSERT_EQ(QL_SUCCESS, ql_wrap(back.out(), patches, 4, 4, 2, 2, 2, 2, 0, 0, is_column));
        EXPECT_EQ(img.data, readBack<float>(back));
    }
    Handle ones = hostArray<float>(std::vector<float>(9, 1.f), {3, 3});
    Handle patches, counts;
    ASSERT_EQ(QL_SUCCESS, ql_unwrap(patches.out(), ones, 2, 2, 1, 1, 0, 0, true));
    ASSERT_EQ(QL_SUCCESS, ql_wrap(counts.out(), patches, 3, 3, 2, 2, 1, 1, 0, 0, true));
    EXPECT_EQ((std::vector<float>{1, 2, 1, 2, 4, 2, 1, 2, 1}), readBack<float>(counts));
    // Padded windows that cover the image once wrap back to it.
    Handle padded, again;
    ASSERT_EQ(QL_SUCCESS, ql_unwrap(padded.out(), in, 3, 3, 3, 3, 1, 1, true));
    ASSERT_EQ(QL_SUCCESS, ql_wrap(again.out(), padded, 4, 4, 3, 3, 3, 3, 1, 1, true));
    EXPECT_EQ(img.data, readBack<float>(again));
}

// A view (offset, strides) unwraps like its dense copy.
TEST(Wrap, UnwrapOfAView) {
    const Image<int> big = makeImage<int>(9, 8, 1);
    Handle parent = hostArray<int>(big.data, {9, 8});
    Handle view = viewOf<int>(parent, {{1, 7, 2}, {2, 6, 1}, {0, 0, 1}, {0, 0, 1}});
    Image<int> dense{4, 5, 1, {}};
    for (int y = 2; y <= 6; ++y)
        for (int x = 1; x <= 7; x += 2) dense.data.push_back(big.at(x, y, 0));
    const Geometry g{2, 3, 1, 2, 1, 0};
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_unwrap(out.out(), view, g.wx, g.wy, g.sx, g.sy, g.px, g.py, false));
    EXPECT_EQ(unwrapRef(dense, g, false), readBack<int>(out));
}

}  // namespace
