// The Sobel operator in both libraries: every accepted type against a direct
// host loop over extents across the 16 x 16 tiles and batches, views and
// pending inputs, the saturation of integer results, the single-precision
// arithmetic of f64 images, and the refusals in their order.
#include "filter_util.hpp"

#include <ql/image.h>

#include <climits>
#include <string>

namespace {

using namespace filtertest;

// The derivatives' type of input type B.
template <typename B>
using SobelOut = std::conditional_t<std::is_floating_point_v<B>, B, int>;

template <typename To>
To storeOf(float v) {
    if constexpr (std::is_same_v<To, int>) {
        if (v >= 2147483647.f) return INT_MAX;
        if (v <= -2147483648.f) return INT_MIN;
        return int(v);
    } else {
        return To(v);
    }
}

// dx (across dim 1) and dy (across dim 0) of every slice, zero outside, in
// the operator's single-precision order.
template <typename B>
std::pair<std::vector<SobelOut<B>>, std::vector<SobelOut<B>>> hostSobel(const std::vector<B> &in,
                                                                        const Dims &d) {
    using To = SobelOut<B>;
    std::vector<To> dx(in.size()), dy(in.size());
    for (dim_t p = 0; p < d[2] * d[3]; ++p)
        for (dim_t j = 0; j < d[1]; ++j)
            for (dim_t i = 0; i < d[0]; ++i) {
                const dim_t base = p * d[0] * d[1];
                auto v = [&](dim_t a, dim_t b) {
                    const dim_t x = i + a, y = j + b;
                    if (x < 0 || y < 0 || x >= d[0] || y >= d[1]) return 0.f;
                    return float(in[size_t(base + x + y * d[0])]);
                };
                const float gx =
                    ((v(-1, -1) + v(1, -1)) - (v(-1, 1) + v(1, 1))) + 2.f * (v(0, -1) - v(0, 1));
                const float gy =
                    ((v(-1, -1) + v(-1, 1)) - (v(1, -1) + v(1, 1))) + 2.f * (v(-1, 0) - v(1, 0));
                dx[size_t(base + i + j * d[0])] = storeOf<To>(gx);
                dy[size_t(base + i + j * d[0])] = storeOf<To>(gy);
            }
    return {dx, dy};
}

template <typename T>
class SobelTyped : public ::testing::Test {};
using SobelTypes =
    ::testing::Types<float, double, Bool8, int, unsigned, unsigned char, short, unsigned short>;
TYPED_TEST_SUITE(SobelTyped, SobelTypes);

TYPED_TEST(SobelTyped, MatchesTheHostOperator) {
    using T = TypeParam;
    using B = Backend<T>;
    using To = SobelOut<B>;
    // A single row (a single column counts one dimension and is refused),
    // extents of 2, partial and full tiles, batches along dims 2 and 3, and
    // rows of the CPU form whose inner stretch is one pixel or runs past
    // several vector widths with a remainder.
    const std::vector<Dims> shapes = {{1, 9, 1, 1},   {2, 2, 1, 1}, {17, 17, 1, 1}, {16, 33, 1, 1},
                                      {40, 19, 3, 1}, {5, 6, 2, 2}, {3, 3, 1, 1},   {67, 4, 2, 1}};
    for (const Dims &d : shapes) {
        const std::string what = std::to_string(d[0]) + "x" + std::to_string(d[1]) + "x" +
                                 std::to_string(d[2]) + "x" + std::to_string(d[3]);
        const std::vector<T> values = imageValues<T>(count(d), int(d[0] * 3 + d[1]));
        Handle img = imageOf(values, d);
        Handle dx, dy;
        ASSERT_EQ(QL_SUCCESS, ql_sobel_operator(dx.out(), dy.out(), img, 3)) << lastError();
        ql_dtype type = c32;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, dy));
        EXPECT_EQ(std::is_floating_point_v<B> ? dtypeOf<T>() : s32, type);
        EXPECT_EQ((std::vector<dim_t>{d[0], d[1], d[2], d[3]}), dimsOf(dx));
        const auto want = hostSobel(asBackend(values), d);
        expectSame(want.first, readBack<To>(dx), ("dx " + what).c_str());
        expectSame(want.second, readBack<To>(dy), ("dy " + what).c_str());
    }
}

TEST(Sobel, KnownImagesViewsAndPendingInput) {
    // A constant image: zero inside, -4c / +4c along the edges, -3c at the
    // first corner.
    Handle ones = hostArray(std::vector<float>(30, 2.f), {5, 6});
    Handle dx, dy;
    ASSERT_EQ(QL_SUCCESS, ql_sobel_operator(dx.out(), dy.out(), ones, 3));
    const std::vector<float> gx = readBack<float>(dx), gy = readBack<float>(dy);
    EXPECT_EQ(0.f, gx[size_t(2 + 5 * 2)]);
    EXPECT_EQ(-8.f, gy[size_t(0 + 5 * 2)]);
    EXPECT_EQ(8.f, gy[size_t(4 + 5 * 2)]);
    EXPECT_EQ(-8.f, gx[size_t(2 + 5 * 0)]);
    EXPECT_EQ(8.f, gx[size_t(2 + 5 * 5)]);
    EXPECT_EQ(-6.f, gx[0]);
    EXPECT_EQ(-6.f, gy[0]);
    // u8 of 255 everywhere: int results of -1020 along the first row.
    Handle bytes = hostArray(std::vector<unsigned char>(16, 255), {4, 4});
    ASSERT_EQ(QL_SUCCESS, ql_sobel_operator(dx.out(), dy.out(), bytes, 3));
    EXPECT_EQ(-1020, readBack<int>(dy)[4]);
    EXPECT_EQ(765, readBack<int>(dy)[15]);
    // u32 values near the top: beyond the s32 range the results saturate.
    Handle big = hostArray(std::vector<unsigned>(9, 4294967295u), {3, 3});
    ASSERT_EQ(QL_SUCCESS, ql_sobel_operator(dx.out(), dy.out(), big, 3));
    EXPECT_EQ(INT_MIN, readBack<int>(dx)[0]);
    EXPECT_EQ(INT_MAX, readBack<int>(dx)[8]);
    // f64 values that differ below single precision give 0 inside.
    std::vector<double> fine(25);
    for (size_t k = 0; k < fine.size(); ++k) fine[k] = 1.0 + double(k / 5) * 1e-9;
    Handle f64img = hostArray(fine, {5, 5});
    ASSERT_EQ(QL_SUCCESS, ql_sobel_operator(dx.out(), dy.out(), f64img, 3));
    EXPECT_EQ(0.0, readBack<double>(dx)[12]);
    // A strided view with an offset, and a pending constant.
    const Dims whole{40, 24, 1, 1};
    const std::vector<float> all = imageValues<float>(count(whole), 4);
    Handle base = imageOf(all, whole);
    Handle view = viewOf<float>(base, {{1, 37, 2}, {2, 21, 1}});
    std::vector<float> dense;
    for (dim_t y = 2; y <= 21; ++y)
        for (dim_t x = 1; x <= 37; x += 2) dense.push_back(all[size_t(x + y * 40)]);
    ASSERT_EQ(QL_SUCCESS, ql_sobel_operator(dx.out(), dy.out(), view, 3)) << lastError();
    const auto want = hostSobel(dense, {19, 20, 1, 1});
    expectSame(want.first, readBack<float>(dx), "view dx");
    expectSame(want.second, readBack<float>(dy), "view dy");
    Handle pending = pendingConstant<int>({3, 4}, 1);
    ASSERT_EQ(QL_SUCCESS, ql_sobel_operator(dx.out(), dy.out(), pending, 3));
    EXPECT_EQ(0, readBack<int>(dx)[4]);
    EXPECT_EQ(-4, readBack<int>(dy)[3]);
}

TEST(Sobel, RefusalsInTheirOrder) {
    Handle img = hostArray(std::vector<float>(16, 1.f), {4, 4});
    Handle column = hostArray(std::vector<float>(100, 1.f), {100, 1});
    Handle row = hostArray(std::vector<float>(100, 1.f), {1, 100});
    Handle cplx = hostArray(std::vector<CFloat>(16), {4, 4});
    Handle wide = hostArray(std::vector<long long>(16), {4, 4});
    Handle column64 = hostArray(std::vector<CDouble>(4), {4});
    struct Case {
        ql_array in;
        unsigned size;
        ql_err code;
        const char *text;
    };
    const std::vector<Case> cases = {
        {img, 5, QL_ERR_INVALID_ARGUMENT, "(ker_size==3)"},
        {img, 0, QL_ERR_INVALID_ARGUMENT, "(ker_size==3)"},
        // The size is checked before the image is looked at.
        {nullptr, 1, QL_ERR_INVALID_ARGUMENT, "(ker_size==3)"},
        {column, 3, QL_ERR_INVALID_SIZE, "(dims.ndims() >= 2)"},
        {column64, 3, QL_ERR_INVALID_SIZE, "(dims.ndims() >= 2)"},
        {cplx, 3, QL_ERR_UNSUPPORTED_TYPE, ""},
        {wide, 3, QL_ERR_UNSUPPORTED_TYPE, ""},
    };
    for (const Case &c : cases) {
        ql_array first = reinterpret_cast<ql_array>(0x1), second = reinterpret_cast<ql_array>(0x2);
        EXPECT_EQ(c.code, ql_sobel_operator(&first, &second, c.in, c.size)) << c.text;
        EXPECT_NE(std::string::npos, lastError().find(c.text)) << lastError();
        EXPECT_EQ(reinterpret_cast<ql_array>(0x1), first);
        EXPECT_EQ(reinterpret_cast<ql_array>(0x2), second);
    }
    Handle dx, dy;
    EXPECT_EQ(QL_SUCCESS, ql_sobel_operator(dx.out(), dy.out(), row, 3));
}

TEST(Sift, BothDetectorsReportTheMissingModule) {
    ql_features feat = reinterpret_cast<ql_features>(0x1);
    ql_array desc = reinterpret_cast<ql_array>(0x2);
    EXPECT_EQ(QL_ERR_NONFREE_UNAVAILABLE,
              ql_sift(&feat, &desc, nullptr, 3, 0.04f, 10.f, 1.6f, true, 1.f / 256, 0.05f));
    EXPECT_NE(std::string::npos, lastError().find("SIFT disabled")) << lastError();
    EXPECT_EQ(QL_ERR_NONFREE_UNAVAILABLE,
              ql_gloh(nullptr, nullptr, reinterpret_cast<ql_array>(0x3), 0, 0, 0, 0, false, 0, 0));
    EXPECT_NE(std::string::npos, lastError().find("GLOH disabled")) << lastError();
    EXPECT_EQ(reinterpret_cast<ql_features>(0x1), feat);
    EXPECT_EQ(reinterpret_cast<ql_array>(0x2), desc);
}

}  // namespace

namespace {

// What image.h says of the two derivatives' directions: on an image that
// grows by 1 along dim 1, the Sobel dx (its first output) is -8 inside (the
// earlier minus the later neighbours, weights 1, 2, 1) and dy 0, while the
// gradient's first output (dim 0) is 0 and its second +1.
TEST(Sobel, DirectionsAndSignsAgainstTheGradient) {
    std::vector<float> ramp(9);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) ramp[size_t(i + 3 * j)] = float(j);
    const apitest::Handle img = apitest::hostArray<float>(ramp, {3, 3});
    apitest::Handle dx, dy, g0, g1;
    ASSERT_EQ(QL_SUCCESS, ql_sobel_operator(dx.out(), dy.out(), img, 3)) << apitest::lastError();
    ASSERT_EQ(QL_SUCCESS, ql_gradient(g0.out(), g1.out(), img)) << apitest::lastError();
    const size_t centre = 4;
    EXPECT_EQ(-8.0f, apitest::readBack<float>(dx)[centre]);
    EXPECT_EQ(0.0f, apitest::readBack<float>(dy)[centre]);
    EXPECT_EQ(0.0f, apitest::readBack<float>(g0)[centre]);
    EXPECT_EQ(1.0f, apitest::readBack<float>(g1)[centre]);
}

}  // namespace
