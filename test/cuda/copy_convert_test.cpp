// Converting, padded and scaled copies of CUDA arrays, and copies into
// existing arrays and views.
// They run on the host stand-in, whose launch log and fault injection they use.
#if __has_include(<cudahost/control.hpp>)
#include "array_test_util.hpp"

#include <kernel/memcopy.hpp>

#include <cstdint>
#include <limits>

using namespace arraytest;
using cuda::Array;

namespace {

// Gives the conversion tests a suite name of their own; the setup is that of the base class.
class ConvertTest : public CudaArrayTest {};

// One input value, scaled and converted; the expected output value.
template <typename In, typename Out>
Out convertOne(In value, double factor) {
    // Input and output both have one element, so nothing is padded and the default of 0 cannot
    // show up in the result. What comes back depends on the scale and the conversion alone.
    Array<In> in = cuda::arrayFromHostData<In>(d4(1), &value);
    return hostValues(cuda::padArray<In, Out>(in, d4(1), cuda::scalar<Out>(0), factor))[0];
}

// The product is brought back to the input type before it is converted, so the input type decides
// what is lost. A float input keeps its fraction, as in 2.5 * 0.5 = 1.25.
TEST_F(ConvertTest, ScalingTruncatesInTheInputType) {
    // 3 * 0.5 is truncated to the integer 1 before the conversion.
    EXPECT_EQ(1.0f, (convertOne<int, float>(3, 0.5)));
    // 20000 * 2 wraps in 16 bits before it widens.
    EXPECT_EQ(-25536, (convertOne<short, int>(20000, 2.0)));
    EXPECT_EQ(6, (convertOne<int, int>(3, 2.0)));
    // -1.5 truncates toward zero to -1; rounding down would give -2.
    EXPECT_EQ(-1, (convertOne<int, int>(-3, 0.5)));
    EXPECT_EQ(1.25f, (convertOne<float, float>(2.5f, 0.5)));
}

TEST_F(ConvertTest, FloatToIntegerTruncatesSaturatesAndKeepsLowBits) {
    // 300 does not fit in 8 bits and its low byte is kept: 300 - 256 = 44. The narrow type does
    // not saturate at 255.
    EXPECT_EQ(44, (convertOne<float, cuda::uchar>(300.0f, 1.0)));
    EXPECT_EQ(-2, (convertOne<float, int>(-2.9f, 1.0)));
    // Values beyond the range of a 32-bit or 64-bit integer stop at its limits, and NaN becomes 0.
    EXPECT_EQ(std::numeric_limits<int>::max(), (convertOne<float, int>(3e9f, 1.0)));
    EXPECT_EQ(std::numeric_limits<int>::min(), (convertOne<double, int>(-1e300, 1.0)));
    EXPECT_EQ(0, (convertOne<float, int>(std::numeric_limits<float>::quiet_NaN(), 1.0)));
    // A negative value converted to this unsigned type gives 0 and does not wrap to 65531.
    EXPECT_EQ(0, (convertOne<float, cuda::ushort>(-5.0f, 1.0)));
    EXPECT_EQ(std::numeric_limits<cuda::intl>::max(), (convertOne<double, cuda::intl>(1e30, 1.0)));
}

TEST_F(ConvertTest, IntegersKeepTheirValueWithAScaleOfOne) {
    // 2^53 + 1 is the first positive integer that a double cannot hold. If a scale of 1 went
    // through a double multiplication, the result would be 2^53.
    const cuda::intl big = (cuda::intl(1) << 53) + 1;
    EXPECT_EQ(big, (convertOne<cuda::intl, cuda::intl>(big, 1.0)));
    EXPECT_EQ(std::numeric_limits<cuda::uintl>::max(),
              (convertOne<cuda::uintl, cuda::uintl>(std::numeric_limits<cuda::uintl>::max(), 1.0)));
    EXPECT_EQ(static_cast<cuda::uintl>(big), (convertOne<cuda::intl, cuda::uintl>(big, 1.0)));
    // Between 64-bit types the bits are kept, so the largest unsigned value reads as -1.
    EXPECT_EQ(-1,
              (convertOne<cuda::uintl, cuda::intl>(std::numeric_limits<cuda::uintl>::max(), 1.0)));
    // Sign extension follows the input type.
    EXPECT_EQ(std::numeric_limits<cuda::uintl>::max(), (convertOne<short, cuda::uintl>(-1, 1.0)));
    // An unsigned input is extended with zeros, so 65535 stays 65535, whereas the short -1 above
    // fills all the upper bits.
    EXPECT_EQ(65535u, (convertOne<cuda::ushort, cuda::uint>(65535, 1.0)));
}

// The result says whether the input differs from zero and is not a narrowed value: 0.7 would
// truncate to 0, the low byte of 256 is 0, and so are the low 32 bits of 2^40.
TEST_F(ConvertTest, ConversionToBooleanGivesOneForNonZero) {
    EXPECT_EQ(1, (convertOne<float, char>(0.7f, 1.0)));
    EXPECT_EQ(1, (convertOne<float, char>(-0.7f, 1.0)));
    EXPECT_EQ(1, (convertOne<float, char>(2.5f, 1.0)));
    EXPECT_EQ(0, (convertOne<float, char>(0.0f, 1.0)));
    EXPECT_EQ(1, (convertOne<int, char>(256, 1.0)));
    EXPECT_EQ(1, (convertOne<cuda::uintl, char>(cuda::uintl(1) << 40, 1.0)));
    EXPECT_EQ(1, (convertOne<char, char>(1, 2.0)));
    // Scaling still comes first in the input type: 3 * 0.1 = 0.3 truncates to 0, so the result is
    // 0.
    EXPECT_EQ(0, (convertOne<int, char>(3, 0.1)));
    // A boolean converts numerically.
    EXPECT_EQ(1.0, (convertOne<char, double>(1, 1.0)));
}

TEST_F(ConvertTest, RealToComplexAndComplexToComplex) {
    const cfloat a = convertOne<int, cfloat>(-2, 1.0);
    EXPECT_EQ(-2.0f, a.x);
    EXPECT_EQ(0.0f, a.y);
    // The factor applies to both parts: 1/3 * 3 = 1 and -2.5 * 3 = -7.5.
    const cfloat b = convertOne<cdouble, cfloat>(make_double2(1.0 / 3, -2.5), 3.0);
    EXPECT_EQ(1.0f, b.x);
    EXPECT_EQ(-7.5f, b.y);
    const cdouble c = convertOne<cfloat, cdouble>(make_float2(0.1f, 4.0f), 1.0);
    // Widening keeps the float's value exactly, which is not the double 0.1, so the expected value
    // is widened from the float too.
    EXPECT_EQ(static_cast<double>(0.1f), c.x);
    EXPECT_EQ(4.0, c.y);
}

TEST_F(ConvertTest, PaddingFillsWithTheDefaultValue) {
    const std::vector<float> values = {1.5f, 2.5f, 3.5f};
    Array<float> in = cuda::arrayFromHostData<float>(d4(3, 1), values.data());
    // 3 x 1 has one dimension, so it pads along dimension 0 only.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              errorCodeOf([&] { cuda::padArray<float, float>(in, d4(5, 2), 7.0f, 1.0); }));

    // The copy kernel itself takes any pair of shapes.
    Array<float> target = cuda::emptyArray<float>(d4(5, 2));
    // Calling the kernel directly passes by the shape check of padArray. The first column becomes
    // the three inputs and two defaults, and the second column has defaults only.
    cuda::kernel::copy<float, float>(target, in, 1, 7.0f, 1.0);
    EXPECT_TRUE(
        sameValues(std::vector<float>{1.5f, 2.5f, 3.5f, 7, 7, 7, 7, 7, 7, 7}, hostValues(target)));

    // Padded and cut at once, converted and scaled; the default is stored
    // as given, neither scaled nor converted.
    const std::vector<int> grid = sequence<int>(12);
    Array<int> g = cuda::arrayFromHostData<int>(d4(4, 3), grid.data());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The 4 x 3 input is cut to 2 rows and extended to 5 columns.
    Array<double> out = cuda::padArray<int, double>(g, d4(2, 5), nan, 2.0);
    const std::vector<double> got = hostValues(out);
    for (int j = 0; j < 5; j++)
        for (int i = 0; i < 2; i++) {
            const double v = got[static_cast<size_t>(i + 2 * j)];
            // Columns 0 to 2 exist in the input. Output position i + 2 * j reads input position i
            // + 4 * j, so i = 1, j = 2 reads grid[9] = 10 and gives 20. The padded columns need
            // isnan, because NaN never compares equal.
            if (j < 3)
                EXPECT_EQ(2.0 * grid[static_cast<size_t>(i + 4 * j)], v) << i << "," << j;
            else
                EXPECT_TRUE(std::isnan(v)) << i << "," << j;
        }

    // A complex default keeps both parts outside the copied region.
    Array<cfloat> c = cuda::padArray<float, cfloat>(in, d4(4), make_float2(9, -9), 1.0);
    // Element 2 is the last one copied, and its imaginary part is 0 because the input is real.
    // Element 3 is padding.
    const std::vector<cfloat> cv = hostValues(c);
    EXPECT_EQ(3.5f, cv[2].x);
    EXPECT_EQ(0.0f, cv[2].y);
    EXPECT_EQ(9.0f, cv[3].x);
    EXPECT_EQ(-9.0f, cv[3].y);
}

TEST_F(ConvertTest, StridedInputsAreReadThroughTheirLayout) {
    const std::vector<int> grid = sequence<int>(30);
    Array<int> parent = cuda::arrayFromHostData<int>(d4(6, 5), grid.data());
    // Every other row, columns in reverse order.
    Array<int> view = cuda::subArray(parent, {seq(0, 5, 2), seq(4, 0, -1)}, false);
    // The view is 3 x 5, so the output gains one row of defaults. The view starts at element 6 * 4
    // = 24 with strides 2 and -6; row 1 of column 0 reads grid[26] = 27.
    Array<float> out = cuda::padArray<int, float>(view, d4(4, 5), -1.0f, 1.0);
    std::vector<float> expected;
    for (int j = 0; j < 5; j++)
        for (int i = 0; i < 4; i++)
            expected.push_back(
                i < 3 ? static_cast<float>(grid[static_cast<size_t>(2 * i + 6 * (4 - j))]) : -1.0f);
    EXPECT_TRUE(sameValues(expected, hostValues(out)));
}

TEST_F(ConvertTest, ConvertingCopyChecksItsArguments) {
    Array<float> in = cuda::emptyArray<float>(d4(5, 1));
    Array<int> out = cuda::emptyArray<int>(d4(5, 3));
    // When the types differ the shapes must match, and 5 x 1 is not stretched to 5 x 3. A copy
    // within one type does accept another shape, as a later test shows.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, errorCodeOf([&] { cuda::copyArray<float, int>(out, in); }));

    Array<cfloat> complex = cuda::emptyArray<cfloat>(d4(5, 3));
    Array<float> real = cuda::emptyArray<float>(d4(5, 3));
    // Both arrays are 5 x 3, so the refusal comes from the types: no conversion drops the
    // imaginary part.
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED,
              errorCodeOf([&] { cuda::copyArray<cfloat, float>(real, complex); }));
    Array<cdouble> complex2 = cuda::emptyArray<cdouble>(d4(5, 3));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED,
              errorCodeOf([&] { cuda::copyArray<cdouble, int>(out, complex2); }));
}

TEST_F(ConvertTest, CopyIntoAViewWritesOnlyTheViewsElements) {
    const std::vector<double> zeros(36, 0.0);
    Array<double> parent = cuda::arrayFromHostData<double>(d4(6, 6), zeros.data());
    Array<double> view = cuda::subArray(parent, {seq(1, 3), seq(2, 4)}, false);
    const std::vector<int> values = sequence<int>(9);
    Array<int> in = cuda::arrayFromHostData<int>(d4(3, 3), values.data());

    // Unlike writeHostDataArray, which gives a view its own buffer, this copy writes through to
    // the parent. The view remains a view afterwards, and its first element is parent position 1 +
    // 6 * 2 = 13.
    cuda::copyArray<int, double>(view, in);
    EXPECT_FALSE(view.isOwner());
    std::vector<double> expected(zeros);
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++)
            expected[static_cast<size_t>(1 + i + 6 * (2 + j))] =
                values[static_cast<size_t>(i + 3 * j)];
    EXPECT_TRUE(sameValues(expected, hostValues(parent)));
}

TEST_F(ConvertTest, SameTypeCopiesOfDenseArraysGoInMemoryOrder) {
    const std::vector<int> values = sequence<int>(12);
    Array<int> in = cuda::arrayFromHostData<int>(d4(6, 2), values.data());
    Array<int> out = cuda::emptyArray<int>(d4(4, 3));
    // Cleared right before the copy, so an empty log means that this copy launched no kernel.
    cudahost::clearLaunchLog();
    // Both arrays are dense and hold 12 elements, so the 6 x 2 values fill the 4 x 3 array in
    // memory order whatever the shapes.
    cuda::copyArray<int, int>(out, in);
    EXPECT_TRUE(cudahost::launchLog().empty());
    EXPECT_TRUE(sameValues(values, hostValues(out)));

    // Different element counts take the kernel: the rows past the input are zero.
    Array<int> small = cuda::arrayFromHostData<int>(d4(2, 3), values.data());
    // Here elements go by index and not by memory order: each input column fills the first 2 of 4
    // rows.
    cuda::copyArray<int, int>(out, small);
    EXPECT_TRUE(sameValues(std::vector<int>{1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0}, hostValues(out)));

    // A converting copy between types of one size always launches the kernel.
    Array<cuda::uint> u = cuda::emptyArray<cuda::uint>(d4(6, 2));
    cudahost::clearLaunchLog();
    // Equal element sizes do not allow the plain memory path when the types differ; one launch is
    // expected.
    cuda::copyArray<int, cuda::uint>(u, in);
    EXPECT_EQ(1u, cudahost::launchLog().size());
}

TEST_F(ConvertTest, CopyBetweenOverlappingRegionsOfOneBuffer) {
    const std::vector<float> values = sequence<float>(20);
    Array<float> arr = cuda::arrayFromHostData<float>(d4(5, 4), values.data());
    // Columns 0-2 into columns 1-3: the shortcut path, then the kernel path.
    Array<float> to = cuda::subArray(arr, {span(), seq(1, 3)}, false);
    Array<float> from = cuda::subArray(arr, {span(), seq(0, 2)}, false);
    // Source positions 0 to 14 and target positions 5 to 19 overlap. A plain forward copy could
    // read elements it had already replaced and repeat the first column.
    cuda::copyArray<float, float>(to, from);
    std::vector<float> expected(values);
    // Reads from the untouched values, so the expected result is that of a source read completely
    // before anything is written.
    for (size_t i = 5; i < 20; i++) expected[i] = values[i - 5];
    EXPECT_TRUE(sameValues(expected, hostValues(arr)));

    Array<float> rowsTo = cuda::subArray(arr, {seq(1, 4), span()}, false);
    Array<float> rowsFrom = cuda::subArray(arr, {seq(0, 3), span()}, false);
    // Rows 0-3 go to rows 1-4 of each column, so neither view is one contiguous block.
    cuda::copyArray<float, float>(rowsTo, rowsFrom);
    // Keeps the state before the second copy, because the loop changes expected while it still
    // needs the old elements.
    const std::vector<float> before = expected;
    for (int j = 0; j < 4; j++)
        for (int i = 1; i < 5; i++)
            expected[static_cast<size_t>(i + 5 * j)] = before[static_cast<size_t>(i - 1 + 5 * j)];
    EXPECT_TRUE(sameValues(expected, hostValues(arr)));
}

TEST_F(ConvertTest, ScaleInPlace) {
    const std::vector<int> values = {3, -3};
    Array<int> a = cuda::arrayFromHostData<int>(d4(2), values.data());
    cuda::scaleArrayInPlace(a, 2.0);
    EXPECT_TRUE(sameValues(std::vector<int>{6, -6}, hostValues(a)));
    Array<int> b = cuda::arrayFromHostData<int>(d4(2), values.data());
    // Scaling in place truncates toward zero as well: 1.5 becomes 1 and -1.5 becomes -1.
    cuda::scaleArrayInPlace(b, 0.5);
    EXPECT_TRUE(sameValues(std::vector<int>{1, -1}, hostValues(b)));

    // On a view only the view's elements of the shared buffer change.
    const std::vector<float> grid = sequence<float>(12);
    Array<float> parent = cuda::arrayFromHostData<float>(d4(4, 3), grid.data());
    Array<float> view = cuda::subArray(parent, {seq(0, 3, 2), seq(1, 2)}, false);
    cuda::scaleArrayInPlace(view, 10.0);
    std::vector<float> expected(grid);
    // Rows 0 and 2 of columns 1 and 2 lie at positions 4, 6, 8 and 10 of the 4 x 3 parent; the
    // elements between them must keep their values.
    for (size_t p : {4u, 6u, 8u, 10u}) expected[p] *= 10.0f;
    EXPECT_TRUE(sameValues(expected, hostValues(parent)));
}

}  // namespace

#endif
