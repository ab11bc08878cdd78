// The FFT-convolution, filter and interpolation functions of the class
// interface: the rank choice of fftConvolve, that each wrapper gives what its
// entry point gives, and that failures reach the caller as exceptions.
#include "../cpp_test_util.hpp"

#include <vector>

namespace {

using cpptest::floats;
using cpptest::values;

// The size check comes first because b is indexed by a's length. A failed ASSERT leaves only this
// helper, so the calling test goes on.
void expectNear(const std::vector<float> &a, const std::vector<float> &b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) EXPECT_NEAR(a[i], b[i], 1e-4f) << i;
}

TEST(CppFilter, FftConvolveChoosesByRank) {
    std::vector<float> s(64 * 3);
    // Values run from -3 to 3. As 64 % 7 is 1, the second column starts at -2 rather than -3, so
    // mixed-up columns would show.
    for (size_t i = 0; i < s.size(); i++) s[i] = float(i % 7) - 3;
    const ql::array signal = floats(s, 64, 3);
    const ql::array column = floats({1, 2, 1}, 3);
    const ql::array square = floats({1, 0, -1, 2, 0, -2, 1, 0, -1}, 3, 3);
    // A 3-tap vector: along dimension 0 of every column, as convolve1.
    expectNear(values<float>(ql::fftConvolve(signal, column)),
               values<float>(ql::convolve1(signal, column, QL_CONV_DEFAULT, QL_CONV_SPATIAL)));
    // A 3 x 3 filter: over dimensions 0 and 1, as convolve2.
    const ql::array full = ql::fftConvolve(signal, square, QL_CONV_EXPAND);
    // Expanded output has signal + filter - 1 elements per dimension: 64 + 3 - 1 = 66 and 3 + 3 -
    // 1 = 5.
    EXPECT_EQ((std::vector<dim_t>{66, 5, 1, 1}), cpptest::extents(full.dims()));
    expectNear(values<float>(full),
               values<float>(ql::convolve2(signal, square, QL_CONV_EXPAND, QL_CONV_SPATIAL)));
    expectNear(values<float>(ql::fftConvolve1(signal, column)),
               values<float>(ql::fftConvolve(signal, column)));
    expectNear(values<float>(ql::fftConvolve2(signal, square)),
               values<float>(ql::fftConvolve(signal, square)));
    // The rank-specific form does not fall back to a lower rank: two-dimensional inputs are
    // refused.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              cpptest::thrown([&] { ql::fftConvolve3(signal, square); }).err());
}

TEST(CppFilter, FiltersAndInterpolation) {
    const ql::array impulse = floats({1, 0, 0, 0}, 4);
    const ql::array b = floats({1, 1}, 2), one = floats({1}, 1), a = floats({1, -0.5f}, 2);
    // Each output is x[n] + x[n-1], so the impulse appears twice.
    EXPECT_EQ((std::vector<float>{1, 1, 0, 0}), values<float>(ql::fir(b, impulse)));
    // With a = {1, -0.5}, y[n] = x[n] + 0.5 * y[n-1]; the halvings are exact in float, so equality
    // is safe.
    EXPECT_EQ((std::vector<float>{1, 0.5f, 0.25f, 0.125f}),
              values<float>(ql::iir(one, a, impulse)));
    const ql::array v = floats({10, 20, 30, 40}, 4);
    // Position 0.5 lies midway between 10 and 20; 9 is past the last index, 3, and gives the
    // default 0.
    EXPECT_EQ((std::vector<float>{15, 0}), values<float>(ql::approx1(v, floats({0.5f, 9}, 2))));
    // 1.4 rounds to index 1, and -2 is outside, so it takes the fill value -1.
    EXPECT_EQ((std::vector<float>{20, -1}),
              values<float>(ql::approx1(v, floats({1.4f, -2}, 2), QL_INTERP_NEAREST, -1)));
    const ql::array plane = floats({1, 2, 3, 4}, 2, 2);
    // The centre of the four points is their mean, 10 / 4.
    EXPECT_EQ((std::vector<float>{2.5f}),
              values<float>(ql::approx2(plane, floats({0.5f}, 1), floats({0.5f}, 1))));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              cpptest::thrown([&] { ql::approx1(v, v, QL_INTERP_BILINEAR); }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, cpptest::thrown([&] {
                                           ql::iir(b, floats({1, 2, 3, 4}, 2, 2), impulse);
                                       }).err());
}

}  // namespace
