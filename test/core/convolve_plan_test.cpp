// The shape rules of spatial convolution on the host: the batch kinds, the
// result extents, the automatic domain rule at each of its boundaries and the
// filter sizes the spatial kernels take.
#include <signal/convolve_plan.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using ql::dim4;

// base is how many leading dimensions are convolved. The extents after them are batch dimensions,
// so the same pair of shapes can classify differently under another base.
struct KindCase {
    int base;
    dim4 s, f;
    ConvolveBatchKind kind;
};

// The rows for base 2 show that rank counts up to the last extent that is not 1. A 1 x 5 filter
// has rank 2 and is accepted, while 5 x 1 and 1 x 1 have rank 1 and are unsupported. Past the
// base, equal extents give SAME, and a mix where one side is 1 in each dimension gives DIFF (1 x 3
// against 4 x 1). Extents 2 against 3 pair with nothing.
TEST(ConvolvePlan, BatchKinds) {
    const std::vector<KindCase> cases = {
        {1, dim4(10, 1, 1, 1), dim4(3, 1, 1, 1), CONVOLVE_BATCH_NONE},
        {1, dim4(10, 4, 1, 1), dim4(3, 1, 1, 1), CONVOLVE_BATCH_SIGNAL},
        {1, dim4(100, 1, 1, 1), dim4(5, 1, 1, 3), CONVOLVE_BATCH_KERNEL},
        {1, dim4(10, 4, 1, 1), dim4(3, 4, 1, 1), CONVOLVE_BATCH_SAME},
        {1, dim4(100, 1, 3, 1), dim4(5, 4, 1, 1), CONVOLVE_BATCH_DIFF},
        {1, dim4(100, 2, 1, 1), dim4(5, 3, 1, 1), CONVOLVE_BATCH_UNSUPPORTED},
        {1, dim4(10, 1, 1, 1), dim4(1, 1, 1, 1), CONVOLVE_BATCH_NONE},
        {2, dim4(10, 10, 1, 1), dim4(5, 1, 1, 1), CONVOLVE_BATCH_UNSUPPORTED},
        {2, dim4(10, 1, 1, 1), dim4(3, 3, 1, 1), CONVOLVE_BATCH_UNSUPPORTED},
        {2, dim4(10, 10, 1, 1), dim4(1, 5, 1, 1), CONVOLVE_BATCH_NONE},
        {2, dim4(10, 10, 1, 1), dim4(1, 1, 1, 1), CONVOLVE_BATCH_UNSUPPORTED},
        {2, dim4(100, 80, 3, 1), dim4(5, 5, 1, 1), CONVOLVE_BATCH_SIGNAL},
        {2, dim4(100, 80, 1, 1), dim4(5, 5, 2, 1), CONVOLVE_BATCH_KERNEL},
        {2, dim4(100, 80, 2, 3), dim4(5, 5, 2, 3), CONVOLVE_BATCH_SAME},
        {3, dim4(20, 20, 20, 1), dim4(3, 3, 3, 1), CONVOLVE_BATCH_NONE},
        {3, dim4(20, 20, 20, 2), dim4(3, 3, 3, 2), CONVOLVE_BATCH_SAME},
        {3, dim4(20, 20, 20, 2), dim4(3, 3, 3, 3), CONVOLVE_BATCH_UNSUPPORTED},
        {1, dim4(0, 1, 1, 1), dim4(3, 1, 1, 1), CONVOLVE_BATCH_UNSUPPORTED},
        {1, dim4(10, 1, 1, 1), dim4(0, 1, 1, 1), CONVOLVE_BATCH_UNSUPPORTED},
    };
    // c has to stay a reference into the vector: the label is its distance from cases.data(),
    // which a copy would make meaningless.
    for (const KindCase &c : cases)
        EXPECT_EQ(c.kind, convplan::batchKind(c.base, c.s, c.f)) << "case " << (&c - cases.data());
    // The form with the base as a template argument has to agree with the run-time form on the
    // fourth row of the table.
    EXPECT_EQ(CONVOLVE_BATCH_SAME, convplan::batchKindOf<1>(dim4(10, 4, 1, 1), dim4(3, 4, 1, 1)));
}

// The flag selects the expanded result, signal + filter - 1 along the convolved dimensions;
// without it the signal's extents stay. Batch extents come from the signal, except for the KERNEL
// kind, where they come from the filter.
TEST(ConvolvePlan, OutputDims) {
    using convplan::outputDims;
    EXPECT_EQ(dim4(12, 1, 1, 1),
              outputDims(1, true, CONVOLVE_BATCH_NONE, dim4(10, 1, 1, 1), dim4(3, 1, 1, 1)));
    EXPECT_EQ(dim4(10, 4, 1, 1),
              outputDims(1, false, CONVOLVE_BATCH_SIGNAL, dim4(10, 4, 1, 1), dim4(3, 1, 1, 1)));
    // 100 + 5 - 1 = 104 along the signal, and the 3 is the filter's fourth extent.
    EXPECT_EQ(dim4(104, 1, 1, 3),
              outputDims(1, true, CONVOLVE_BATCH_KERNEL, dim4(100, 1, 1, 1), dim4(5, 1, 1, 3)));
    EXPECT_EQ(dim4(100, 1, 1, 3),
              outputDims(1, false, CONVOLVE_BATCH_KERNEL, dim4(100, 1, 1, 1), dim4(5, 1, 1, 3)));
    // Both convolved extents grow by 5 - 1 = 4, while the batch of 3 is carried over.
    EXPECT_EQ(dim4(104, 84, 3, 1),
              outputDims(2, true, CONVOLVE_BATCH_SIGNAL, dim4(100, 80, 3, 1), dim4(5, 5, 1, 1)));
    EXPECT_EQ(dim4(22, 22, 22, 1),
              outputDims(3, true, CONVOLVE_BATCH_NONE, dim4(20, 20, 20, 1), dim4(3, 3, 3, 1)));
    // One separable pass changes just the dimension it runs along: pass 0 with 5 taps turns 100
    // into 104 and leaves 80 alone.
    EXPECT_EQ(dim4(104, 80, 1, 1), convplan::separablePassDims(dim4(100, 80, 1, 1), 0, 5, true));
    EXPECT_EQ(dim4(100, 80, 1, 1), convplan::separablePassDims(dim4(100, 80, 1, 1), 1, 5, false));
}

struct DomainCase {
    int base;
    dim4 f;
    bool frequency;
};

// Rows come mostly in pairs on either side of a limit. In 1D the last spatial length is 128. In
// 2D, squares stay spatial up to 17 x 17, but unequal sides do not once one passes 5, so 6 x 6 is
// spatial and 7 x 5 is not. A batch of filters switches at ten: 3 * 3 = 9 stays spatial, 2 * 5 =
// 10 does not.
TEST(ConvolvePlan, AutomaticDomainBoundaries) {
    const std::vector<DomainCase> cases = {
        {1, dim4(128, 1, 1, 1), false}, {1, dim4(129, 1, 1, 1), true},
        {1, dim4(5, 9, 1, 1), false},   {1, dim4(5, 10, 1, 1), true},
        {2, dim4(17, 17, 1, 1), false}, {2, dim4(18, 3, 1, 1), true},
        {2, dim4(6, 6, 1, 1), false},   {2, dim4(7, 5, 1, 1), true},
        {2, dim4(5, 7, 1, 1), true},    {2, dim4(1, 9, 1, 1), true},
        {2, dim4(3, 17, 1, 1), true},   {2, dim4(5, 4, 1, 1), false},
        {2, dim4(3, 3, 2, 5), true},    {2, dim4(3, 3, 3, 3), false},
        {3, dim4(5, 5, 5, 1), false},   {3, dim4(6, 1, 1, 1), true},
        {3, dim4(1, 1, 6, 1), true},    {3, dim4(3, 3, 3, 10), true},
    };
    for (const DomainCase &c : cases)
        EXPECT_EQ(c.frequency, convplan::useFrequencyDomain(c.base, 0, CONVOLVE_BATCH_NONE, c.f))
            << "case " << (&c - cases.data());
    // The DIFF kind goes to the frequency domain even with 3 taps, a length far below the 1D
    // limit.
    EXPECT_TRUE(convplan::useFrequencyDomain(1, 0, CONVOLVE_BATCH_DIFF, dim4(3, 1, 1, 1)));
    // Only 0 and 2 are read: every other domain value is spatial.
    for (int domain : {1, 7, -1})
        EXPECT_FALSE(
            convplan::useFrequencyDomain(2, domain, CONVOLVE_BATCH_DIFF, dim4(30, 30, 1, 1)));
    EXPECT_TRUE(convplan::useFrequencyDomain(2, 2, CONVOLVE_BATCH_NONE, dim4(3, 3, 1, 1)));
    // Operands that pair with nothing go to the spatial road's refusal
    // without the rule's products of extents: an empty filter's may pass
    // 64 bits.
    const dim_t largest = std::numeric_limits<dim_t>::max();
    // With base 1 the batch extents are 3, the largest dim_t and 6, whose product overflows a
    // signed 64-bit integer, so the kind has to be tested before anything is multiplied.
    for (int base = 1; base <= 3; base++)
        EXPECT_FALSE(convplan::useFrequencyDomain(base, 0, CONVOLVE_BATCH_UNSUPPORTED,
                                                  dim4(0, 3, largest, 6)));
}

// These limits are not those of the automatic rule. In 1D the kernels take 129 taps although the
// rule already leaves the spatial domain there, so a caller who asks for spatial can still have
// that length.
TEST(ConvolvePlan, FilterSizesTheKernelsTake) {
    EXPECT_TRUE(convplan::spatialTapsFit(1, dim4(129, 1, 1, 1)));
    EXPECT_FALSE(convplan::spatialTapsFit(1, dim4(130, 1, 1, 1)));
    EXPECT_TRUE(convplan::spatialTapsFit(2, dim4(17, 17, 1, 1)));
    EXPECT_FALSE(convplan::spatialTapsFit(2, dim4(18, 17, 1, 1)));
    EXPECT_TRUE(convplan::spatialTapsFit(3, dim4(5, 5, 5, 1)));
    EXPECT_FALSE(convplan::spatialTapsFit(3, dim4(5, 5, 6, 1)));
    // 5 x 5 x 5 stages 48 KiB of double complex values: the largest tile.
    EXPECT_TRUE(convplan::spatialFilterFits(3, dim4(5, 5, 5, 1), 16));
    // The same filter is refused at 8 bytes per value and accepted at 4, so the tap counts alone
    // do not decide whether it fits.
    EXPECT_FALSE(convplan::spatialFilterFits(3, dim4(62, 1, 2, 1), 8));
    EXPECT_TRUE(convplan::spatialFilterFits(3, dim4(62, 1, 2, 1), 4));
    // The total of 37 matches the 25 pairs with both sides up to 5 plus the 12 squares from 6 to
    // 17. Scanning to 20 lets a size added beyond 17 show up in the count.
    int fixed = 0;
    for (dim_t a = 1; a <= 20; a++)
        for (dim_t b = 1; b <= 20; b++) fixed += convplan::fixedSize2d(a, b);
    EXPECT_EQ(37, fixed);
    EXPECT_FALSE(convplan::fixedSize2d(5, 6));
    EXPECT_FALSE(convplan::fixedSize2d(18, 18));
    // Every size the automatic rule keeps spatial has a kernel of its size.
    for (dim_t a = 1; a <= 20; a++)
        for (dim_t b = 1; b <= 20; b++)
            if (!convplan::frequencyWhenAutomatic(2, CONVOLVE_BATCH_NONE, dim4(a, b, 1, 1))) {
                // The check runs one way: a size with a kernel may still be sent to the frequency
                // domain, but a spatial size without one would have nothing to run.
                EXPECT_TRUE(convplan::fixedSize2d(a, b)) << a << " x " << b;
            }
    EXPECT_TRUE(convplan::separableLengthFits(31));
    EXPECT_FALSE(convplan::separableLengthFits(32));
}

}  // namespace
