// Connected-component labelling in both libraries against a host flood fill:
// 4- and 8-connectivity on mazes, spirals, one-pixel lines, a checkerboard,
// noise with thousands of regions, images without background, stacks and
// views, every label type, the label types' size limits and the refusals of
// the entry.
#include "regions_util.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace apitest;
using namespace regionstest;

template <typename T>
std::vector<int> labelled(ql_array in, ql_connectivity conn) {
    Handle out;
    EXPECT_EQ(QL_SUCCESS, ql_regions(out.out(), in, conn, dtypeOf<T>())) << lastError();
    if (!out.get()) return {};
    ql_dtype type = f32;
    EXPECT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(dtypeOf<T>(), type);
    EXPECT_EQ(dimsOf(in), dimsOf(out));
    const std::vector<T> values = readBack<T>(out);
    return std::vector<int>(values.begin(), values.end());
}

// The first index where got differs from want, with both labels, or "".
std::string firstDifference(const std::vector<int> &want, const std::vector<int> &got) {
    if (want.size() != got.size()) return "sizes differ";
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i] != got[i])
            return "at " + std::to_string(i) + ": want " + std::to_string(want[i]) + ", got " +
                   std::to_string(got[i]);
    return "";
}

// A maze of one-pixel corridors carved from cell (1, 1) by a depth-first
// walk; every other pixel is wall.
Image maze(dim_t d0, dim_t d1, unsigned seed) {
    Image img(size_t(d0 * d1), 0);
    std::mt19937 gen(seed);
    std::vector<std::pair<dim_t, dim_t>> stack{{1, 1}};
    img[size_t(1 + d0)] = 1;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        std::vector<std::pair<dim_t, dim_t>> open;
        for (auto [dx, dy] : {std::pair<dim_t, dim_t>{2, 0}, {-2, 0}, {0, 2}, {0, -2}}) {
            const dim_t u = x + dx, v = y + dy;
            if (u > 0 && v > 0 && u < d0 - 1 && v < d1 - 1 && !img[size_t(u + v * d0)])
                open.push_back({u, v});
        }
        if (open.empty()) {
            stack.pop_back();
            continue;
        }
        const auto [u, v] = open[gen() % open.size()];
        img[size_t((x + u) / 2 + (y + v) / 2 * d0)] = 1;
        img[size_t(u + v * d0)] = 1;
        stack.push_back({u, v});
    }
    return img;
}

// A square spiral one pixel wide, its rings one pixel apart: one region
// whose path crosses every tile several times.
Image spiral(dim_t side) {
    Image img(size_t(side * side), 0);
    std::vector<dim_t> runs{side - 1, side - 1, side - 1};
    for (dim_t run = side - 3; run > 0; run -= 2) runs.insert(runs.end(), {run, run});
    const dim_t step[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    dim_t x = 0, y = 0;
    img[0] = 1;
    for (size_t r = 0; r < runs.size(); ++r)
        for (dim_t i = 0; i < runs[r]; ++i) {
            x += step[r % 4][0];
            y += step[r % 4][1];
            img[size_t(x + y * side)] = 1;
        }
    return img;
}

Image noise(dim_t d0, dim_t d1, dim_t k, unsigned seed) {
    Image img(size_t(d0 * d1 * k));
    std::mt19937 gen(seed);
    for (auto &v : img) v = gen() % 2;
    return img;
}

struct Case {
    const char *name;
    dim_t d0, d1;
    Image img;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    all.push_back({"maze", 67, 45, maze(67, 45, 3)});
    Image walls = maze(97, 65, 4);
    for (auto &v : walls) v = !v;
    all.push_back({"maze walls", 97, 65, walls});
    all.push_back({"spiral", 95, 95, spiral(95)});
    Image rows(70 * 40, 0);
    for (dim_t y = 0; y < 40; y += 2)
        for (dim_t x = 0; x < 70; ++x) rows[size_t(x + y * 70)] = (x % 23 != 22);
    all.push_back({"one-pixel rows", 70, 40, rows});
    Image diagonal(50 * 50, 0);
    for (dim_t i = 0; i < 50; ++i) diagonal[size_t(i + i * 50)] = 1;
    for (dim_t i = 0; i < 49; ++i) diagonal[size_t(49 - i + (i + 1) * 50)] = 1;
    all.push_back({"crossing diagonals", 50, 50, diagonal});
    // A 300 x 1 image has one dimension and is refused; the row lies in a
    // 300 x 2 image.
    Image column(1 * 300), line(300 * 2, 0);
    for (size_t i = 0; i < 300; ++i) column[i] = line[i] = (i % 7 != 3);
    all.push_back({"one column", 1, 300, column});
    all.push_back({"one row", 300, 2, line});
    Image dots(129 * 131, 0);
    for (dim_t y = 0; y < 131; y += 2)
        for (dim_t x = 0; x < 129; x += 2) dots[size_t(x + y * 129)] = 1;
    all.push_back({"4290 isolated dots", 129, 131, dots});
    // With 4-connectivity every pixel is a region of its own, the most
    // regions a row can start; with 8 the diagonals join them all, across
    // every pair of rows.
    Image checkers(61 * 97);
    for (dim_t y = 0; y < 97; ++y)
        for (dim_t x = 0; x < 61; ++x) checkers[size_t(x + y * 61)] = (x + y) % 2 == 0;
    all.push_back({"checkerboard", 61, 97, checkers});
    all.push_back({"noise", 203, 161, noise(203, 161, 1, 5)});
    // On a CPU device one work-item joins all the seams between the bands
    // of the smaller slices; the seams of these 20 bands of 2400 pixels are
    // joined level by level, four strips a work-item.
    all.push_back({"wide noise", 2400, 320, noise(2400, 320, 1, 11)});
    all.push_back({"33 x 17 noise", 33, 17, noise(33, 17, 1, 6)});
    all.push_back({"all background", 40, 35, Image(40 * 35, 0)});
    all.push_back({"all foreground", 40, 35, Image(40 * 35, 1)});
    all.push_back({"one pixel", 1, 2, Image{1, 0}});
    return all;
}

TEST(Regions, EqualTheHostFloodFillWithBothConnectivities) {
    for (const Case &c : cases()) {
        Handle in = b8Array(c.img, {c.d0, c.d1});
        for (bool eight : {false, true}) {
            const std::vector<int> want = hostRegions(c.img, c.d0, c.d1, eight);
            const ql_connectivity conn = eight ? QL_CONNECTIVITY_8 : QL_CONNECTIVITY_4;
            EXPECT_EQ("", firstDifference(want, labelled<float>(in, conn)))
                << c.name << (eight ? ", 8" : ", 4") << "-connected";
        }
    }
}

TEST(Regions, NoiseHasThousandsOfRegionsNumberedInOrder) {
    const Image img = noise(512, 384, 1, 7);
    Handle in = b8Array(img, {512, 384});
    for (bool eight : {false, true}) {
        const std::vector<int> want = hostRegions(img, 512, 384, eight);
        EXPECT_GT(*std::max_element(want.begin(), want.end()), eight ? 500 : 2000);
        EXPECT_EQ("", firstDifference(want, labelled<unsigned>(in, eight ? QL_CONNECTIVITY_8
                                                                         : QL_CONNECTIVITY_4)));
    }
}

TEST(Regions, EveryLabelTypeGivesTheSameNumbers) {
    const Image img = noise(181, 177, 1, 8);  // 32037 pixels: within the s16 limit
    Handle in = b8Array(img, {181, 177});
    const std::vector<int> want = hostRegions(img, 181, 177, true);
    EXPECT_EQ("", firstDifference(want, labelled<float>(in, QL_CONNECTIVITY_8)));
    EXPECT_EQ("", firstDifference(want, labelled<double>(in, QL_CONNECTIVITY_8)));
    EXPECT_EQ("", firstDifference(want, labelled<int>(in, QL_CONNECTIVITY_8)));
    EXPECT_EQ("", firstDifference(want, labelled<unsigned>(in, QL_CONNECTIVITY_8)));
    EXPECT_EQ("", firstDifference(want, labelled<short>(in, QL_CONNECTIVITY_8)));
    EXPECT_EQ("", firstDifference(want, labelled<unsigned short>(in, QL_CONNECTIVITY_8)));
}

TEST(Regions, EverySliceOfAStackIsLabelledOnItsOwn) {
    Image img = noise(45, 38, 3, 9);
    std::fill(img.begin() + 45 * 38 * 2, img.end(),
              1);  // the third slice all foreground
    Handle in = b8Array(img, {45, 38, 3});
    for (bool eight : {false, true})
        EXPECT_EQ(
            "", firstDifference(hostRegions(img, 45, 38, eight),
                                labelled<int>(in, eight ? QL_CONNECTIVITY_8 : QL_CONNECTIVITY_4)));
}

TEST(Regions, AViewIsLabelledAsItsDenseCopy) {
    const Image img = noise(90, 70, 1, 10);
    Handle in = b8Array(img, {90, 70});
    // Every other column of rows 5 to 64.
    Handle view = viewOf<Bool8>(in, {{0, 89, 2}, {5, 64, 1}});
    Image dense;
    for (dim_t y = 5; y <= 64; ++y)
        for (dim_t x = 0; x < 90; x += 2) dense.push_back(img[size_t(x + y * 90)]);
    EXPECT_EQ("", firstDifference(hostRegions(dense, 45, 60, false),
                                  labelled<float>(view, QL_CONNECTIVITY_4)));
}

// A slice holds at most one pixel below the count the label type and a
// 32-bit signed integer hold exactly: 32766 for s16, 65534 for u16, 2^24 - 1
// for f32 and 2^31 - 2 for the 32-bit types and f64. A slice at the limit is
// labelled (its first, middle and last pixels three regions), one past it
// refused with the limit in the text.
TEST(Regions, SlicesBeyondTheLabelTypesExactRangeAreRefused) {
    struct Limit {
        ql_dtype type;
        dim_t d0, d1;
        bool accepted;
    };
    const Limit limits[] = {
        {u16, 200, 300, true},  {u16, 300, 300, false},   {s16, 181, 181, true},
        {s16, 182, 181, false}, {f32, 4097, 4096, false}, {s32, 300, 300, true},
        {u16, 2, 32767, true},  {u16, 3, 21845, false},   {s16, 258, 127, true},
        {s16, 7, 4681, false},  {f32, 4095, 4097, true},  {f32, 4096, 4096, false},
    };
    for (const Limit &l : limits) {
        const dim_t pixels = l.d0 * l.d1;
        SCOPED_TRACE(std::to_string(l.d0) + " x " + std::to_string(l.d1) + " of type " +
                     std::to_string(l.type));
        Image img(size_t(pixels), 0);
        img.front() = img[size_t(pixels / 2)] = img.back() = 1;
        Handle in = b8Array(img, {l.d0, l.d1});
        Handle out;
        const ql_err code = ql_regions(out.out(), in, QL_CONNECTIVITY_4, l.type);
        if (l.accepted) {
            ASSERT_EQ(QL_SUCCESS, code) << lastError();
            Handle wide;
            ASSERT_EQ(QL_SUCCESS, ql_cast(wide.out(), out, f64));
            const std::vector<double> labels = readBack<double>(wide);
            EXPECT_EQ(1, labels.front());
            EXPECT_EQ(2, labels[size_t(pixels / 2)]);
            EXPECT_EQ(3, labels.back());
            EXPECT_EQ(3, *std::max_element(labels.begin(), labels.end()));
        } else {
            EXPECT_EQ(QL_ERR_INVALID_SIZE, code);
            EXPECT_EQ(nullptr, out.get());
            const std::string limit = l.type == u16   ? "65534"
                                      : l.type == s16 ? "32766"
                                                      : "16777215";
            EXPECT_NE(std::string::npos, lastError().find("(dims[0] * dims[1] <= " + limit + ")"))
                << lastError();
        }
    }
    // One pixel past 2^31 - 2 in a slice, for the types whose limit that is: a
    // constant input that is never computed, as the size is refused first (a
    // slice at the limit would need 2 GiB of input and up to 16 GiB of labels).
    const dim_t past[3] = {2147483647, 1, 2};
    for (ql_dtype type : {s32, u32, f64}) {
        Handle in, out;
        ASSERT_EQ(QL_SUCCESS, ql_constant(in.out(), 1, 3, past, b8));
        EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_regions(out.out(), in, QL_CONNECTIVITY_8, type)) << type;
        EXPECT_NE(std::string::npos, lastError().find("(dims[0] * dims[1] <= 2147483646)"))
            << lastError();
        EXPECT_EQ(nullptr, out.get());
    }
}

TEST(Regions, Refusals) {
    Handle good = b8Array(Image(12, 1), {4, 3});
    Handle bytes = hostArray(std::vector<unsigned char>(12, 1), {4, 3});
    Handle out;
    // The connectivity is checked before the input.
    for (int conn : {0, 6, 16, -4}) {
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
                  ql_regions(out.out(), bytes, ql_connectivity(conn), f32));
        EXPECT_NE(std::string::npos, lastError().find("(connectivity==QL_CONNECTIVITY_4 || "
                                                      "connectivity==QL_CONNECTIVITY_8)"));
    }
    Handle line = b8Array(Image(5, 1), {5});
    Handle four = b8Array(Image(16, 1), {2, 2, 2, 2});
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_regions(out.out(), line, QL_CONNECTIVITY_4, f32));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_regions(out.out(), four, QL_CONNECTIVITY_4, f32));
    EXPECT_NE(std::string::npos, lastError().find("(in_ndims <= 3 && in_ndims >= 2)"));
    Handle floats = hostArray(std::vector<float>(12, 1), {4, 3});
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_regions(out.out(), bytes, QL_CONNECTIVITY_4, f32));
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_regions(out.out(), floats, QL_CONNECTIVITY_8, f32));
    for (ql_dtype type : {u8, s64, u64, b8, c32, c64})
        EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_regions(out.out(), good, QL_CONNECTIVITY_4, type))
            << type;
    EXPECT_EQ(nullptr, out.get());
}

}  // namespace
