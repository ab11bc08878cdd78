// Launch geometry, target region and build options of the two copy kernels.
#include <kernel/copy.hpp>
#include <kernel/memcopy.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using opencl::kernel::copyGeometry;
using opencl::kernel::memcopyGeometry;

// The group counts describe one slice of dimensions 0 and 1, while the global size also carries
// the folded dimensions.
struct MemcopyCase {
    dim_t dims[4];
    unsigned ndims;
    size_t local[2];
    int groups[2];
    size_t global[2];
};

// Group counts round up: 100 x 20 with 32 x 8 groups needs 4 x 3. Dimension 2 then multiplies the
// first global size, 4 * 32 * 3 = 384, and dimension 3 the second, 3 * 8 * 2 = 48. One-dimensional
// copies use groups of 256 x 1 instead, so 1000 elements take 4 groups and 1024 work items.
TEST(CopyGeometry, StridedCopyGroupsFoldDimensionsTwoAndThree) {
    const MemcopyCase cases[] = {
        {{1000, 1, 1, 1}, 1, {256, 1}, {4, 1}, {1024, 1}},
        {{256, 1, 1, 1}, 1, {256, 1}, {1, 1}, {256, 1}},
        {{3, 5, 1, 1}, 2, {32, 8}, {1, 1}, {32, 8}},
        {{1, 9, 1, 1}, 2, {32, 8}, {1, 2}, {32, 16}},
        {{100, 20, 3, 2}, 4, {32, 8}, {4, 3}, {384, 48}},
    };
    for (const MemcopyCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.dims[0]) + "x" + std::to_string(c.dims[1]) + "x" +
                     std::to_string(c.dims[2]) + "x" + std::to_string(c.dims[3]));
        const auto g = memcopyGeometry(c.dims, c.ndims);
        EXPECT_EQ(c.local[0], g.local[0]);
        EXPECT_EQ(c.local[1], g.local[1]);
        EXPECT_EQ(c.groups[0], g.groups[0]);
        EXPECT_EQ(c.groups[1], g.groups[1]);
        EXPECT_EQ(c.global[0], g.global[0]);
        EXPECT_EQ(c.global[1], g.global[1]);
    }
}

// ndims is passed separately from the extents and may be smaller than they suggest: 5 x 20 appears
// with both 1 and 2.
struct CopyCase {
    dim_t dims[4];
    int ndims;
    int blk_x, blk_y;
    size_t global[2];
};

// One group spans 256 positions of dimension 0, so 256 needs one block and 257 two. With ndims 1
// every row gets its own row of groups, 20 for 5 x 20; with ndims 2 a group takes 8 rows, which
// leaves 3. Dimensions 2 and 3 multiply the global sizes: 2 * 32 * 3 = 192 and 3 * 8 * 2 = 48.
TEST(CopyGeometry, ConvertingCopyGroupsCoverEveryDestinationRow) {
    const CopyCase cases[] = {
        {{256, 1, 1, 1}, 1, 1, 1, {32, 8}},    {{257, 1, 1, 1}, 1, 2, 1, {64, 8}},
        {{300, 20, 3, 2}, 2, 2, 3, {192, 48}}, {{5, 20, 1, 1}, 1, 1, 20, {32, 160}},
        {{5, 20, 1, 1}, 2, 1, 3, {32, 24}},
    };
    for (const CopyCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.dims[0]) + "x" + std::to_string(c.dims[1]) + " ndims " +
                     std::to_string(c.ndims));
        const auto g = copyGeometry(c.dims, c.ndims);
        EXPECT_EQ(32u, g.local[0]);
        EXPECT_EQ(8u, g.local[1]);
        EXPECT_EQ(c.blk_x, g.blk_x);
        EXPECT_EQ(c.blk_y, g.blk_y);
        EXPECT_EQ(c.global[0], g.global[0]);
        EXPECT_EQ(c.global[1], g.global[1]);
    }
}

// The destination comes first and the source second. The overlap is the smaller extent in each
// dimension, whichever side it belongs to: 5 x 4 with 3 x 2 gives 3 x 2, and 4 x 4 with 6 x 6
// gives 4 x 4.
TEST(CopyGeometry, TargetIsTheOverlapUnlessTheDimsAreEqual) {
    opencl::KParam src{{3, 2, 1, 1}, {1, 3, 6, 6}, 0};
    opencl::KParam dst{{5, 4, 1, 1}, {1, 5, 20, 20}, 0};
    opencl::kernel::dims_t t = opencl::kernel::copyTarget(dst, src, false);
    EXPECT_EQ(3, t.dim[0]);
    EXPECT_EQ(2, t.dim[1]);
    EXPECT_EQ(1, t.dim[3]);
    const opencl::KParam big{{6, 6, 1, 1}, {1, 6, 36, 36}, 0};
    const opencl::KParam small{{4, 4, 1, 1}, {1, 4, 16, 16}, 0};
    t = opencl::kernel::copyTarget(small, big, false);
    EXPECT_EQ(4, t.dim[0]);
    EXPECT_EQ(4, t.dim[1]);
    // With the flag set, the target is the full 5 x 4 of the destination.
    t = opencl::kernel::copyTarget(dst, dst, true);
    EXPECT_EQ(5, t.dim[0]);
    EXPECT_EQ(4, t.dim[1]);
}

// The options name both types, the extents mode and the conversion that a
// conversion node of the pair calls; none for the same type or for integer
// pairs that keep their low bits by the C conversion.
TEST(CopyGeometry, BuildOptionsNameBothTypesAndTheExtentsMode) {
    // The whole string is compared, including the leading blank and the order of the options.
    // USE_DOUBLE appears when either side is double or double2. The parentheses around the call
    // stop the macro from splitting its arguments at the comma between the template types.
    EXPECT_EQ(
        " -D inType=float -D outType=double -D inType_float -D outType_double -D SAME_DIMS=0"
        " -D USE_DOUBLE -D CONVERT_FN=convert_double",
        (opencl::kernel::copyOptions<float, double>(false)));
    EXPECT_EQ(
        " -D inType=uchar -D outType=float2 -D inType_uchar -D outType_float2 -D SAME_DIMS=1"
        " -D CONVERT_FN=__convert_cfloat",
        (opencl::kernel::copyOptions<opencl::uchar, opencl::cfloat>(true)));
    EXPECT_EQ(
        " -D inType=double2 -D outType=float2 -D inType_double2 -D outType_float2"
        " -D SAME_DIMS=1 -D USE_DOUBLE -D CONVERT_FN=__convert_z2c",
        (opencl::kernel::copyOptions<opencl::cdouble, opencl::cfloat>(true)));
    // Conversion to char tests for non-zero, so 0.5 becomes 1 where truncation would give 0; hence
    // the named function.
    EXPECT_EQ(
        " -D inType=float -D outType=char -D inType_float -D outType_char -D SAME_DIMS=1"
        " -D CONVERT_FN=__convert_char",
        (opencl::kernel::copyOptions<float, char>(true)));
    // Double to uchar rounds toward zero, 2.7 to 2.
    EXPECT_EQ(
        " -D inType=double -D outType=uchar -D inType_double -D outType_uchar -D SAME_DIMS=1"
        " -D USE_DOUBLE -D CONVERT_FN=__convert_uchar_rtz",
        (opencl::kernel::copyOptions<double, opencl::uchar>(true)));
    // Int to short needs no function: 65537 keeps its low 16 bits and becomes 1.
    EXPECT_EQ(" -D inType=int -D outType=short -D inType_int -D outType_short -D SAME_DIMS=1",
              (opencl::kernel::copyOptions<int, short>(true)));
    EXPECT_EQ(" -D inType=float -D outType=float -D inType_float -D outType_float -D SAME_DIMS=1",
              (opencl::kernel::copyOptions<float, float>(true)));
}

}  // namespace
