// Arrays past 2^31 elements: a fused kernel refuses them before its
// launch, the reductions, which take fewer than 2^31 elements, refuse them
// too and sum 2^31 - 1 elements right; the histogram counts slices just
// below 2^31 right.
#include "common/large_arrays.hpp"

namespace {
constexpr size_t GiB = size_t(1) << 30;
}  // namespace

TEST(LargeArrays, ConstantIsRightOrRefused) {
    QL_SKIP_WITHOUT_MEMORY(3 * GiB);
    // Just below 2^31 elements the rounded-up launch already has work-items
    // past the 32-bit range; 2^31 + 8 elements are past it themselves.
    qltest::expectConstantOrRefusal(2147475455);
    qltest::expectConstantOrRefusal(qltest::kPast32Bits);
}

TEST(LargeArrays, SumOfU8) {
    QL_SKIP_WITHOUT_MEMORY(5 * GiB);
    qltest::expectSumOfU8(qltest::kLargestReduction, false);
    qltest::expectSumOfU8(qltest::kPast32Bits, true);
}

TEST(LargeArrays, HistogramNear32Bits) {
    QL_SKIP_WITHOUT_MEMORY(5 * GiB);
    qltest::expectHistogramNear32Bits();
}
