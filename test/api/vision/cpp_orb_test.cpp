// ql::orb of the class interface: it fills a feature list and descriptors,
// or throws and leaves both as they were.
#include "../cpp_test_util.hpp"

#include <cmath>
#include <vector>

namespace {

using cpptest::thrown;
using cpptest::values;

// A 120 x 120 image of bright and dark squares: plenty of corners.
ql::array checkerboard() {
    const dim_t side = 120;
    std::vector<float> px(size_t(side * side));
    for (dim_t c = 0; c < side; ++c)
        for (dim_t r = 0; r < side; ++r)
            px[size_t(c * side + r)] =
                float(((r / 10) + (c / 13)) % 2) * 0.8f + 0.1f + 0.05f * float((r * 7 + c * 3) % 5);
    return ql::array(side, side, px.data());
}

}  // namespace

TEST(CppOrb, FillsListAndDescriptorsOrLeavesThem) {
    ql::features feat(3);
    ql::array desc = ql::constant(7, 2, 2, u32);
    const ql::array image = checkerboard();
    ql::orb(feat, desc, image, 0.2f, 100, 1.5f, 2, false);
    const size_t n = feat.getNumFeatures();
    ASSERT_GT(n, 0u);
    EXPECT_LE(n, 100u);
    EXPECT_EQ(8, desc.dims()[0]);
    EXPECT_EQ(dim_t(n), desc.dims()[1]);
    EXPECT_EQ(u32, desc.type());
    EXPECT_EQ(dim_t(n), feat.getOrientation().elements());
    const std::vector<float> x = values<float>(feat.getX());
    for (float v : x) EXPECT_EQ(std::round(v), v);

    // A failure leaves both outputs as they were.
    const ql_features kept = feat.get();
    const ql::exception e = thrown([&] { ql::orb(feat, desc, image, 0.0f, 100, 1.5f, 2, false); });
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, e.err());
    EXPECT_EQ(kept, feat.get());
    EXPECT_EQ(dim_t(n), desc.dims()[1]);
    const ql::exception t = thrown(
        [&] { ql::orb(feat, desc, ql::constant(1, 64, 64, s32), 0.2f, 100, 1.5f, 2, false); });
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, t.err());
}
