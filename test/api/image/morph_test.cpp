// Dilation and erosion of images and volumes in both libraries against a
// direct host loop: every accepted type, mask sides across the kernels'
// fixed lengths (even ones included), batches, views and pending arrays as
// inputs and masks, NaN, and the errors of the dimension, shape and type
// checks.
#include "filter_util.hpp"

#include <string>

namespace {

using namespace filtertest;

template <typename T>
class MorphTyped : public ::testing::Test {};
using MorphTypes =
    ::testing::Types<float, double, Bool8, int, unsigned, unsigned char, short, unsigned short>;
TYPED_TEST_SUITE(MorphTyped, MorphTypes);

// A mask of side w with a scattered pattern of non-zero elements (zero at
// the centre for some sides: the pixel itself counts all the same).
std::vector<double> maskPattern(dim_t w, int rank, int seed) {
    dim_t n = w * w * (rank == 3 ? w : 1);
    std::vector<double> m(static_cast<size_t>(n));
    for (dim_t i = 0; i < n; ++i) m[size_t(i)] = ((i * 5 + seed) % 3 == 0) ? 0.5 * (1 + i % 2) : 0;
    return m;
}

template <typename T>
void checkMorph(const Dims &d, dim_t w, int rank, int seed) {
    using B = Backend<T>;
    const std::vector<T> values = imageValues<T>(count(d), seed);
    Handle in = imageOf(values, d);
    const std::vector<double> pattern = maskPattern(w, rank, seed);
    std::vector<float> maskF(pattern.begin(), pattern.end());
    // The mask as the input's type sees it: 0.5 is 0 in an integer type and
    // true in b8.
    std::vector<double> maskValues;
    for (const double m : pattern)
        maskValues.push_back(std::is_same_v<T, Bool8> ? double(m != 0) : double(B(m)));
    Handle mask = rank == 3 ? hostArray(maskF, {w, w, w}) : hostArray(maskF, {w, w});
    for (const bool isDilation : {true, false}) {
        Handle out;
        const ql_err err = rank == 3 ? (isDilation ? ql_dilate3 : ql_erode3)(out.out(), in, mask)
                                     : (isDilation ? ql_dilate : ql_erode)(out.out(), in, mask);
        ASSERT_EQ(QL_SUCCESS, err) << lastError();
        EXPECT_EQ((std::vector<dim_t>{d[0], d[1], d[2], d[3]}), dimsOf(out));
        ql_dtype type = f32;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
        EXPECT_EQ(dtypeOf<T>(), type);
        const std::string what = std::string(isDilation ? "dilate" : "erode") +
                                 " w=" + std::to_string(w) + " rank " + std::to_string(rank);
        expectSame(hostMorph(asBackend(values), d, maskValues, w, rank, isDilation),
                   asBackend(readBack<T>(out)), what.c_str());
    }
}

TYPED_TEST(MorphTyped, ImagesMatchTheHostLoop) {
    // Sides across every kernel length, even ones padded; images that are not
    // multiples of the 16 x 16 blocks, batched along dims 2 and 3.
    for (const dim_t w : {2, 3, 4, 5, 7, 8, 9, 11, 13, 15, 17, 18, 19})
        checkMorph<TypeParam>({37, 21, 2, 1}, w, 2, int(w));
    checkMorph<TypeParam>({17, 5, 1, 3}, 3, 2, 1);
    checkMorph<TypeParam>({1, 40, 1, 1}, 5, 2, 2);
}

TYPED_TEST(MorphTyped, FullSquareMasksMatchTheHostLoop) {
    // Masks with every element non-zero (not all ones) run as two passes of
    // one dimension: sides up to the largest, images narrower than the
    // window along either dimension, batches along dims 2 and 3.
    using B = Backend<TypeParam>;
    struct Case {
        Dims d;
        dim_t w;
    };
    const Case cases[] = {{{37, 21, 2, 1}, 3},  {{37, 21, 1, 2}, 5}, {{64, 48, 1, 1}, 19},
                          {{3, 40, 1, 1}, 7},   {{40, 2, 1, 1}, 9},  {{1, 1, 3, 1}, 5},
                          {{130, 17, 1, 1}, 11}};
    for (const Case &c : cases) {
        const std::vector<TypeParam> values = imageValues<TypeParam>(count(c.d), int(c.w));
        Handle in = imageOf(values, c.d);
        std::vector<float> maskF(size_t(c.w * c.w));
        for (size_t i = 0; i < maskF.size(); ++i) maskF[i] = float(1 + i % 3);
        std::vector<double> maskValues;
        for (const float m : maskF)
            maskValues.push_back(std::is_same_v<TypeParam, Bool8> ? 1.0 : double(B(m)));
        Handle mask = hostArray(maskF, {c.w, c.w});
        for (const bool isDilation : {true, false}) {
            Handle out;
            ASSERT_EQ(QL_SUCCESS, (isDilation ? ql_dilate : ql_erode)(out.out(), in, mask))
                << lastError();
            const std::string what = std::string(isDilation ? "dilate" : "erode") +
                                     " w=" + std::to_string(c.w) + " d0=" + std::to_string(c.d[0]);
            expectSame(hostMorph(asBackend(values), c.d, maskValues, c.w, 2, isDilation),
                       asBackend(readBack<TypeParam>(out)), what.c_str());
        }
    }
}

TYPED_TEST(MorphTyped, VolumesMatchTheHostLoop) {
    for (const dim_t w : {2, 3, 4, 5, 6, 7}) checkMorph<TypeParam>({11, 9, 10, 1}, w, 3, int(w));
    checkMorph<TypeParam>({9, 8, 5, 2}, 3, 3, 4);
}

TEST(Morph, EvenMasksReadOnlyTheirOwnElements) {
    // A 3 x 3 mask of ones leaves its elements in the kernels' mask store;
    // a following 2 x 2 mask must not see them.
    const Dims d{20, 20, 1, 1};
    std::vector<float> img(400, 0.f);
    img[size_t(10 + 10 * 20)] = 5.f;
    Handle in = imageOf(img, d);
    Handle ones = hostArray(std::vector<float>(9, 1.f), {3, 3});
    Handle first;
    ASSERT_EQ(QL_SUCCESS, ql_dilate(first.out(), in, ones));
    const std::vector<double> m2{0, 0, 0, 1};  // only offset (0, 0): the pixel itself
    Handle mask2 = hostArray(std::vector<float>{0, 0, 0, 1}, {2, 2});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_dilate(out.out(), in, mask2));
    EXPECT_EQ(img, readBack<float>(out));
    const std::vector<double> m2b{1, 0, 0, 0};  // offset (-1, -1)
    Handle mask2b = hostArray(std::vector<float>{1, 0, 0, 0}, {2, 2});
    ASSERT_EQ(QL_SUCCESS, ql_dilate(out.out(), in, mask2b));
    expectSame(hostMorph(img, d, m2b, 2, 2, true), readBack<float>(out), "2 x 2");
}

TEST(Morph, ViewsAndPendingArraysAsInputAndMask) {
    const Dims whole{30, 26, 1, 1};
    const std::vector<float> values = imageValues<float>(count(whole), 3);
    Handle all = imageOf(values, whole);
    // The mask: a 5 x 5 view at an offset of a larger f32 array, with strides.
    std::vector<float> big(size_t(12 * 12));
    for (size_t i = 0; i < big.size(); ++i) big[i] = (i % 4 == 1) ? 1.f : 0.f;
    Handle bigMask = hostArray(big, {12, 12});
    Handle maskView = viewOf<float>(bigMask, {{2, 10, 2}, {1, 5, 1}});
    std::vector<double> mask;
    for (dim_t j = 1; j <= 5; ++j)
        for (dim_t i = 2; i <= 10; i += 2) mask.push_back(big[size_t(i + j * 12)]);
    // The image: rows 3 .. 24 and columns 2 .. 21 of the whole.
    Handle inView = viewOf<float>(all, {{3, 24, 1}, {2, 21, 1}});
    const Dims d{22, 20, 1, 1};
    std::vector<float> dense;
    for (dim_t j = 2; j <= 21; ++j)
        for (dim_t i = 3; i <= 24; ++i) dense.push_back(values[size_t(i + j * 30)]);
    for (const bool isDilation : {true, false}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, (isDilation ? ql_dilate : ql_erode)(out.out(), inView, maskView));
        expectSame(hostMorph(dense, d, mask, 5, 2, isDilation), readBack<float>(out), "views");
    }
    // A full mask over the strided view: the two passes read it in place.
    Handle full = hostArray(std::vector<float>(25, 1.f), {5, 5});
    for (const bool isDilation : {true, false}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, (isDilation ? ql_dilate : ql_erode)(out.out(), inView, full));
        expectSame(hostMorph(dense, d, std::vector<double>(25, 1.0), 5, 2, isDilation),
                   readBack<float>(out), "full mask over a view");
    }
    // Pending arrays: a constant image stays constant; a constant mask of
    // ones is the full window.
    Handle pendingIn = pendingConstant<float>({19, 7}, 2.5f);
    Handle pendingMask = pendingConstant<float>({3, 3}, 1.f);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_erode(out.out(), pendingIn, pendingMask));
    EXPECT_EQ(std::vector<float>(19 * 7, 2.5f), readBack<float>(out));
    Handle u8in = imageOf(imageValues<unsigned char>(40 * 30, 1), {40, 30, 1, 1});
    ASSERT_EQ(QL_SUCCESS, ql_dilate(out.out(), u8in, pendingMask));
    expectSame(hostMorph(imageValues<unsigned char>(40 * 30, 1), {40, 30, 1, 1},
                         std::vector<double>(9, 1.0), 3, 2, true),
               readBack<unsigned char>(out), "pending mask");
}

// Inputs whose rows are not dense (every other pixel of a wider image, so
// that dimension 0 steps by 2) and a tall image whose rows the device cuts
// into bands longer than the window, for full and scattered masks, in a
// wide and a narrow type.
template <typename T>
void checkStridedAndTall() {
    const Dims whole{81, 1500, 1, 1};
    const std::vector<T> values = imageValues<T>(count(whole), 9);
    Handle all = imageOf(values, whole);
    struct Case {
        const char *name;
        ql_seq rows, columns;
    };
    const Case cases[] = {{"every other pixel", {1, 79, 2}, {3, 40, 1}},
                          {"tall", {0, 80, 1}, {0, 1499, 1}}};
    const std::vector<double> full(25, 1.0), scattered = maskPattern(5, 2, 2);
    for (const Case &c : cases) {
        const Handle in = viewOf<T>(all, {c.rows, c.columns});
        std::vector<T> dense;
        for (dim_t j = dim_t(c.columns.begin); j <= dim_t(c.columns.end); ++j)
            for (dim_t i = dim_t(c.rows.begin); i <= dim_t(c.rows.end); i += dim_t(c.rows.step))
                dense.push_back(values[size_t(i + j * whole[0])]);
        const Dims d{dim_t((c.rows.end - c.rows.begin) / c.rows.step) + 1,
                     dim_t(c.columns.end - c.columns.begin) + 1, 1, 1};
        for (const std::vector<double> *mask : {&full, &scattered}) {
            std::vector<double> selected;
            for (const double m : *mask) selected.push_back(m != 0 ? 1.0 : 0.0);
            const Handle hm =
                hostArray(std::vector<float>(selected.begin(), selected.end()), {5, 5});
            for (const bool isDilation : {true, false}) {
                Handle out;
                ASSERT_EQ(QL_SUCCESS, (isDilation ? ql_dilate : ql_erode)(out.out(), in, hm))
                    << lastError();
                const std::string what = std::string(c.name) +
                                         (mask == &full ? ", full" : ", scattered") +
                                         (isDilation ? ", dilate" : ", erode");
                expectSame(hostMorph(dense, d, selected, 5, 2, isDilation), readBack<T>(out),
                           what.c_str());
            }
        }
    }
}

TEST(Morph, StridedRowsAndTallImages) {
    checkStridedAndTall<float>();
    checkStridedAndTall<unsigned char>();
}

TEST(Morph, NaNNeverReplacesANumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> img(25, 1.f);
    img[12] = nan;
    img[0] = nan;
    img[1] = nan;
    img[5] = nan;
    img[6] = nan;
    const Dims d{5, 5, 1, 1};
    Handle in = imageOf(img, d);
    Handle ones = hostArray(std::vector<float>(9, 1.f), {3, 3});
    for (const bool isDilation : {true, false}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, (isDilation ? ql_dilate : ql_erode)(out.out(), in, ones));
        const std::vector<float> got = readBack<float>(out);
        EXPECT_EQ(1.f, got[12]);          // a NaN pixel with numeric neighbours
        EXPECT_TRUE(std::isnan(got[0]));  // only NaNs in the clamped window
        expectSame(hostMorph(img, d, std::vector<double>(9, 1.0), 3, 2, isDilation), got, "nan");
    }
}

TEST(Morph, Errors) {
    Handle img = hostArray(std::vector<float>(100, 1.f), {10, 10});
    Handle column = hostArray(std::vector<float>(100, 1.f), {100, 1});
    Handle row = hostArray(std::vector<float>(100, 1.f), {1, 100});
    Handle vol = hostArray(std::vector<float>(1000, 1.f), {10, 10, 10});
    Handle cplx = hostArray(std::vector<CFloat>(100), {10, 10});
    Handle cplxColumn = hostArray(std::vector<CFloat>(100), {100});
    Handle s64img = hostArray(std::vector<long long>(100), {10, 10});
    Handle m3 = hostArray(std::vector<float>(9, 1.f), {3, 3});
    Handle m1 = hostArray(std::vector<float>{1.f}, {1, 1});
    Handle m31 = hostArray(std::vector<float>(3, 1.f), {3, 1});
    Handle m13 = hostArray(std::vector<float>(3, 1.f), {1, 3});
    Handle m35 = hostArray(std::vector<float>(15, 1.f), {3, 5});
    Handle m21 = hostArray(std::vector<float>(441, 1.f), {21, 21});
    Handle m20 = hostArray(std::vector<float>(400, 1.f), {20, 20});
    Handle m333 = hostArray(std::vector<float>(27, 1.f), {3, 3, 3});
    Handle m335 = hostArray(std::vector<float>(45, 1.f), {3, 3, 5});
    Handle m999 = hostArray(std::vector<float>(729, 1.f), {9, 9, 9});
    Handle m888 = hostArray(std::vector<float>(512, 1.f), {8, 8, 8});
    using Entry = ql_err (*)(ql_array *, const ql_array, const ql_array);
    struct Case {
        Entry entry;
        ql_array in, mask;
        ql_err code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {ql_dilate, column, m3, QL_ERR_INVALID_SIZE, "(in_ndims >= 2)"},
        {ql_erode, cplxColumn, m3, QL_ERR_INVALID_SIZE, "(in_ndims >= 2)"},
        {ql_dilate, img, m1, QL_ERR_INVALID_SIZE, "(mask_ndims == 2)"},
        {ql_dilate, img, m31, QL_ERR_INVALID_SIZE, "(mask_ndims == 2)"},
        {ql_dilate, img, m333, QL_ERR_INVALID_SIZE, "(mask_ndims == 2)"},
        {ql_dilate, img, m13, QL_ERR_INVALID_SIZE, "Only square masks are supported"},
        {ql_erode, img, m35, QL_ERR_INVALID_SIZE, "Only square masks are supported"},
        {ql_dilate, img, m21, QL_ERR_INVALID_SIZE, "Upto 19x19 square kernels"},
        {ql_erode, img, m20, QL_ERR_INVALID_SIZE, "Upto 19x19 square kernels"},
        {ql_dilate, cplx, m3, QL_ERR_UNSUPPORTED_TYPE, ""},
        {ql_erode, s64img, m3, QL_ERR_UNSUPPORTED_TYPE, ""},
        {ql_dilate3, img, m333, QL_ERR_INVALID_SIZE, "(in_ndims >= 3)"},
        {ql_dilate3, vol, m3, QL_ERR_INVALID_SIZE, "(mask_ndims == 3)"},
        {ql_erode3, vol, m335, QL_ERR_INVALID_SIZE, "Only cube masks are supported"},
        {ql_dilate3, vol, m999, QL_ERR_INVALID_SIZE, "Upto 7x7x7 kernels"},
        {ql_erode3, vol, m888, QL_ERR_INVALID_SIZE, "Upto 7x7x7 kernels"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        ql_array out = reinterpret_cast<ql_array>(0x1);
        EXPECT_EQ(cases[i].code, cases[i].entry(&out, cases[i].in, cases[i].mask)) << i;
        EXPECT_EQ(reinterpret_cast<ql_array>(0x1), out) << i;
        EXPECT_NE(std::string::npos, lastError().find(cases[i].text)) << i;
    }
    // A row image counts two dimensions and is dilated.
    Handle out;
    EXPECT_EQ(QL_SUCCESS, ql_dilate(out.out(), row, m3));
    EXPECT_EQ(QL_SUCCESS, ql_dilate3(out.out(), vol, m333));
}

}  // namespace
