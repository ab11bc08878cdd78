// Arrays past 2^31 elements on a simulated device with room for them (the
// default one has 2 GiB): a fused kernel refuses them before its launch,
// the reductions, which take fewer than 2^31 elements, refuse them too;
// the histogram counts slices just below 2^31 right.
// (A sum of 2^31 - 1 elements, as the OpenCL tests hold, takes minutes on
// the stand-in.)
#include "common/large_arrays.hpp"
#include "device_fixture.hpp"

namespace {

class LargeArrays : public devtest::SimulatedMachine {
  protected:
    void SetUp() override { devtest::useDevices({devtest::device("Large", 6 * devtest::GiB)}); }
};

}  // namespace

TEST_F(LargeArrays, ConstantIsRightOrRefused) {
    QL_SKIP_WITHOUT_MEMORY(3 * devtest::GiB);
    // Just below 2^31 elements the rounded-up grid already has threads past
    // the 32-bit range; 2^31 + 8 elements are past it themselves.
    qltest::expectConstantOrRefusal(2147475455);
    qltest::expectConstantOrRefusal(qltest::kPast32Bits);
}

TEST_F(LargeArrays, SumOfU8) {
    QL_SKIP_WITHOUT_MEMORY(5 * devtest::GiB);
    qltest::expectSumOfU8(qltest::kPast32Bits, true);
}

TEST_F(LargeArrays, HistogramNear32Bits) {
    QL_SKIP_WITHOUT_MEMORY(5 * devtest::GiB);
    qltest::expectHistogramNear32Bits();
}
