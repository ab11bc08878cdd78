// The median, minimum and maximum filters in both libraries against direct
// host loops: every accepted type, every median side, both border modes on
// images narrower than the window, batches, views and pending inputs, NaN,
// and the errors of the window, border, dimension and type checks.
#include "filter_util.hpp"

#include <ql/image.h>

#include <limits>
#include <string>

namespace {

using namespace filtertest;

// Calls each filter through its C entry point and compares the pixels read back with a host
// reference or with values worked out by hand. The typed tests go through two helpers that build
// an image from a seed, run the filter, check the shape or type of the result and then compare.
// The plain tests pin down one rule at a time, such as which column a mirrored border repeats.
// Refused calls are handed a marker pointer so that a write to the output shows up, and two tests
// look past the pixels at reference counts and locked memory.
template <typename T>
class FilterTyped : public ::testing::Test {};
using FilterTypes =
    ::testing::Types<float, double, Bool8, int, unsigned, unsigned char, short, unsigned short>;
TYPED_TEST_SUITE(FilterTyped, FilterTypes);

// The input values pass through asBackend before the host loop filters them, and the pixels read
// back pass through it before the comparison, so both sides hold the same representation. A failed
// ASSERT returns from this helper only; the caller's loops go on to the next window or shape.
template <typename T>
void checkMedian(const Dims &d, dim_t w, bool sym, int seed) {
    const std::vector<T> values = imageValues<T>(count(d), seed);
    Handle in = imageOf(values, d);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), in, w, w, sym ? QL_PAD_SYM : QL_PAD_ZERO))
        << lastError();
    EXPECT_EQ((std::vector<dim_t>{d[0], d[1], d[2], d[3]}), dimsOf(out));
    const std::string what = "median w=" + std::to_string(w) + (sym ? " sym" : " zero");
    expectSame(hostMedian(asBackend(values), d, w, sym), asBackend(readBack<T>(out)), what.c_str());
}

TYPED_TEST(FilterTyped, MedianMatchesTheHostLoop) {
    // The odd sides above 1 up to 15, the longest the length check lets through; 17 is refused in
    // the Errors test and side 1 has a test of its own.
    for (const dim_t w : {3, 5, 7, 9, 11, 13, 15})
        for (const bool sym : {false, true}) checkMedian<TypeParam>({21, 18, 2, 1}, w, sym, int(w));
    // Batches along dims 2 and 3, and images narrower than the window, where
    // one reflection leaves the image.
    checkMedian<TypeParam>({20, 18, 2, 3}, 3, true, 1);
    checkMedian<TypeParam>({3, 17, 1, 1}, 9, true, 2);
    checkMedian<TypeParam>({1, 5, 1, 1}, 15, true, 3);
    // A 5 x 5 window at any pixel covers the whole 2 x 2 image and 21 cells outside it, so with
    // zero padding the 13th of the 25 sorted values is 0 whatever the pixels hold.
    checkMedian<TypeParam>({2, 2, 1, 1}, 5, false, 4);
    // The small windows' own paths: rows shorter than the window's border,
    // a batch along dim 3 only.
    checkMedian<TypeParam>({1, 7, 1, 1}, 5, true, 5);
    checkMedian<TypeParam>({3, 40, 1, 1}, 5, false, 6);
    checkMedian<TypeParam>({70, 3, 1, 2}, 3, false, 7);
    // The larger windows over batches along dims 2 and 3, narrow images with
    // zeros outside, and rows long enough for the median to wander far
    // (the one-byte types' walk along each row on a CPU device).
    for (const bool sym : {false, true}) {
        checkMedian<TypeParam>({9, 12, 2, 2}, 7, sym, 8);
        // At most 3 of the 9 window columns lie inside the image, so at least 54 of the 81 cells
        // are zeros and the zero-padded median is 0 everywhere. The mirrored pass is the one where
        // the pixel values decide.
        checkMedian<TypeParam>({3, 17, 1, 1}, 9, sym, 9);
        checkMedian<TypeParam>({300, 9, 1, 1}, 7, sym, 10);
        checkMedian<TypeParam>({2, 20, 3, 1}, 15, sym, 11);
    }
}

// The reference is the host morphology under a w x w mask of ones: dilation under a full mask is
// the window's maximum and erosion its minimum, so one host loop serves both filters.
template <typename T>
void checkWindowMorph(const Dims &d, dim_t w, int seed) {
    const std::vector<T> values = imageValues<T>(count(d), seed);
    Handle in = imageOf(values, d);
    const std::vector<double> ones(size_t(w * w), 1.0);
    for (const bool isMax : {true, false}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, (isMax ? ql_maxfilt : ql_minfilt)(out.out(), in, w, w, QL_PAD_ZERO))
            << lastError();
        ql_dtype type = f32;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
        // The filters must keep the element type of their input; readBack<T> below relies on it.
        EXPECT_EQ(dtypeOf<T>(), type);
        const std::string what = std::string(isMax ? "max" : "min") + " w=" + std::to_string(w);
        expectSame(hostMorph(asBackend(values), d, ones, w, 2, isMax), asBackend(readBack<T>(out)),
                   what.c_str());
    }
}

TYPED_TEST(FilterTyped, MinimumAndMaximumMatchTheHostLoop) {
    // Even sides are legal here, unlike for the median. Side 1 and side 21 are refused, as the
    // Errors test shows.
    for (const dim_t w : {2, 3, 6, 9, 19}) checkWindowMorph<TypeParam>({23, 19, 2, 1}, w, int(w));
}

TEST(Filters, MedianOfOnesAndBorders) {
    // Ones: zero padding darkens the corners (five zero cells), mirroring
    // keeps every pixel.
    Handle ones = hostArray(std::vector<float>(16, 1.f), {4, 4});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), ones, 3, 3, QL_PAD_ZERO));
    std::vector<float> want(16, 1.f);
    // Only the corners change: a corner window holds 4 ones and 5 zeros, so the fifth of nine
    // sorted values is 0, while a window on an edge holds 6 ones and 3 zeros and stays 1.
    want[0] = want[3] = want[12] = want[15] = 0.f;
    EXPECT_EQ(want, readBack<float>(out));
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), ones, 3, 3, QL_PAD_SYM));
    EXPECT_EQ(std::vector<float>(16, 1.f), readBack<float>(out));
    // A column of nines beside ones: a column-0 window holds column 1 twice.
    std::vector<float> img(25, 1.f);
    // Dimension 0 runs fastest, so index y * 5 is column 0 of row y. Mirroring about the edge
    // pixel gives a column-0 window columns 1, 0, 1: three nines against six ones, median 1.
    // Repeating the edge column instead would give six nines and a median of 9.
    for (int y = 0; y < 5; ++y) img[size_t(y * 5)] = 9.f;
    Handle nines = hostArray(img, {5, 5});
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), nines, 3, 3, QL_PAD_SYM));
    EXPECT_EQ(std::vector<float>(25, 1.f), readBack<float>(out));
}

TEST(Filters, MedianNaNAndSignedBytes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> img(9, 2.f);
    img[4] = nan;
    Handle one = hostArray(img, {3, 3});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), one, 3, 3, QL_PAD_SYM));
    // Eight of the nine cells are 2, so the fifth in order is 2 whichever end the NaN sorts to.
    // The centre is checked because its window is the whole image, with no border cells.
    EXPECT_EQ(2.f, readBack<float>(out)[4]);
    Handle all = hostArray(std::vector<float>(9, nan), {3, 3});
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), all, 3, 3, QL_PAD_SYM));
    // NaN compares unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(readBack<float>(out)[4]));
    // The byte 0xC8 is -56 as b8 data and 200 as u8 data.
    const std::vector<unsigned char> bytes{0xC8, 0xC8, 0xC8, 0xC8, 100, 100, 100, 100, 100};
    Handle u8img = hostArray(bytes, {3, 3});
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), u8img, 3, 3, QL_PAD_SYM));
    // Five cells of 100 outnumber four of 0xC8, so the middle one of the nine is 100.
    EXPECT_EQ(100, readBack<unsigned char>(out)[4]);
    std::vector<Bool8> signedBytes;
    for (unsigned char b : bytes) signedBytes.push_back(Bool8{b});
    Handle b8img = hostArray(signedBytes, {3, 3});
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), b8img, 3, 3, QL_PAD_SYM));
    EXPECT_EQ(100, readBack<Bool8>(out)[4].v);
    // Now 0xC8 has the majority. As signed bytes the order is five of -56, then four of 100, so
    // the fifth is -56 and must come back with the byte 0xC8 intact.
    std::vector<unsigned char> five{0xC8, 0xC8, 0xC8, 0xC8, 0xC8, 100, 100, 100, 100};
    std::vector<Bool8> fiveSigned;
    for (unsigned char b : five) fiveSigned.push_back(Bool8{b});
    Handle b8five = hostArray(fiveSigned, {3, 3});
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), b8five, 3, 3, QL_PAD_ZERO));
    EXPECT_EQ(0xC8, readBack<Bool8>(out)[4].v);
}

TEST(Filters, ViewsAndPendingInputs) {
    const Dims whole{40, 30, 1, 1};
    const std::vector<float> values = imageValues<float>(count(whole), 5);
    Handle all = imageOf(values, whole);
    // The first range takes 1, 4, ..., 37, which is 13 columns, and the second takes rows 2 to 29,
    // which is 28. The dense copy is gathered with the same bounds and steps, and d must agree
    // with these counts.
    Handle view = viewOf<float>(all, {{1, 38, 3}, {2, 29, 1}});
    std::vector<float> dense;
    for (dim_t j = 2; j <= 29; ++j)
        for (dim_t i = 1; i <= 38; i += 3) dense.push_back(values[size_t(i + j * 40)]);
    const Dims d{13, 28, 1, 1};
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), view, 5, 5, QL_PAD_SYM));
    expectSame(hostMedian(dense, d, 5, true), readBack<float>(out), "median view");
    ASSERT_EQ(QL_SUCCESS, ql_maxfilt(out.out(), view, 3, 3, QL_PAD_ZERO));
    expectSame(hostMorph(dense, d, std::vector<double>(9, 1.0), 3, 2, true), readBack<float>(out),
               "max view");
    // Bytes through the same view, the larger windows.
    std::vector<unsigned char> bytes(values.size()), denseBytes;
    for (size_t i = 0; i < values.size(); ++i) bytes[i] = (unsigned char)((i * 37 + i / 5) % 256);
    for (dim_t j = 2; j <= 29; ++j)
        for (dim_t i = 1; i <= 38; i += 3) denseBytes.push_back(bytes[size_t(i + j * 40)]);
    Handle allBytes = imageOf(bytes, whole);
    Handle byteView = viewOf<unsigned char>(allBytes, {{1, 38, 3}, {2, 29, 1}});
    for (const bool sym : {false, true})
        for (const dim_t w : {7, 11}) {
            ASSERT_EQ(QL_SUCCESS,
                      ql_medfilt(out.out(), byteView, w, w, sym ? QL_PAD_SYM : QL_PAD_ZERO));
            expectSame(hostMedian(denseBytes, d, w, sym), readBack<unsigned char>(out),
                       "median byte view");
        }
    Handle pending = pendingConstant<float>({17, 9}, 3.f);
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), pending, 7, 7, QL_PAD_SYM));
    EXPECT_EQ(std::vector<float>(17 * 9, 3.f), readBack<float>(out));
    // The result is 3 at the borders too, so the minimum leaves cells outside the image out of the
    // window even under QL_PAD_ZERO; counting them as zeros would give 0 along the edges.
    ASSERT_EQ(QL_SUCCESS, ql_minfilt(out.out(), pending, 5, 5, QL_PAD_ZERO));
    EXPECT_EQ(std::vector<float>(17 * 9, 3.f), readBack<float>(out));
}

TEST(Filters, OneByOneMedianSharesTheInput) {
    // The list includes c32 and s64, which a 3 x 3 median refuses in the Errors test: a 1 x 1
    // window takes them and keeps their type.
    for (const ql_dtype type : {f32, c32, c64, s64, u64, u8}) {
        Handle in;
        const dim_t dims[2] = {4, 3};
        ASSERT_EQ(QL_SUCCESS, ql_constant(in.out(), 2.0, 2, dims, type));
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), in, 1, 1, QL_PAD_ZERO)) << type;
        ql_dtype got = f32;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&got, out));
        EXPECT_EQ(type, got);
    }
    Handle dense = hostArray(std::vector<float>(12, 1.f), {4, 3});
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_medfilt(out.out(), dense, 1, 1, QL_PAD_SYM));
    // Two references mean that the output and dense hold the same data, with no copy made.
    EXPECT_EQ(2, refCount(out));
}

TEST(Filters, Errors) {
    Handle img = hostArray(std::vector<float>(100, 1.f), {10, 10});
    // Trailing extents of 1 do not count as dimensions, so a 10 x 1 array is one-dimensional and
    // falls to the input_ndims check.
    Handle column = hostArray(std::vector<float>(10, 1.f), {10, 1});
    Handle single = hostArray(std::vector<float>{1.f}, {1});
    Handle empty;
    const dim_t none[1] = {0};
    ASSERT_EQ(QL_SUCCESS, ql_create_handle(empty.out(), 1, none, f32));
    Handle cplx = hostArray(std::vector<CFloat>(100), {10, 10});
    Handle s64img = hostArray(std::vector<long long>(100), {10, 10});
    using Entry =
        ql_err (*)(ql_array *, const ql_array, const dim_t, const dim_t, const ql_border_type);
    // The three filters share one signature, so a row can name any of them through a function
    // pointer. The array is a raw handle borrowed from the Handles above, which stay alive for the
    // whole test.
    struct Case {
        Entry entry;
        ql_array in;
        dim_t len, wid;
        // An int, so that rows can hold -1 and 2, just outside the two border modes; it is cast to
        // the enum at the call.
        int pad;
        ql_err code;
        std::string text;
    };
    // Some rows break two rules and so fix the order of the checks. A 16 x 16 median is both too
    // long and even, and the length text is expected; a 1 x 1 median of a single element must
    // still fail on its dimensions.
    const std::vector<Case> cases = {
        {ql_medfilt, img, 3, 5, 0, QL_ERR_INVALID_ARGUMENT, "(wind_length==wind_width)"},
        {ql_minfilt, img, 3, 5, 0, QL_ERR_INVALID_ARGUMENT, "(wind_length==wind_width)"},
        {ql_maxfilt, img, 0, 0, 0, QL_ERR_INVALID_ARGUMENT, "(wind_length>0)"},
        {ql_medfilt, img, -3, -3, 0, QL_ERR_INVALID_ARGUMENT, "(wind_length>0)"},
        {ql_medfilt, img, 3, 3, -1, QL_ERR_INVALID_ARGUMENT,
         "(edge_pad>=QL_PAD_ZERO && edge_pad<=QL_PAD_SYM)"},
        {ql_medfilt, img, 3, 3, 2, QL_ERR_INVALID_ARGUMENT,
         "(edge_pad>=QL_PAD_ZERO && edge_pad<=QL_PAD_SYM)"},
        {ql_minfilt, img, 3, 3, 1, QL_ERR_INVALID_ARGUMENT, "(edge_pad==QL_PAD_ZERO)"},
        {ql_maxfilt, img, 3, 3, 1, QL_ERR_INVALID_ARGUMENT, "(edge_pad==QL_PAD_ZERO)"},
        {ql_medfilt, column, 3, 3, 0, QL_ERR_INVALID_SIZE, "(input_ndims >= 2)"},
        {ql_medfilt, single, 1, 1, 0, QL_ERR_INVALID_SIZE, "(input_ndims >= 2)"},
        {ql_maxfilt, empty, 3, 3, 0, QL_ERR_INVALID_SIZE, "(input_ndims >= 2)"},
        {ql_medfilt, cplx, 3, 3, 0, QL_ERR_UNSUPPORTED_TYPE, ""},
        {ql_medfilt, s64img, 3, 3, 1, QL_ERR_UNSUPPORTED_TYPE, ""},
        {ql_medfilt, img, 17, 17, 0, QL_ERR_INVALID_ARGUMENT, "(w_len<=kernel::MAX_MEDFILTER_LEN)"},
        {ql_medfilt, img, 16, 16, 0, QL_ERR_INVALID_ARGUMENT, "(w_len<=kernel::MAX_MEDFILTER_LEN)"},
        // Even median windows have no centre pixel.
        {ql_medfilt, img, 2, 2, 0, QL_ERR_INVALID_ARGUMENT, "(wind_length%2==1)"},
        {ql_medfilt, img, 14, 14, 1, QL_ERR_INVALID_ARGUMENT, "(wind_length%2==1)"},
        // The morphology's own limits reach the minimum and maximum filters.
        {ql_maxfilt, img, 1, 1, 0, QL_ERR_INVALID_SIZE, ""},
        {ql_minfilt, img, 21, 21, 0, QL_ERR_INVALID_SIZE, ""},
        {ql_maxfilt, cplx, 3, 3, 0, QL_ERR_UNSUPPORTED_TYPE, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // A marker that is neither null nor a real array: a refused call must leave it as it is,
        // so writing null would be caught as well. It must never be released.
        ql_array out = reinterpret_cast<ql_array>(0x1);
        EXPECT_EQ(cases[i].code, cases[i].entry(&out, cases[i].in, cases[i].len, cases[i].wid,
                                                static_cast<ql_border_type>(cases[i].pad)))
            << i;
        EXPECT_EQ(reinterpret_cast<ql_array>(0x1), out) << i;
        // The text only has to occur somewhere in the last error. It is read straight after the
        // call, before another row can replace it.
        EXPECT_NE(std::string::npos, lastError().find(cases[i].text)) << i;
    }
    // A 1 x n row passes; a 15 x 15 median and a 19 x 19 maximum run.
    Handle row = hostArray(std::vector<float>(10, 1.f), {1, 10});
    Handle out;
    EXPECT_EQ(QL_SUCCESS, ql_medfilt(out.out(), row, 3, 3, QL_PAD_ZERO));
    EXPECT_EQ(QL_SUCCESS, ql_medfilt(out.out(), img, 15, 15, QL_PAD_SYM));
    EXPECT_EQ(QL_SUCCESS, ql_maxfilt(out.out(), img, 19, 19, QL_PAD_ZERO));
}

TEST(Filters, TheTemporaryMaskIsReleased) {
    Handle img = hostArray(std::vector<float>(400, 1.f), {20, 20});
    Handle cplx = hostArray(std::vector<CFloat>(100), {10, 10});
    Handle out;
    // One run before the baseline keeps anything the first call sets up for good out of the
    // comparison. The result is dropped too, or its own bytes would be part of the baseline.
    ASSERT_EQ(QL_SUCCESS, ql_maxfilt(out.out(), img, 3, 3, QL_PAD_ZERO));
    out.reset();
    const qltest::Usage before = qltest::usage();
    // Each round takes one path that succeeds and two that are refused, by type and by window
    // size, since a mask has to be given back on the error paths as well. Repeating makes a leak
    // add up.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(QL_SUCCESS, ql_maxfilt(out.out(), img, 3, 3, QL_PAD_ZERO));
        out.reset();
        ql_array none = nullptr;
        EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_minfilt(&none, cplx, 3, 3, QL_PAD_ZERO));
        EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_minfilt(&none, img, 21, 21, QL_PAD_ZERO));
    }
    EXPECT_EQ(before.lockBytes, qltest::usage().lockBytes);
}

}  // namespace
