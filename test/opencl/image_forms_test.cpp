// The image kernels of the OpenCL library in both forms on the one device:
// the CPU forms (a work-item per piece of a row, looping along it) give the
// bits of the GPU forms (a work-item per pixel of a tile) on images of one
// pixel, odd extents, rows longer than one piece, batches, extra planes and
// views with offsets and strides, with the values at the edges of each rule
// (NaN, ties, zero, hues past a turn, infinities) among random ones: the
// HSV conversions, the rotations and the resizes.
#include "api/api_test_util.hpp"
#include "api/image/geometry_util.hpp"
#include "jit_test_util.hpp"

#include <kernel/image/resize_rows.hpp>
#include <platform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace apitest;

namespace {

using opencl::KernelForms;

// Restores the forms the environment chose when a case ends.
struct FormsChoice {
    explicit FormsChoice(KernelForms forms) { opencl::setKernelFormsForTesting(forms); }
    ~FormsChoice() { opencl::setKernelFormsForTesting(KernelForms::device); }
};

// Random values in [lo, hi), every seventh one of the special values.
template <typename T>
std::vector<T> edgyValues(size_t n, unsigned seed, double lo, double hi) {
    const T special[] = {T(0),
                         T(1),
                         T(0.5),
                         T(-0.25),
                         T(1.75),
                         std::numeric_limits<T>::quiet_NaN(),
                         std::numeric_limits<T>::infinity(),
                         T(1) / T(6)};
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(lo, hi);
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = i % 7 == 3 ? special[(i / 7) % (sizeof special / sizeof special[0])] : T(dist(gen));
    // Ties of the largest channel: equal neighbours in a few places.
    for (size_t i = 11; i + 1 < n; i += 29) v[i + 1] = v[i];
    return v;
}

// An image of the whole extents and the part of it a case reads (all of it
// without sequences).
struct ImageCase {
    std::string name;
    std::vector<dim_t> dims;
    std::vector<ql_seq> view;
};

const ImageCase kColourCases[] = {
    {"one pixel", {1, 1, 3}, {}},
    {"odd extents", {7, 5, 3}, {}},
    {"rows of two pieces", {2051, 3, 3}, {}},
    {"alpha plane and a batch", {9, 4, 4, 2}, {}},
    {"offset view of unit stride", {13, 8, 4}, {{2, 10, 1}, {1, 6, 1}, {1, 3, 1}}},
    {"every second column", {13, 8, 3}, {{1, 11, 2}, {0, 7, 1}, {0, 2, 1}}},
    {"one column of a batch", {6, 5, 3, 2}, {{4, 4, 1}, {0, 4, 1}, {0, 2, 1}, {0, 1, 1}}},
};

template <typename T>
Handle caseInput(const ImageCase &c, unsigned seed, double lo, double hi) {
    dim_t n = 1;
    for (dim_t d : c.dims) n *= d;
    Handle whole = hostArray(edgyValues<T>(size_t(n), seed, lo, hi), c.dims);
    if (c.view.empty()) return whole;
    return viewOf<T>(whole, c.view);
}

// The result of run in one form, as bytes.
template <typename T, typename Run>
std::vector<T> inForm(KernelForms forms, Run run) {
    const FormsChoice choice(forms);
    Handle out;
    EXPECT_EQ(QL_SUCCESS, run(out.out()));
    return readBack<T>(out);
}

template <typename T>
void expectSameBits(const std::vector<T> &gpu, const std::vector<T> &cpu) {
    ASSERT_EQ(gpu.size(), cpu.size());
    size_t differ = 0;
    for (size_t e = 0; e < gpu.size(); ++e)
        if (std::memcmp(&gpu[e], &cpu[e], sizeof(T)) != 0 && differ++ < 5)
            ADD_FAILURE() << "element " << e << ": GPU form " << gpu[e] << ", CPU form " << cpu[e];
    EXPECT_EQ(0u, differ);
}

template <typename T>
class ImageFormsColour : public ::testing::Test {};
using ColourTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ImageFormsColour, ColourTypes);

TYPED_TEST(ImageFormsColour, HsvBothWaysGiveTheSameBits) {
    using T = TypeParam;
    for (const ImageCase &c : kColourCases)
        for (const bool toRgb : {false, true}) {
            SCOPED_TRACE(c.name + (toRgb ? ", HSV to RGB" : ", RGB to HSV"));
            // Hues past a turn and below zero reach every sector's remainder.
            const Handle in = caseInput<T>(c, 17, toRgb ? -1.5 : 0.0, toRgb ? 2.5 : 1.0);
            const auto run = [&](ql_array *out) {
                return toRgb ? ql_hsv2rgb(out, in) : ql_rgb2hsv(out, in);
            };
            expectSameBits(inForm<T>(KernelForms::gpu, run), inForm<T>(KernelForms::cpu, run));
        }
}

// Rotations of every case's images: the CPU form blends eight pixels at a
// time where their cells lie inside the image, and pixel by pixel where
// some fall on an edge or outside; turns of many angles put those vectors
// at every place of a row, and images too small for a vector use the
// pixels alone.
struct RotateCase {
    std::string name;
    std::vector<dim_t> dims;
    std::vector<ql_seq> view;
};

const RotateCase kRotateCases[] = {
    {"one pixel", {1, 1}, {}},
    {"two by two", {2, 2}, {}},
    {"odd extents", {37, 23}, {}},
    {"wide", {301, 200}, {}},
    {"rows of two pieces", {2051, 6}, {}},
    {"a batch of planes", {40, 30, 3}, {}},
    {"offset view of unit stride", {50, 40}, {{3, 44, 1}, {2, 35, 1}}},
    {"every second column", {60, 33}, {{1, 58, 2}, {0, 32, 1}}},
};

template <typename T>
class ImageFormsRotate : public ::testing::Test {};
using RotateTypes = ::testing::Types<float, double, unsigned char>;
TYPED_TEST_SUITE(ImageFormsRotate, RotateTypes);

TYPED_TEST(ImageFormsRotate, EveryMethodGivesTheSameBits) {
    using T = TypeParam;
    const float angles[] = {0.5235988f, -0.7853982f, 1.5707964f, 3.1415927f, 0.001f, 2.0f};
    for (const RotateCase &c : kRotateCases) {
        dim_t n = 1;
        for (dim_t d : c.dims) n *= d;
        std::vector<T> values(static_cast<size_t>(n));
        std::mt19937 gen{static_cast<unsigned>(n)};
        std::uniform_real_distribution<double> dist(0, 255);
        for (T &v : values) v = T(dist(gen));
        if constexpr (std::is_floating_point<T>::value)
            for (size_t i = 3; i < values.size(); i += 97)
                values[i] = i % 2 ? std::numeric_limits<T>::infinity() : T(-1e-3);
        Handle whole = hostArray(values, c.dims);
        Handle in = c.view.empty() ? std::move(whole) : viewOf<T>(whole, c.view);
        for (const float theta : angles)
            for (const bool crop : {true, false})
                for (const ql_interp_type method :
                     {QL_INTERP_BILINEAR, QL_INTERP_NEAREST, QL_INTERP_LOWER}) {
                    SCOPED_TRACE(c.name + ", angle " + std::to_string(theta) +
                                 (crop ? ", cropped" : ", whole") + ", method " +
                                 std::to_string(int(method)));
                    const auto run = [&](ql_array *out) {
                        return ql_rotate(out, in, theta, crop, method);
                    };
                    expectSameBits(inForm<T>(KernelForms::gpu, run),
                                   inForm<T>(KernelForms::cpu, run));
                }
    }
}

// Resizes of every method: the CPU form blends single-precision rows eight
// pixels at a time where their cells lie within the row, on a path of its
// own where the step along the row is exactly 2 (whole halvings along a
// row, with any step down the columns), and pixel by pixel elsewhere. Rows
// of halved images whose last cells reach the row's end, rows of two
// pieces, an image large enough for the stores that skip the cache, views
// with offsets (unaligned vectors) and strides, and values that a weight of
// zero still carries into a sum (NaN, infinities, negative zeros) reach the
// edges of each path.
struct ResizeCase {
    std::string name;
    std::vector<dim_t> dims;
    std::vector<ql_seq> view;
    dim_t width, height;
};

const ResizeCase kResizeCases[] = {
    {"one pixel from two by two", {2, 2}, {}, 1, 1},
    {"one pixel to one pixel", {1, 1}, {}, 1, 1},
    {"halved, odd extents", {34, 14}, {}, 17, 7},
    {"halved, the last vector at the row's end", {80, 6}, {}, 40, 3},
    {"halved along the rows only", {96, 10}, {}, 48, 7},
    {"halved along the columns only", {37, 12}, {}, 37, 6},
    {"almost halved: odd input", {35, 9}, {}, 17, 4},
    {"halved rows of two pieces", {4116, 3}, {}, 2058, 2},
    // Input and output over half a CPU device's cache: the output goes out
    // with stores that skip it, from rows that start at every alignment.
    {"halved beyond half the cache", {2050, 2048}, {}, 1025, 1024},
    {"halved batch of planes", {64, 70, 2, 2}, {}, 32, 35},
    {"halved offset view of unit stride", {75, 40}, {{3, 68, 1}, {2, 33, 1}}, 33, 16},
    {"halved every second column", {130, 20}, {{1, 128, 2}, {0, 19, 1}}, 32, 10},
    {"shrunk by three", {99, 30}, {}, 33, 10},
    {"doubled", {45, 7}, {}, 90, 14},
};

template <typename T>
class ImageFormsResize : public ::testing::Test {};
using ResizeTypes = ::testing::Types<float, double, unsigned char>;
TYPED_TEST_SUITE(ImageFormsResize, ResizeTypes);

TYPED_TEST(ImageFormsResize, EveryMethodGivesTheSameBits) {
    using T = TypeParam;
    for (const ResizeCase &c : kResizeCases) {
        dim_t n = 1;
        for (dim_t d : c.dims) n *= d;
        std::vector<T> values(static_cast<size_t>(n));
        std::mt19937 gen{static_cast<unsigned>(n)};
        std::uniform_real_distribution<double> dist(0, 255);
        for (T &v : values) v = T(dist(gen));
        if constexpr (std::is_floating_point<T>::value) {
            const T special[] = {std::numeric_limits<T>::quiet_NaN(),
                                 std::numeric_limits<T>::infinity(),
                                 -std::numeric_limits<T>::infinity(),
                                 T(-0.0),
                                 T(0),
                                 T(-1e-3)};
            for (size_t i = 3; i < values.size(); i += 23) values[i] = special[(i / 23) % 6];
            // Negative zeros side by side, and a negative zero beside positive ones.
            for (size_t i = 40; i + 2 < values.size(); i += 101) {
                values[i] = values[i + 1] = T(-0.0);
                values[i + 2] = T(0);
            }
        }
        Handle whole = hostArray(values, c.dims);
        Handle in = c.view.empty() ? std::move(whole) : viewOf<T>(whole, c.view);
        for (const ql_interp_type method :
             {QL_INTERP_BILINEAR, QL_INTERP_NEAREST, QL_INTERP_LOWER}) {
            SCOPED_TRACE(c.name + ", method " + std::to_string(int(method)));
            const auto run = [&](ql_array *out) {
                return ql_resize(out, in, c.width, c.height, method);
            };
            expectSameBits(inForm<T>(KernelForms::gpu, run), inForm<T>(KernelForms::cpu, run));
        }
    }
}

// The halving rows form at a step of exactly 2 along rows of an odd length,
// which the extents give only past 2^24 pixels a row (2^24 + 15 over
// 2^23 + 8), given here through the launcher's steps: the last output pixel
// of a row reads the row's last pixel alone (its neighbour clamped to it),
// so the last eight of a row whose pixels from twice its first reach past
// the row's end go pixel by pixel. The pixel just past each row holds a
// NaN, which a vector read of it carries into the blend (at weight 0): each
// output pixel must be the pixel rule's, and finite.
TEST(ImageFormsResize, HalvedRowsOfAnOddLengthEndAtTheRow) {
    struct Case {
        dim_t width, height, outHeight;
    };
    const Case cases[] = {{31, 6, 3}, {31, 6, 4}, {47, 5, 5}, {63, 2, 1}};
    for (const Case &c : cases) {
        const dim_t stride = c.width + 1, outWidth = (c.width + 1) / 2;
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " to " +
                     std::to_string(outWidth) + " x " + std::to_string(c.outHeight));
        std::mt19937 gen{unsigned(c.width * c.height)};
        std::uniform_real_distribution<float> dist(0, 255);
        std::vector<float> values(size_t(stride * c.height));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] =
                dim_t(i) % stride == c.width ? std::numeric_limits<float>::quiet_NaN() : dist(gen);
        const opencl::Array<float> whole =
            jittest::upload(values, ql::dim4(stride, c.height, 1, 1));
        opencl::Param in = whole;
        in.info.dims[0] = c.width;
        opencl::Array<float> result =
            opencl::emptyArray<float>(ql::dim4(outWidth, c.outHeight, 1, 1));
        const float yf = float(c.height) / float(c.outHeight);
        opencl::kernel::resizeRows<float>(result, in, QL_INTERP_BILINEAR, 2.0f, yf);
        const std::vector<float> got = jittest::download(result);
        for (int oy = 0; oy < int(c.outHeight); ++oy)
            for (int ox = 0; ox < int(outWidth); ++ox) {
                const ql_resize_axis ax = ql_resize_bilinear_axis(ox, 2.0f, c.width);
                const ql_resize_axis ay = ql_resize_bilinear_axis(oy, yf, c.height);
                const float a = ay.frac, b = ax.frac;
                const float w[4] = {(1.0f - a) * (1.0f - b), a * (1.0f - b), (1.0f - a) * b, a * b};
                const int at[4][2] = {
                    {ax.i0, ay.i0}, {ax.i0, ay.i1}, {ax.i1, ay.i0}, {ax.i1, ay.i1}};
                float v = 0;
                geomtest::SampleRange<float> range;
                for (int k = 0; k < 4; ++k) {
                    const float p = values[size_t(at[k][1] * stride + at[k][0])];
                    v = v + w[k] * p;
                    range.take(p);
                }
                const float want = range.keep(v);
                const float pixel = got[size_t(oy * outWidth + ox)];
                ASSERT_FALSE(std::isnan(pixel)) << "pixel " << ox << ", " << oy;
                ASSERT_EQ(want, pixel) << "pixel " << ox << ", " << oy;
            }
    }
}

}  // namespace
