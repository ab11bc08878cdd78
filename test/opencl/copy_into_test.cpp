// Copying into an existing array or view: flat buffer copies between dense
// same-type arrays, copies by index into strided views (only the view's
// elements change), zero fill beyond the input and cropping, wide integers
// kept exactly, overlapping and reversed views of one buffer, and arrays
// without elements.
#include "copy_helpers.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace copytest;
using opencl::copyArray;

namespace {

// Both sides are dense, of one type and equal in element count, so the shapes need not match. A
// copy by index would give {1, 2, 0, 3, 4, 0} for the 3 x 2 output; the flat copy keeps all six
// values in order.
TEST(CopyInto, DenseSameTypeArraysCopyInFlatOrder) {
    const std::vector<int> values = {1, 2, 3, 4, 5, 6};
    opencl::Array<int> out = opencl::emptyArray<int>(dimsOf(3, 2));
    copyArray<int, int>(out, fromHost(dimsOf(2, 3), values));
    EXPECT_TRUE(sameValues(values, toHost(out)));

    opencl::Array<int> square = opencl::emptyArray<int>(dimsOf(2, 2));
    copyArray<int, int>(square, fromHost(dimsOf(4), std::vector<int>{7, 8, 9, 10}));
    EXPECT_TRUE(sameValues({7, 8, 9, 10}, toHost(square)));
}

// Offsets count elements, and the buffer copy has to scale them by the element size: 3 means byte
// 48 for cdouble but 5 means byte 5 for uchar. The first half puts the offset on the output, the
// second on the input.
TEST(CopyInto, DenseViewsCopyAtTheirOffsets) {
    const std::vector<cdouble> host = sequence<cdouble>(10);
    opencl::Array<cdouble> parent = fromHost(dimsOf(10), host);
    opencl::Array<cdouble> tail = viewOf(parent, dimsOf(4), 3, dimsOf(1, 4, 4, 4));
    const std::vector<cdouble> in = {complexOf<cdouble>(-1, 1), complexOf<cdouble>(-2, 2),
                                     complexOf<cdouble>(-3, 3), complexOf<cdouble>(-4, 4)};
    copyArray<cdouble, cdouble>(tail, fromHost(dimsOf(4), in));
    // Positions 0 to 2 and 7 to 9 lie outside the view and must keep their old values.
    std::vector<cdouble> expected = host;
    for (size_t i = 0; i < 4; i++) expected[3 + i] = in[i];
    EXPECT_TRUE(sameValues(expected, toHost(parent)));

    const std::vector<uchar> bytes = sequence<uchar>(9);
    const opencl::Array<uchar> src = fromHost(dimsOf(9), bytes);
    opencl::Array<uchar> out = opencl::emptyArray<uchar>(dimsOf(4));
    copyArray<uchar, uchar>(out, viewOf(src, dimsOf(4), 5, dimsOf(1, 4, 4, 4)));
    EXPECT_TRUE(sameValues({bytes[5], bytes[6], bytes[7], bytes[8]}, toHost(out)));
}

// Input and output both hold four elements, yet the strided output rules out the flat copy. By
// index only (0, 0) and (1, 0) exist in the 4 x 1 input, so 1 and 2 land at positions 1 and 2, the
// second column at 5 and 6 becomes zero, and the input's 3 and 4 are dropped.
TEST(CopyInto, StridedOutputIsWrittenByIndexWithZerosBeyondTheInput) {
    std::vector<int> buffer(8, 99);
    opencl::Array<int> parent = fromHost(dimsOf(8), buffer);
    // A 2 x 2 output whose columns lie 4 elements apart.
    opencl::Array<int> out = viewOf(parent, dimsOf(2, 2), 1, dimsOf(1, 4, 8, 8));
    copyArray<int, int>(out, fromHost(dimsOf(4, 1), std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(sameValues({99, 1, 2, 99, 99, 0, 0, 99}, toHost(parent)));
}

// The element types differ in both halves, so the copy goes by index. The first overlaps in two
// elements and zeroes the other four of the output.
TEST(CopyInto, OutputLargerOrSmallerThanTheInput) {
    opencl::Array<cfloat> big = opencl::emptyArray<cfloat>(dimsOf(3, 2));
    copyArray<float, cfloat>(big, fromHost(dimsOf(2), std::vector<float>{1.5f, -2}));
    const cfloat zero = complexOf<cfloat>(0, 0);
    EXPECT_TRUE(
        sameValues({complexOf<cfloat>(1.5, 0), complexOf<cfloat>(-2, 0), zero, zero, zero, zero},
                   toHost(big)));

    // The 3 x 3 input has columns {1, 2, 3}, {4, 5, 6} and {7, 8, 9}; its upper left 2 x 2 block
    // is 1, 2, 4, 5.
    opencl::Array<short> small = opencl::emptyArray<short>(dimsOf(2, 2));
    copyArray<int, short>(small, fromHost(dimsOf(3, 3), sequence<int>(9)));
    EXPECT_TRUE(sameValues({1, 2, 4, 5}, toHost(small)));
}

// The output has 20 rows, more than the 8 of one work group, while the input has only one. Rows
// beyond the input still have to be launched, or they would never receive their zeros.
TEST(CopyInto, OneDimensionalInputFillsEveryRowOfATwoDimensionalOutput) {
    opencl::Array<float> out = opencl::emptyArray<float>(dimsOf(3, 20));
    copyArray<int, float>(out, fromHost(dimsOf(2), std::vector<int>{5, 6}));
    std::vector<float> expected(60, 0.0f);
    expected[0] = 5;
    expected[1] = 6;
    EXPECT_TRUE(sameValues(expected, toHost(out)));
}

// Wide integers keep their value when copied into a strided view.
template <typename T>
void checkWideIntegers(const std::vector<T> &values) {
    const dim_t n = static_cast<dim_t>(values.size());
    // With offset 2 and stride 3 the last view element falls on 2 + 3 * (n - 1) = 3n - 1, the last
    // position of the buffer.
    std::vector<T> buffer(static_cast<size_t>(3 * n), T(0));
    opencl::Array<T> parent = fromHost(dimsOf(3 * n), buffer);
    opencl::Array<T> view = viewOf(parent, dimsOf(n), 2, dimsOf(3, 3 * n, 3 * n, 3 * n));
    copyArray<T, T>(view, fromHost(dimsOf(n), values));
    for (size_t i = 0; i < values.size(); i++) buffer[2 + 3 * i] = values[i];
    EXPECT_TRUE(sameValues(buffer, toHost(parent)));
}

// 16777217 is 2^24 + 1, which single precision rounds to 16777216. The 64-bit values such as 2^53
// + 1 do not fit double either, so passing through any floating type would show.
TEST(CopyInto, IntegersAbove2To24SurviveACopyIntoAStridedView) {
    checkWideIntegers<int>({16777217, 2147483647, -2147483647, 123456789});
    checkWideIntegers<uint>({16777217u, 4294967295u, 3000000001u});
    checkWideIntegers<intl>({(1ll << 53) + 1, -(1ll << 62) - 3, 0x7fffffffffffffffll});
    checkWideIntegers<uintl>({(uintl(1) << 63) + 1, ~uintl(0), 16777217});
}

// The view starts at position 4 and steps down, so 1 lands there and 5 at position 0. Position 5
// lies outside the view and keeps its 0.
TEST(CopyInto, ReversedOutputViewIsWrittenInItsOwnOrder) {
    opencl::Array<float> parent = fromHost(dimsOf(6), std::vector<float>(6, 0.0f));
    opencl::Array<float> reversed = viewOf(parent, dimsOf(5), 4, dimsOf(-1, 5, 5, 5));
    copyArray<int, float>(reversed, fromHost(dimsOf(5), std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(sameValues({5, 4, 3, 2, 1, 0}, toHost(parent)));
}

TEST(CopyInto, OverlappingViewsOfOneBufferCopyTheOldValues) {
    const std::vector<int> host = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Dense views: shift right by one.
    opencl::Array<int> a = fromHost(dimsOf(10), host);
    // Source positions 0 to 8 and target positions 1 to 9 share eight elements.
    // clEnqueueCopyBuffer refuses overlapping regions of one buffer, and a plain ascending copy in
    // place would spread the leading 0 over the whole view.
    opencl::Array<int> right = viewOf(a, dimsOf(9), 1, dimsOf(1, 9, 9, 9));
    copyArray<int, int>(right, viewOf(a, dimsOf(9), 0, dimsOf(1, 9, 9, 9)));
    EXPECT_TRUE(sameValues({0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, toHost(a)));

    // A strided view copied onto its own elements in reverse order.
    opencl::Array<int> b = fromHost(dimsOf(10), host);
    // Positions 0, 2, 4, 6 and 8 receive what 8, 6, 4, 2 and 0 held before. Copied in place in
    // ascending order, position 6 would read the 6 already written to position 2 and keep it, and
    // position 8 would keep its 8.
    opencl::Array<int> evens = viewOf(b, dimsOf(5), 0, dimsOf(2, 10, 10, 10));
    copyArray<int, int>(evens, viewOf(b, dimsOf(5), 8, dimsOf(-2, 10, 10, 10)));
    EXPECT_TRUE(sameValues({8, 1, 6, 3, 4, 5, 2, 7, 0, 9}, toHost(b)));

    // An array copied onto itself is unchanged.
    opencl::Array<int> c = fromHost(dimsOf(10), host);
    opencl::Array<int> same = c;
    copyArray<int, int>(same, c);
    EXPECT_TRUE(sameValues(host, toHost(c)));
}

// An output without elements accepts any input. An input without elements leaves a non-empty
// output as it was, unlike a short input, which zeroes the elements beyond it.
TEST(CopyInto, ArraysWithoutElementsChangeNothing) {
    opencl::Array<float> empty = opencl::emptyArray<float>(dimsOf(0, 4));
    EXPECT_NO_THROW((copyArray<float, float>(empty, opencl::emptyArray<float>(dimsOf(0)))));
    EXPECT_NO_THROW((copyArray<int, float>(empty, fromHost(dimsOf(2), std::vector<int>{1, 2}))));
    const std::vector<double> before = {1, 2, 3};
    opencl::Array<double> out = fromHost(dimsOf(3), before);
    copyArray<float, double>(out, opencl::emptyArray<float>(dimsOf(0)));
    EXPECT_TRUE(sameValues(before, toHost(out)));
}

// The output is pending as well: if it stayed so after the copy, reading it would evaluate the
// constant 2 rather than return the copied 5s.
TEST(CopyInto, PendingInputAndOutputAreEvaluatedFirst) {
    opencl::Array<float> out = opencl::constantArray<float>(dimsOf(4), 2.0f);
    const opencl::Array<float> in = opencl::constantArray<float>(dimsOf(4), 5.0f);
    copyArray<float, float>(out, in);
    EXPECT_TRUE(out.isEvaluated());
    EXPECT_TRUE(sameValues(std::vector<float>(4, 5.0f), toHost(out)));
}

}  // namespace
