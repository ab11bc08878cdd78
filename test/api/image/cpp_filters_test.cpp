// The morphology, window-filter, smoothing and derivative functions of the
// class interface: the arguments they pass on, their defaults, the
// forwarder, the outputs of the two-output forms, the Sobel magnitudes, and
// the exceptions of refused calls.
#include "../cpp_test_util.hpp"

#include <cmath>
#include <vector>

namespace {

using cpptest::floats;
using cpptest::thrown;
using cpptest::values;

TEST(CppFilters, FunctionsCallTheirEntryPoints) {
    // V: a single 9 in a 4 x 4 field of zeros at (1, 1).
    std::vector<float> v(16, 0.f);
    v[5] = 9.f;
    const ql::array img = floats(v, 4, 4);
    const ql::array ones = floats(std::vector<float>(9, 1.f), 3, 3);
    std::vector<float> block(16, 9.f);
    for (int i : {3, 7, 11, 12, 13, 14, 15}) block[size_t(i)] = 0.f;
    EXPECT_EQ(block, values<float>(ql::dilate(img, ones)));
    EXPECT_EQ(block, values<float>(ql::maxfilt(img)));
    EXPECT_EQ(std::vector<float>(16, 0.f), values<float>(ql::erode(img, ones)));
    EXPECT_EQ(std::vector<float>(16, 0.f), values<float>(ql::minfilt(img, 3, 3, QL_PAD_ZERO)));
    EXPECT_EQ(std::vector<float>(16, 0.f), values<float>(ql::medfilt(img)));
    const std::vector<float> twos(27, 2.f), unit(27, 1.f);
    const ql::array vol(3, 3, 3, twos.data());
    const ql::array cube(3, 3, 3, unit.data());
    EXPECT_EQ(std::vector<float>(27, 2.f), values<float>(ql::dilate3(vol, cube)));
    EXPECT_EQ(std::vector<float>(27, 2.f), values<float>(ql::erode3(vol, cube)));
    EXPECT_EQ((std::vector<float>{1, 3, 4, 10}),
              values<float>(ql::sat(floats({1, 2, 3, 4}, 2, 2))));
    EXPECT_EQ(values<float>(ql::gaussianKernel(3, 5)),
              values<float>(ql::gaussiankernel(3, 5, 0, 0)));
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f}), values<float>(ql::gaussianKernel(2, 1)));
    EXPECT_EQ(std::vector<float>(16, 0.f), values<float>(ql::dog(img, 1, 1)));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::medfilt(img, 2, 2); }).err());
    EXPECT_EQ(QL_ERR_INVALID_SIZE, thrown([&] { ql::dilate3(img, cube); }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::dog(img, -1, 1); }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::gaussianKernel(0, 3); }).err());
}

TEST(CppFilters, DerivativesAndSobelMagnitudes) {
    const ql::array column = floats({1, 2, 4, 7}, 4);
    ql::array dx, dy;
    ql::grad(dx, dy, column);
    EXPECT_EQ((std::vector<float>{1, 1.5f, 2.5f, 3}), values<float>(dx));
    EXPECT_EQ(std::vector<float>(4, 0.f), values<float>(dy));
    // A ramp along dim 1 of a 3 x 3 image: the Sobel derivatives by
    // reference, and both magnitudes from them.
    const ql::array ramp = floats({0, 0, 0, 1, 1, 1, 2, 2, 2}, 3, 3);
    ql::array sx, sy;
    ql::sobel(sx, sy, ramp);
    const std::vector<float> gx = values<float>(sx), gy = values<float>(sy);
    EXPECT_EQ(-8.f, gx[4]);
    EXPECT_EQ(0.f, gy[4]);
    std::vector<float> fast(9), exact(9);
    for (size_t i = 0; i < 9; ++i) {
        fast[i] = std::fabs(gx[i]) + std::fabs(gy[i]);
        exact[i] = std::sqrt(gx[i] * gx[i] + gy[i] * gy[i]);
    }
    EXPECT_EQ(fast, values<float>(ql::sobel(ramp, 3, true)));
    EXPECT_EQ(exact, values<float>(ql::sobel(ramp)));
    // A refused kernel size, and outputs kept on failure.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::sobel(ramp, 5); }).err());
    const ql::array ints = cpptest::ints({1, 2, 3, 4}, 2, 2);
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown([&] { ql::grad(dx, dy, ints); }).err());
    EXPECT_EQ((std::vector<float>{1, 1.5f, 2.5f, 3}), values<float>(dx));
}

}  // namespace
