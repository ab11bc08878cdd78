// Small inputs that take the OpenCL kernels of the image, vision and signal
// families and the LU factorisation through their work-group paths: the
// median, morphology, bilateral and mean-shift filters, template matching,
// the FAST, Harris and SUSAN corners, the oriented binary features, the
// matcher, the real FFT's packing, FIR and IIR filters, interpolation and
// LU. CI runs these tests once more under a data-race checker (the race
// stage of scripts/test.sh); here they check the results against host
// references.
#include "api/api_test_util.hpp"
#include "api/image/smoothing_util.hpp"
#include "api/linalg/linalg_test_util.hpp"
#include "api/vision/corner_util.hpp"
#include "api/vision/orb_util.hpp"
#include "race_test_util.hpp"

#include <Array.hpp>
#include <vision/orb.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace apitest;
using racetest::smallValues;

namespace {

// A d x d image of 0 holding the square [10, 30) x [12, 28) of 100, at
// x + d y.
std::vector<float> square(dim_t d) {
    std::vector<float> img(size_t(d * d), 0.0f);
    for (dim_t y = 12; y < 28; ++y)
        for (dim_t x = 10; x < 30; ++x) img[size_t(y * d + x)] = 100.0f;
    return img;
}

// Each of the square's corners has a corner of got next to it, and every
// corner of got lies next to one of them.
void expectSquareCorners(const std::vector<cornertest::Corner> &got, int slack) {
    const std::pair<int, int> corners[] = {{10, 12}, {29, 12}, {10, 27}, {29, 27}};
    auto near = [&](const cornertest::Corner &c, const std::pair<int, int> &k) {
        return std::abs(c.x - float(k.first)) <= float(slack) &&
               std::abs(c.y - float(k.second)) <= float(slack);
    };
    for (const auto &k : corners)
        EXPECT_TRUE(std::any_of(got.begin(), got.end(),
                                [&](const cornertest::Corner &c) { return near(c, k); }))
            << "no corner next to " << k.first << ", " << k.second;
    for (const cornertest::Corner &c : got)
        EXPECT_TRUE(std::any_of(std::begin(corners), std::end(corners),
                                [&](const std::pair<int, int> &k) { return near(c, k); }))
            << "a corner at " << c.x << ", " << c.y;
}

}  // namespace

// The median over two window sizes, the dilation and erosion by a full and
// by a cross-shaped mask, over a stack of two images.
TEST(RaceInputs, WindowFilters) {
    using namespace filtertest;
    const Dims d{21, 18, 2, 1};
    const std::vector<float> values = imageValues<float>(count(d), 3);
    Handle in = imageOf(values, d);
    // Both borders; 7 takes the generic kernel, which stages a tile.
    for (const bool mirrored : {false, true})
        for (const dim_t w : {3, 5, 7}) {
            Handle out;
            ASSERT_EQ(QL_SUCCESS,
                      ql_medfilt(out.out(), in, w, w, mirrored ? QL_PAD_SYM : QL_PAD_ZERO))
                << lastError();
            const std::string what =
                "median " + std::to_string(w) + (mirrored ? ", mirrored" : ", zero border");
            expectSame(hostMedian(values, d, w, mirrored), readBack<float>(out), what.c_str());
        }
    // Bytes through 7: on a CPU device each row walks with its window's
    // counts of the 256 byte values.
    std::vector<unsigned char> bytes(values.size());
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)((i * 37 + i / 5) % 256);
    Handle byteImage = imageOf(bytes, d);
    for (const bool mirrored : {false, true}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS,
                  ql_medfilt(out.out(), byteImage, 7, 7, mirrored ? QL_PAD_SYM : QL_PAD_ZERO))
            << lastError();
        expectSame(hostMedian(bytes, d, 7, mirrored), readBack<unsigned char>(out),
                   mirrored ? "byte median 7, mirrored" : "byte median 7, zero border");
    }
    const std::vector<double> full(9, 1.0), cross{0, 1, 0, 1, 1, 1, 0, 1, 0};
    for (const std::vector<double> *mask : {&full, &cross}) {
        const std::vector<float> m(mask->begin(), mask->end());
        Handle hm = hostArray(m, {3, 3});
        for (const bool isDilation : {true, false}) {
            Handle out;
            ASSERT_EQ(QL_SUCCESS, (isDilation ? ql_dilate : ql_erode)(out.out(), in, hm))
                << lastError();
            expectSame(hostMorph(values, d, *mask, 3, 2, isDilation), readBack<float>(out),
                       isDilation ? "dilation" : "erosion");
        }
    }
}

// The bilateral filter of a stack of two images, and the mean shift of a
// colour image and of its planes one by one.
TEST(RaceInputs, Smoothing) {
    using namespace smoothtest;
    const Dims grey{21, 18, 2, 1};
    const std::vector<float> values = imageValues<float>(count(grey), 5);
    Handle in = imageOf(values, grey);
    Handle blurred;
    ASSERT_EQ(QL_SUCCESS, ql_bilateral(blurred.out(), in, 2.0f, 20.0f, false)) << lastError();
    expectClose(hostBilateral<float>(values, grey, 2.0f, 20.0f), readBack<float>(blurred), 2e-5,
                "bilateral");
    const Dims colour{20, 17, 3, 1};
    const std::vector<float> rgb = imageValues<float>(count(colour), 6);
    Handle c = imageOf(rgb, colour);
    for (const bool isColor : {true, false}) {
        Handle shifted;
        ASSERT_EQ(QL_SUCCESS, ql_mean_shift(shifted.out(), c, 2.0f, 15.0f, 3, isColor))
            << lastError();
        expectClose(hostMeanShift(rgb, colour, 2.0f, 15.0f, 3, isColor), readBack<float>(shifted),
                    1e-6, isColor ? "mean shift, colour" : "mean shift, grey");
    }
}

// The sums of absolute and of squared differences of a 5 x 4 template cut
// from a stack of two images, for the window at every top-left position
// (outside the image the search image reads zero).
TEST(RaceInputs, MatchTemplate) {
    const dim_t d0 = 30, d1 = 22, k = 2, t0 = 5, t1 = 4;
    const std::vector<float> img = smallValues(size_t(d0 * d1 * k), 7);
    std::vector<float> tmpl;
    for (dim_t j = 0; j < t1; ++j)
        for (dim_t i = 0; i < t0; ++i) tmpl.push_back(img[size_t((j + 9) * d0 + i + 11)]);
    Handle in = hostArray(img, {d0, d1, k}), t = hostArray(tmpl, {t0, t1});
    for (const bool squared : {false, true}) {
        SCOPED_TRACE(squared ? "SSD" : "SAD");
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_match_template(out.out(), in, t, squared ? QL_SSD : QL_SAD))
            << lastError();
        const std::vector<float> got = readBack<float>(out);
        ASSERT_EQ(img.size(), got.size());
        for (dim_t p = 0; p < k; ++p)
            for (dim_t y = 0; y < d1; ++y)
                for (dim_t x = 0; x < d0; ++x) {
                    float want = 0;
                    for (dim_t j = 0; j < t1; ++j)
                        for (dim_t i = 0; i < t0; ++i) {
                            const dim_t u = x + i, v = y + j;
                            const float s = u >= 0 && u < d0 && v >= 0 && v < d1
                                                ? img[size_t(p * d0 * d1 + v * d0 + u)]
                                                : 0.0f;
                            const float e = s - tmpl[size_t(j * t0 + i)];
                            want += squared ? e * e : std::fabs(e);
                        }
                    ASSERT_EQ(want, got[size_t(p * d0 * d1 + y * d0 + x)])
                        << x << ", " << y << ", " << p;
                }
        EXPECT_EQ(0.0f, got[size_t(9 * d0 + 11)]);
    }
    // LSAD and LSSD, with the template's sum from its own kernel: the template
    // scaled by the window's sum over its own, near the sums in double, and
    // exactly 0 where it was cut.
    double tSum = 0;
    for (float v : tmpl) tSum += v;
    for (const bool squared : {false, true}) {
        SCOPED_TRACE(squared ? "LSSD" : "LSAD");
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_match_template(out.out(), in, t, squared ? QL_LSSD : QL_LSAD))
            << lastError();
        const std::vector<float> got = readBack<float>(out);
        ASSERT_EQ(img.size(), got.size());
        for (dim_t p = 0; p < k; ++p)
            for (dim_t y = 0; y < d1; ++y)
                for (dim_t x = 0; x < d0; ++x) {
                    const auto S = [&](dim_t i, dim_t j) {
                        return x + i < d0 && y + j < d1
                                   ? double(img[size_t(p * d0 * d1 + (y + j) * d0 + x + i)])
                                   : 0.0;
                    };
                    double wSum = 0, want = 0;
                    for (dim_t j = 0; j < t1; ++j)
                        for (dim_t i = 0; i < t0; ++i) wSum += S(i, j);
                    for (dim_t j = 0; j < t1; ++j)
                        for (dim_t i = 0; i < t0; ++i) {
                            const double e = S(i, j) - wSum / tSum * tmpl[size_t(j * t0 + i)];
                            want += squared ? e * e : std::fabs(e);
                        }
                    ASSERT_NEAR(want, got[size_t(p * d0 * d1 + y * d0 + x)], 1e-4 * (1 + want))
                        << x << ", " << y << ", " << p;
                }
        EXPECT_EQ(0.0f, got[size_t(9 * d0 + 11)]);
    }
}

// FAST, Harris and SUSAN find the four corners of a square and nothing else.
TEST(RaceInputs, Corners) {
    const dim_t d = 40;
    const Handle in = hostArray(square(d), {d, d});
    {
        SCOPED_TRACE("FAST");
        cornertest::List list;
        ASSERT_EQ(QL_SUCCESS, ql_fast(list.out(), in, 20.0f, 9, true, 1.0f, 3)) << lastError();
        // FAST gives the column (along dimension 1) as x.
        std::vector<cornertest::Corner> got = cornertest::cornersOf(list);
        for (cornertest::Corner &c : got) std::swap(c.x, c.y);
        expectSquareCorners(got, 2);
        // The square again 64 rows further on: a CPU device's tiles of
        // 64 x 64 then both claim slots of the one output list.
        const dim_t wide = 128;
        std::vector<float> two(size_t(wide * d), 0.0f);
        const std::vector<float> one = square(d);
        for (dim_t y = 0; y < d; ++y)
            for (dim_t x = 0; x < d; ++x) {
                two[size_t(y * wide + x)] = one[size_t(y * d + x)];
                two[size_t(y * wide + x + 64)] = one[size_t(y * d + x)];
            }
        const Handle pair = hostArray(two, {wide, d});
        cornertest::List both;
        ASSERT_EQ(QL_SUCCESS, ql_fast(both.out(), pair, 20.0f, 9, true, 1.0f, 3)) << lastError();
        std::vector<cornertest::Corner> first, second;
        for (cornertest::Corner c : cornertest::cornersOf(both)) {
            std::swap(c.x, c.y);
            (c.x < 64 ? first : second).push_back(c);
        }
        expectSquareCorners(first, 2);
        for (cornertest::Corner &c : second) c.x -= 64;
        expectSquareCorners(second, 2);
    }
    {
        SCOPED_TRACE("Harris");
        cornertest::List list;
        ASSERT_EQ(QL_SUCCESS, ql_harris(list.out(), in, 0, 2000.0f, 1.0f, 0, 0.04f)) << lastError();
        expectSquareCorners(cornertest::cornersOf(list), 2);
    }
    {
        SCOPED_TRACE("SUSAN");
        cornertest::List list;
        ASSERT_EQ(QL_SUCCESS, ql_susan(list.out(), in, 3, 10.0f, 18.0f, 1.0f, 3)) << lastError();
        expectSquareCorners(cornertest::cornersOf(list), 1);
    }
}

// The oriented binary features of a texture over two levels, within their
// budget and inside the image, each described by eight words; and the
// matcher, SSD and Hamming, of shuffled copies of training vectors, whose
// nearest neighbours are the vectors they copy.
TEST(RaceInputs, Features) {
    {
        SCOPED_TRACE("ORB");
        const dim_t d0 = 96, d1 = 80;
        Handle img = hostArray(orbtest::texture(d0, d1, 3), {d0, d1});
        cornertest::List list;
        Handle desc;
        ASSERT_EQ(QL_SUCCESS, ql_orb(list.out(), desc.out(), img, 0.02f, 40, 1.5f, 2, false))
            << lastError();
        dim_t n = -1;
        ASSERT_EQ(QL_SUCCESS, ql_get_features_num(&n, list.get()));
        EXPECT_GT(n, 0);
        EXPECT_LE(n, 40);
        EXPECT_EQ((std::vector<dim_t>{8, n, 1, 1}), dimsOf(desc));
        ql_array x = nullptr, y = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_get_features_xpos(&x, list.get()));
        ASSERT_EQ(QL_SUCCESS, ql_get_features_ypos(&y, list.get()));
        const std::vector<float> xs = readBack<float>(x), ys = readBack<float>(y);
        for (size_t i = 0; i < xs.size(); ++i) {
            EXPECT_TRUE(xs[i] >= 0 && xs[i] < float(d0)) << i;
            EXPECT_TRUE(ys[i] >= 0 && ys[i] < float(d1)) << i;
        }
    }
    {
        SCOPED_TRACE("ORB's gather of the ranked features");
        // ql_orb takes it for a level of more than 4096 corners, too large
        // an image for the simulator: the launcher on its own.
        using namespace opencl;
        const unsigned found = 300, n = 200;
        std::vector<float> xs(found), ys(found);
        std::vector<unsigned> order(found);
        for (unsigned i = 0; i < found; ++i) {
            xs[i] = float(i);
            ys[i] = float(2 * i + 1);
            order[i] = i;
        }
        std::shuffle(order.begin(), order.end(), std::mt19937(4));
        const Array<float> xIn = arrayFromHostData(ql::dim4(found, 1, 1, 1), xs.data());
        const Array<float> yIn = arrayFromHostData(ql::dim4(found, 1, 1, 1), ys.data());
        const Array<unsigned> ranked = arrayFromHostData(ql::dim4(found, 1, 1, 1), order.data());
        Array<float> xOut = emptyArray<float>(ql::dim4(n, 1, 1, 1)),
                     yOut = emptyArray<float>(ql::dim4(n, 1, 1, 1));
        kernel::orbGather(xOut, yOut, xIn, yIn, ranked, n);
        std::vector<float> gx(n), gy(n);
        copyData(gx.data(), xOut);
        copyData(gy.data(), yOut);
        for (unsigned f = 0; f < n; ++f) {
            ASSERT_EQ(xs[order[f]], gx[f]) << f;
            ASSERT_EQ(ys[order[f]], gy[f]) << f;
        }
    }
    {
        SCOPED_TRACE("ORB's orientation and descriptor in launches of their own");
        // ql_orb takes them on other devices than a CPU one, where one
        // launch does both: the launchers on their own, against that launch.
        using namespace opencl;
        const dim_t d0 = 64, d1 = 60;
        const std::vector<float> img = orbtest::texture(d0, d1, 5);
        const Array<float> image = arrayFromHostData(ql::dim4(d0, d1, 1, 1), img.data());
        const std::vector<float> xs = {30, 20, 40, 12}, ys = {32, 25, 40, 10};
        const unsigned n = unsigned(xs.size());
        const auto steps = [&](bool fused) {
            Array<float> x = arrayFromHostData(ql::dim4(n, 1, 1, 1), xs.data());
            Array<float> y = arrayFromHostData(ql::dim4(n, 1, 1, 1), ys.data());
            Array<float> angle = emptyArray<float>(ql::dim4(n, 1, 1, 1));
            Array<float> size = emptyArray<float>(ql::dim4(n, 1, 1, 1));
            Array<unsigned> words = emptyArray<unsigned>(ql::dim4(8, n, 1, 1));
            if (!fused || !kernel::orbAngleDescribe<float>(angle, words, x, y, size, n, image,
                                                           image, 1.5f, 31)) {
                kernel::orbAngle<float>(angle, x, y, n, image, 31);
                kernel::orbDescribe<float>(words, x, y, angle, size, n, image, 1.5f, 31);
            }
            std::vector<float> a(n), gx(n);
            std::vector<unsigned> w(8 * n);
            copyData(a.data(), angle);
            copyData(gx.data(), x);
            copyData(w.data(), words);
            a.insert(a.end(), gx.begin(), gx.end());
            return std::make_pair(a, w);
        };
        EXPECT_EQ(steps(true), steps(false));
    }
    const dim_t len = 37, nt = 70, nq = 50;
    std::vector<unsigned> perm(nt);
    for (size_t i = 0; i < perm.size(); ++i) perm[i] = unsigned(i);
    std::shuffle(perm.begin(), perm.end(), std::mt19937(9));
    perm.resize(size_t(nq));
    {
        SCOPED_TRACE("SSD");
        const std::vector<float> train = smallValues(size_t(len * nt), 10);
        std::vector<float> query;
        for (unsigned p : perm)
            query.insert(query.end(), train.begin() + p * len, train.begin() + (p + 1) * len);
        Handle q = hostArray(query, {len, nq}), t = hostArray(train, {len, nt}), idx, dist;
        ASSERT_EQ(QL_SUCCESS, ql_nearest_neighbour(idx.out(), dist.out(), q, t, 0, 1, QL_SSD))
            << lastError();
        EXPECT_EQ(perm, readBack<unsigned>(idx));
        EXPECT_EQ(std::vector<float>(size_t(nq), 0.0f), readBack<float>(dist));
    }
    {
        SCOPED_TRACE("Hamming");
        std::vector<unsigned> train(size_t(8 * nt));
        std::mt19937 gen(12);
        for (unsigned &w : train) w = unsigned(gen());
        std::vector<unsigned> query;
        for (unsigned p : perm)
            query.insert(query.end(), train.begin() + p * 8, train.begin() + (p + 1) * 8);
        Handle q = hostArray(query, {8, nq}), t = hostArray(train, {8, nt}), idx, dist;
        ASSERT_EQ(QL_SUCCESS, ql_hamming_matcher(idx.out(), dist.out(), q, t, 0, 1)) << lastError();
        EXPECT_EQ(perm, readBack<unsigned>(idx));
        EXPECT_EQ(std::vector<unsigned>(size_t(nq), 0u), readBack<unsigned>(dist));
    }
}

// The real FFT's half spectrum of odd and even columns against the direct
// sum, and its inverse back to the columns; FIR and IIR filters against
// their direct forms; linear interpolation along one and two dimensions.
TEST(RaceInputs, Signal) {
    for (const dim_t n : {24, 25}) {
        SCOPED_TRACE("FFT of length " + std::to_string(n));
        const dim_t cols = 3, half = n / 2 + 1;
        const std::vector<float> x = smallValues(size_t(n * cols), unsigned(n));
        Handle in = hostArray(x, {n, cols}), spectrum, back;
        ASSERT_EQ(QL_SUCCESS, ql_fft_r2c(spectrum.out(), in, 1.0, n)) << lastError();
        const std::vector<CFloat> got = readBack<CFloat>(spectrum);
        ASSERT_EQ(size_t(half * cols), got.size());
        for (dim_t c = 0; c < cols; ++c)
            for (dim_t k = 0; k < half; ++k) {
                std::complex<double> want = 0;
                for (dim_t t = 0; t < n; ++t)
                    want += double(x[size_t(c * n + t)]) *
                            std::polar(1.0, -2.0 * M_PI * double(k * t) / double(n));
                const CFloat g = got[size_t(c * half + k)];
                ASSERT_NEAR(want.real(), g.re, 1e-4) << "bin " << k << " of column " << c;
                ASSERT_NEAR(want.imag(), g.im, 1e-4) << "bin " << k << " of column " << c;
            }
        ASSERT_EQ(QL_SUCCESS, ql_fft_c2r(back.out(), spectrum, 1.0 / double(n), n % 2 == 1))
            << lastError();
        const std::vector<float> round = readBack<float>(back);
        ASSERT_EQ(x.size(), round.size());
        for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], round[i], 1e-5) << i;
    }
    {
        SCOPED_TRACE("FIR and IIR");
        const dim_t n = 300, cols = 2;
        const std::vector<float> x = smallValues(size_t(n * cols), 13);
        const std::vector<float> b{0.5f, -0.25f, 0.125f, 1.0f}, a{2.0f, 0.5f, -0.25f};
        Handle hx = hostArray(x, {n, cols}), hb = hostArray(b, {4}), ha = hostArray(a, {3});
        Handle fir, iir;
        ASSERT_EQ(QL_SUCCESS, ql_fir(fir.out(), hb, hx)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_iir(iir.out(), hb, ha, hx)) << lastError();
        const std::vector<float> gotFir = readBack<float>(fir), gotIir = readBack<float>(iir);
        for (dim_t c = 0; c < cols; ++c) {
            std::vector<double> y(static_cast<size_t>(n));
            for (dim_t t = 0; t < n; ++t) {
                double direct = 0, feedback = 0;
                for (dim_t k = 0; k < 4 && k <= t; ++k)
                    direct += double(b[size_t(k)]) * double(x[size_t(c * n + t - k)]);
                for (dim_t k = 1; k < 3 && k <= t; ++k)
                    feedback += double(a[size_t(k)]) * y[size_t(t - k)];
                y[size_t(t)] = (direct - feedback) / double(a[0]);
                ASSERT_NEAR(direct, gotFir[size_t(c * n + t)], 1e-5) << t << ", " << c;
                ASSERT_NEAR(y[size_t(t)], gotIir[size_t(c * n + t)], 1e-4) << t << ", " << c;
            }
        }
    }
    {
        SCOPED_TRACE("interpolation");
        const dim_t d0 = 40, d1 = 30;
        const std::vector<float> plane = smallValues(size_t(d0 * d1), 14);
        std::vector<float> p0, p1;
        std::mt19937 gen(15);
        std::uniform_real_distribution<float> u0(-1.0f, float(d0)), u1(-1.0f, float(d1));
        for (int i = 0; i < 300; ++i) {
            p0.push_back(u0(gen));
            p1.push_back(u1(gen));
        }
        // Linear weights between the two neighbours; -1 off the grid.
        auto lerp = [](float pos, dim_t n, auto at) -> double {
            if (!(pos >= 0 && pos <= float(n - 1))) return -1.0;
            const dim_t lo = std::min(dim_t(pos), n - 2 < 0 ? 0 : n - 2);
            const double f = double(pos) - double(lo);
            return n == 1 ? at(0) : (1 - f) * at(lo) + f * at(lo + 1);
        };
        Handle in = hostArray(plane, {d0, d1}), h0 = hostArray(p0, {300}),
               h1 = hostArray(p1, {300});
        Handle one, two;
        ASSERT_EQ(QL_SUCCESS, ql_approx1(one.out(), in, h0, QL_INTERP_LINEAR, -1.0f))
            << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_approx2(two.out(), in, h0, h1, QL_INTERP_LINEAR, -1.0f))
            << lastError();
        const std::vector<float> gotOne = readBack<float>(one), gotTwo = readBack<float>(two);
        for (size_t i = 0; i < p0.size(); ++i)
            for (dim_t c = 0; c < d1; ++c)
                ASSERT_NEAR(lerp(p0[i], d0, [&](dim_t r) { return plane[size_t(c * d0 + r)]; }),
                            gotOne[size_t(c * 300) + i], 1e-4)
                    << i << ", column " << c;
        for (size_t i = 0; i < p0.size(); ++i) {
            const bool off =
                !(p1[i] >= 0 && p1[i] <= float(d1 - 1)) || !(p0[i] >= 0 && p0[i] <= float(d0 - 1));
            const double want = off ? -1.0 : lerp(p1[i], d1, [&](dim_t c) {
                return lerp(p0[i], d0, [&](dim_t r) { return plane[size_t(c * d0 + r)]; });
            });
            ASSERT_NEAR(want, gotTwo[i], 1e-4) << i;
        }
    }
}

// LU of a tall and a wide matrix: lower x upper is the permuted input.
TEST(RaceInputs, Lu) {
    using namespace linalgtest;
    for (const auto &shape :
         {std::make_pair(dim_t(40), dim_t(30)), std::make_pair(dim_t(20), dim_t(33))}) {
        SCOPED_TRACE(std::to_string(shape.first) + " x " + std::to_string(shape.second));
        const Matrix a = rounded<float>(linalgtest::random(shape.first, shape.second, 16, false));
        Handle in = upload<float>(a), lower, upper, pivot;
        ASSERT_EQ(QL_SUCCESS, ql_lu(lower.out(), upper.out(), pivot.out(), in)) << lastError();
        const Matrix lu = product(download<float>(lower), download<float>(upper));
        EXPECT_LT(relativeDifference(permuteRows(a, downloadInts(pivot)), lu), 1e-5);
    }
}
