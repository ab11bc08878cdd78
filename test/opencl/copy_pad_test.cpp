// Padded, cropped and scaled converting copies and in-place scaling: the fill
// at the high end of each dimension, the factor applied in the input type
// before the conversion, a factor of 1 that leaves values untouched, double
// factors for double inputs, views as input and as the scaled array, and
// arrays without elements.
#include "copy_helpers.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace copytest;
using opencl::padArray;
using opencl::scaleArrayInPlace;

namespace {

// The fill has the output type and the factor is a double for every element type, matching the
// arguments of padArray.
struct PadCase {
    const char *name;
    ql::dim4 in;
    ql::dim4 out;
    float fill;
    double factor;
};

// Host reference: the scaled input element at the same coordinates inside the
// input, the fill elsewhere.
std::vector<float> padReference(const std::vector<float> &in, const PadCase &c) {
    // Dimension 0 runs innermost, so the values are appended in the order in which toHost returns
    // a compact array.
    std::vector<float> out;
    for (dim_t l = 0; l < c.out[3]; l++)
        for (dim_t k = 0; k < c.out[2]; k++)
            for (dim_t j = 0; j < c.out[1]; j++)
                for (dim_t i = 0; i < c.out[0]; i++) {
                    // Every coordinate is tested, since a position alone does not tell whether it
                    // is inside: in a 2 x 2 input, coordinate (2, 0) gives position 2, which is
                    // really element (0, 1).
                    const bool inside = i < c.in[0] && j < c.in[1] && k < c.in[2] && l < c.in[3];
                    const dim_t at = i + c.in[0] * (j + c.in[1] * (k + c.in[2] * l));
                    // The factor applies to input elements only; the fill is stored as given, so a
                    // fill of 8 with a factor of 0.5 stays 8.
                    out.push_back(inside
                                      ? in[static_cast<size_t>(at)] * static_cast<float>(c.factor)
                                      : c.fill);
                }
    return out;
}

// The table mixes growing and cropping within one case. In the last, dimension 0 shrinks from 300
// to 257, just past the 256 positions of one block, dimensions 1 and 2 grow by one, and dimension
// 3 is cut to its first index.
TEST(CopyPad, PadsAndCropsAtTheHighEndOfEachDimension) {
    const PadCase cases[] = {
        {"equal dims never write the fill", {3, 1, 1, 1}, {3, 1, 1, 1}, 7, 1},
        {"growing dim 0", {2, 2, 1, 1}, {3, 2, 1, 1}, 0, 2},
        {"cropping", {4, 3, 1, 1}, {2, 2, 1, 1}, 9, 1},
        {"cropping and growing", {4, 1, 1, 1}, {2, 3, 1, 1}, -1, 1},
        {"more dimensions than the input", {4, 1, 1, 1}, {4, 3, 1, 1}, 5, 1},
        {"overlap of a smaller source", {3, 2, 1, 1}, {5, 4, 1, 1}, 8, 0.5},
        {"crop of a larger source", {6, 6, 1, 1}, {4, 4, 1, 1}, 8, 1},
        {"vector padded along dim 1", {5, 1, 1, 1}, {5, 20, 1, 1}, 3, 1},
        {"four dimensions", {300, 3, 2, 2}, {257, 4, 3, 1}, 4, -2},
    };
    for (const PadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> host = sequence<float>(c.in.elements());
        const opencl::Array<float> out =
            padArray<float, float>(fromHost(c.in, host), c.out, c.fill, c.factor);
        EXPECT_TRUE(out.dims() == c.out);
        // The strides follow the output extents, not those of the input.
        EXPECT_TRUE(out.strides() == compactStrides(c.out));
        EXPECT_TRUE(sameValues(padReference(host, c), toHost(out)));
    }
}

TEST(CopyPad, GrowingDimZeroScalesTheInput) {
    const opencl::Array<float> in = fromHost(dimsOf(2, 2), std::vector<float>{1, 2, 3, 4});
    const opencl::Array<float> out = padArray<float, float>(in, dimsOf(3, 2), 0.0f, 2.0);
    EXPECT_TRUE(sameValues({2, 4, 0, 6, 8, 0}, toHost(out)));
}

// Each view column takes every second element of a parent column: the first reads positions 15, 17
// and 19, and the last element is 15 + 2 * 2 + 7 * 4 = 47 of 49. The output has one more row, so
// every column ends with the fill.
TEST(CopyPad, StridedViewInputGivesACompactOutput) {
    const std::vector<float> host = sequence<float>(49);
    const opencl::Array<float> parent = fromHost(dimsOf(7, 7), host);
    const opencl::Array<float> view = viewOf(parent, dimsOf(3, 5), 15, dimsOf(2, 7, 49, 49));
    const opencl::Array<float> out = padArray<float, float>(view, dimsOf(4, 5), -1.0f, 1.0);
    std::vector<float> expected;
    for (int j = 0; j < 5; j++) {
        for (int i = 0; i < 3; i++)
            expected.push_back(host[static_cast<size_t>(15 + 2 * i + 7 * j)]);
        expected.push_back(-1.0f);
    }
    EXPECT_TRUE(sameValues(expected, toHost(out)));
    EXPECT_NE(out.getBuffer(), parent.getBuffer());
}

// The factor scales the real input before it becomes complex, 1.5 * 2 = 3, and the fill is already
// a complex value.
TEST(CopyPad, RealToComplexHasAZeroImaginaryPart) {
    const opencl::Array<float> in = fromHost(dimsOf(1), std::vector<float>{1.5f});
    const opencl::Array<cfloat> out =
        padArray<float, cfloat>(in, dimsOf(2), complexOf<cfloat>(0, 0), 2.0);
    EXPECT_TRUE(sameValues({complexOf<cfloat>(3, 0), complexOf<cfloat>(0, 0)}, toHost(out)));
}

// The product returns to int before it becomes float: 3 * 0.5 is 1.5, cut to 1, and -3 gives -1.
// Converting first would give 1.5 and -1.5, and 3.5 instead of 3 for the 7.
TEST(CopyPad, FactorActsInTheInputTypeBeforeTheConversion) {
    const opencl::Array<int> in = fromHost(dimsOf(2), std::vector<int>{3, -3});
    EXPECT_TRUE(sameValues({1.0f, -1.0f}, toHost(padArray<int, float>(in, dimsOf(2), 0, 0.5))));
    const opencl::Array<int> seven = fromHost(dimsOf(1), std::vector<int>{7});
    EXPECT_TRUE(sameValues({3.0f}, toHost(padArray<int, float>(seven, dimsOf(1), 0, 0.5))));
}

TEST(CopyPad, ComplexPartsAreScaledInTheInputPrecision) {
    // A cfloat input is multiplied in single precision and widened afterwards, so the expected
    // real part is a product of two floats.
    const opencl::Array<cfloat> f =
        fromHost(dimsOf(1), std::vector<cfloat>{complexOf<cfloat>(0.1, -3)});
    const opencl::Array<cdouble> wide =
        padArray<cfloat, cdouble>(f, dimsOf(1), complexOf<cdouble>(0, 0), 0.5);
    EXPECT_TRUE(sameValues({complexOf<cdouble>(0.1f * 0.5f, -1.5)}, toHost(wide)));

    // The opposite direction multiplies in double and narrows once at the end; narrowing the input
    // or the factor first would round more than once.
    const opencl::Array<cdouble> d =
        fromHost(dimsOf(1), std::vector<cdouble>{complexOf<cdouble>(0.1, 1.0 / 3)});
    const opencl::Array<cfloat> narrow =
        padArray<cdouble, cfloat>(d, dimsOf(1), complexOf<cfloat>(0, 0), 0.1);
    EXPECT_TRUE(sameValues(
        {complexOf<cfloat>(static_cast<float>(0.1 * 0.1), static_cast<float>(1.0 / 3 * 0.1))},
        toHost(narrow)));
}

// A factor of 1 leaves every value untouched: wide integers keep their value
// instead of passing through single precision.
TEST(CopyPad, UnitFactorKeepsWideIntegersExact) {
    // A product in single precision would turn 16777217 into 16777216 and 4294967295 into
    // 4294967296, which uint cannot hold.
    const std::vector<int> ints = {16777217, -2147483647, 2147483647};
    EXPECT_TRUE(
        sameValues(ints, toHost(padArray<int, int>(fromHost(dimsOf(3), ints), dimsOf(3), 0, 1.0))));
    const std::vector<uint> uints = {16777217u, 4294967295u};
    EXPECT_TRUE(sameValues(
        uints, toHost(padArray<uint, uint>(fromHost(dimsOf(2), uints), dimsOf(2), 0, 1.0))));
    // 2^53 + 1 does not fit double, so a wider multiplication by 1 would not help: the values have
    // to bypass the product.
    const std::vector<intl> longs = {(1ll << 53) + 1, -(1ll << 62) - 7};
    EXPECT_TRUE(sameValues(
        longs, toHost(padArray<intl, intl>(fromHost(dimsOf(2), longs), dimsOf(2), 0, 1.0))));
    const std::vector<uintl> ulongs = {(uintl(1) << 63) + 5, ~uintl(0)};
    EXPECT_TRUE(sameValues(
        ulongs, toHost(padArray<uintl, uintl>(fromHost(dimsOf(2), ulongs), dimsOf(2), 0, 1.0))));
    // Scaling in place follows the same rule for a factor of 1.
    std::vector<int> wide = ints;
    opencl::Array<int> arr = fromHost(dimsOf(3), wide);
    scaleArrayInPlace(arr, 1.0);
    EXPECT_TRUE(sameValues(ints, toHost(arr)));
}

// Double and double-complex arrays are scaled by the double factor itself.
TEST(CopyPad, DoubleArraysAreScaledInDoublePrecision) {
    opencl::Array<double> d = fromHost(dimsOf(2), std::vector<double>{3.0, 0.7});
    scaleArrayInPlace(d, 1.0 / 3);
    EXPECT_TRUE(sameValues({3.0 * (1.0 / 3), 0.7 * (1.0 / 3)}, toHost(d)));

    // A real factor multiplies both parts of a complex value.
    opencl::Array<cdouble> z = fromHost(dimsOf(1), std::vector<cdouble>{complexOf<cdouble>(1, 2)});
    scaleArrayInPlace(z, 0.1);
    EXPECT_TRUE(sameValues({complexOf<cdouble>(0.1, 2 * 0.1)}, toHost(z)));

    const opencl::Array<double> padded = padArray<double, double>(
        fromHost(dimsOf(1), std::vector<double>{3.0}), dimsOf(2), 0.0, 0.1);
    EXPECT_TRUE(sameValues({3.0 * 0.1, 0.0}, toHost(padded)));
}

// The products are 1.5 and -1.5; rounding down would give -2 for the second.
TEST(CopyPad, ScaleInPlaceRoundsIntegersTowardZero) {
    opencl::Array<int> arr = fromHost(dimsOf(2), std::vector<int>{3, -3});
    scaleArrayInPlace(arr, 0.5);
    EXPECT_TRUE(sameValues({1, -1}, toHost(arr)));
}

// The view covers positions 6, 7, 11, 12, 16 and 17. The result is read through the parent, which
// shows both that the scaling reached the shared buffer and that the other 14 elements kept their
// values.
TEST(CopyPad, ScaleInPlaceOfAViewChangesOnlyTheViewInTheSharedBuffer) {
    const std::vector<float> host = sequence<float>(20);
    const opencl::Array<float> parent = fromHost(dimsOf(5, 4), host);
    opencl::Array<float> view = viewOf(parent, dimsOf(2, 3), 6, dimsOf(1, 5, 20, 20));
    scaleArrayInPlace(view, -2.0);
    std::vector<float> expected = host;
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 2; i++) expected[static_cast<size_t>(6 + i + 5 * j)] *= -2.0f;
    EXPECT_TRUE(sameValues(expected, toHost(parent)));
}

// The constant has to be evaluated before it is scaled, as there is no stored result to change
// until then: 1.5 * 4 = 6 for each element.
TEST(CopyPad, ScaleInPlaceEvaluatesAPendingExpression) {
    opencl::Array<float> arr = opencl::constantArray<float>(dimsOf(3, 2), 1.5f);
    ASSERT_FALSE(arr.isEvaluated());
    scaleArrayInPlace(arr, 4.0);
    EXPECT_TRUE(arr.isEvaluated());
    EXPECT_TRUE(sameValues(std::vector<float>(6, 6.0f), toHost(arr)));
}

TEST(CopyPad, ArraysWithoutElements) {
    // An output extent of 0 gives an array without elements whatever the input holds.
    const opencl::Array<float> in = fromHost(dimsOf(3), std::vector<float>{1, 2, 3});
    EXPECT_EQ(0, (padArray<float, float>(in, dimsOf(0, 2), 1.0f, 1.0).elements()));

    // Nothing of the empty input is read: the whole output is the fill.
    const opencl::Array<float> empty = opencl::emptyArray<float>(dimsOf(0));
    EXPECT_TRUE(sameValues(std::vector<float>(6, 9.0f),
                           toHost(padArray<float, float>(empty, dimsOf(3, 2), 9.0f, 2.0))));

    // Scaling without elements has to return without a failure.
    opencl::Array<float> none = opencl::emptyArray<float>(dimsOf(2, 0));
    EXPECT_NO_THROW(scaleArrayInPlace(none, 3.0));
}

}  // namespace
