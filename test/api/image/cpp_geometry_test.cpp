// The geometric image functions of the class interface: the lengths resize
// works out from scale factors, and that each function reaches its entry
// point with its arguments in order.
#include "../cpp_test_util.hpp"

#include <vector>

namespace {

using cpptest::extents;
using cpptest::floats;
using cpptest::values;

std::vector<float> ramp(size_t n) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; i++) v[i] = float(i);
    return v;
}

TEST(CppGeometry, ResizeLengthsFromScales) {
    const ql::array img = floats(ramp(35), 5, 7);
    EXPECT_EQ((std::vector<dim_t>{2, 3, 1, 1}), extents(ql::resize(0.5f, img).dims()));
    EXPECT_EQ((std::vector<dim_t>{7, 10, 1, 1}), extents(ql::resize(1.5f, img).dims()));
    const ql::array tall = floats(ramp(32), 4, 8);
    EXPECT_EQ((std::vector<dim_t>{8, 4, 1, 1}), extents(ql::resize(2.0f, 0.5f, tall).dims()));
    const ql::array square = floats(ramp(25), 5, 5);
    EXPECT_EQ(QL_ERR_INVALID_SIZE, cpptest::thrown([&] { ql::resize(0.1f, square); }).err());
    EXPECT_EQ(values<float>(ql::resize(img, 5, 7)), ramp(35));
}

TEST(CppGeometry, RotateTransformAndWindows) {
    const ql::array img = floats({1, 2, 3, 4}, 2, 2);
    EXPECT_EQ((std::vector<float>{4, 3, 2, 1}),
              values<float>(ql::rotate(img, 3.14159265f, true, QL_INTERP_NEAREST)));
    const ql::array shift = floats({1, 0, 1, 0, 1, 0}, 3, 2);
    EXPECT_EQ((std::vector<float>{2, 0, 4, 0}), values<float>(ql::transform(img, shift)));
    // The forward matrix: (x, y) reads (x - 1, y).
    EXPECT_EQ((std::vector<float>{0, 1, 0, 3}),
              values<float>(ql::transform(img, shift, 0, 0, QL_INTERP_NEAREST, false)));
    const ql::array id = floats({1, 0, 0, 0, 1, 0, 0, 0, 1}, 3, 3);
    EXPECT_EQ((std::vector<float>{0, 0, 3, 3, 0, 2, 2, 0}),
              values<float>(ql::transformCoordinates(id, 2, 3)));
    const ql::array patches = ql::unwrap(img, 1, 2, 1, 1);
    EXPECT_EQ((std::vector<dim_t>{2, 2, 1, 1}), extents(patches.dims()));
    EXPECT_EQ((std::vector<float>{1, 3, 2, 4}), values<float>(patches));
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4}), values<float>(ql::wrap(patches, 2, 2, 1, 2, 1, 1)));
}

}  // namespace
