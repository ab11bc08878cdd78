// The FFT functions of the class interface: the factors they compute before
// calling the function interface, and the rank dispatch of dft and idft.
#include "../cpp_test_util.hpp"

#include <cmath>
#include <complex>
#include <vector>

namespace {

using cpptest::floats;
using cpptest::values;
using cf = std::complex<float>;

std::vector<float> ramp(size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; i++) v[i] = float(std::sin(double(i) + 0.5));
    return v;
}

void expectNear(const std::vector<cf> &a, const std::vector<cf> &b, float scale, float tol) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) EXPECT_LE(std::abs(a[i] - scale * b[i]), tol) << i;
}

TEST(CppFft, InverseScalesByTheLength) {
    const ql::array x = floats(ramp(16), 16);
    const ql::array X = ql::fft(x);
    // ifft undoes fft; with length 32 it scales by 1/32 of the 32-point result.
    std::vector<cf> signal;
    for (float v : ramp(16)) signal.push_back(cf(v, 0));
    expectNear(values<cf>(ql::ifft(X)), signal, 1.f, 1e-5f);
    expectNear(values<cf>(ql::ifft(X, 32)), values<cf>(ql::ifftNorm(X, 1.0, 32)), 1.f / 32, 1e-5f);
    // ifft2 of a 4 x 8 spectrum scales by 1/32.
    const ql::array m = floats(ramp(32), 4, 8);
    std::vector<cf> want;
    for (float v : ramp(32)) want.push_back(cf(v, 0));
    expectNear(values<cf>(ql::ifft2(ql::fft2(m))), want, 1.f, 1e-5f);
}

TEST(CppFft, InPlaceFactors) {
    ql::array a = ql::fft(floats(ramp(16), 16));
    const std::vector<cf> spectrum = values<cf>(a);
    // The inverse in place divides by 16 before the factor 2.
    ql::ifftInPlace(a, 2.0);
    std::vector<cf> want;
    for (float v : ramp(16)) want.push_back(cf(2 * v, 0));
    expectNear(values<cf>(a), want, 1.f, 1e-5f);
    ql::fftInPlace(a, 0.5);
    expectNear(values<cf>(a), spectrum, 1.f, 1e-5f);
}

TEST(CppFft, RealTransformsReplaceAZeroFactor) {
    const ql::array x = floats(ramp(48), 8, 6);
    const ql::array half = ql::fftR2C<2>(x);
    EXPECT_EQ((std::vector<dim_t>{5, 6, 1, 1}), cpptest::extents(half.dims()));
    expectNear(values<cf>(ql::fftR2C<2>(x, 0.5)), values<cf>(half), 0.5f, 1e-5f);
    // A zero factor of the complex-to-real transform is 1/(8*6): the signal
    // comes back.
    const std::vector<float> back = values<float>(ql::fftC2R<2>(half));
    const std::vector<float> x0 = ramp(48);
    for (size_t i = 0; i < 48; i++) EXPECT_NEAR(x0[i], back[i], 1e-5f);
    // Padding extents: 16 along dimension 0 gives 9 rows.
    EXPECT_EQ(9, ql::fftR2C<1>(x, ql::dim4(16, 6, 1, 1)).dims()[0]);
    // An 8-row spectrum with the odd flag stands for 15 rows, scaled by 1/15.
    const ql::array odd = ql::fftR2C<1>(floats(ramp(15), 15));
    const std::vector<float> y = values<float>(ql::fftC2R<1>(odd, true));
    for (size_t i = 0; i < 15; i++) EXPECT_NEAR(ramp(15)[i], y[i], 1e-5f);
}

TEST(CppFft, DftDispatchesOnTheRank) {
    const ql::array row = floats(ramp(8), 1, 8);  // two dimensions
    expectNear(values<cf>(ql::dft(row)), values<cf>(ql::fft2(row)), 1.f, 0.f);
    const ql::array v = floats(ramp(8), 8);
    // idft is not normalised: 8 times ifft.
    expectNear(values<cf>(ql::idft(v)), values<cf>(ql::ifft(v)), 8.f, 1e-5f);
    expectNear(values<cf>(ql::dft(v, ql::dim4(16, 0, 0, 0))), values<cf>(ql::fft(v, 16)), 1.f, 0.f);
    const ql::array four(ql::dim4(2, 2, 2, 2));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, cpptest::thrown([&] { ql::dft(four); }).err());
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, cpptest::thrown([&] { ql::idft(four); }).err());
    // Errors of the function interface reach the caller as exceptions.
    EXPECT_EQ(QL_ERR_INVALID_SIZE, cpptest::thrown([&] { ql::fft2(v); }).err());
}

}  // namespace
