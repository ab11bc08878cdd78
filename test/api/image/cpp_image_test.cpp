// The colour and histogram functions of the class interface: the argument
// order they pass on, the bounds the one-argument histogram computes, the
// forwarders, and the exceptions of refused calls.
#include "../cpp_test_util.hpp"

#include <vector>

namespace {

using cpptest::floats;
using cpptest::thrown;
using cpptest::values;

TEST(CppImage, ColourFunctionsCallTheirEntryPoints) {
    const std::vector<float> red = {1, 0, 0};
    const ql::array rgb(1, 1, 3, red.data());
    // Pure red has hue 0 and full saturation and value, so the output planes hold hue, saturation
    // and value in that order.
    EXPECT_EQ((std::vector<float>{0, 1, 1}), values<float>(ql::rgb2hsv(rgb)));
    EXPECT_EQ(red, values<float>(ql::hsv2rgb(ql::rgb2hsv(rgb))));
    // The target comes first; the forwarder gives the same.
    EXPECT_EQ(values<float>(ql::rgb2gray(rgb)),
              values<float>(ql::colorSpace(rgb, QL_GRAY, QL_RGB)));
    // With the two spaces swapped, (1, 0, 0) would be read as HSV with value 0 and come out black,
    // not {0, 1, 1}.
    EXPECT_EQ(values<float>(ql::colorspace(rgb, QL_HSV, QL_RGB)), values<float>(ql::rgb2hsv(rgb)));
    // Three unequal factors show a swap: the planes are stored one after another, so four 2s
    // precede the 4s and 6s.
    EXPECT_EQ((std::vector<float>{2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6}),
              values<float>(ql::gray2rgb(floats({1, 1, 1, 1}, 2, 2), 2, 4, 6)));
    // Both directions must name the same standard for the round trip to return red, and then only
    // within rounding.
    const ql::array ycc = ql::rgb2ycbcr(rgb, QL_YCC_709);
    const std::vector<float> back = values<float>(ql::ycbcr2rgb(ycc, QL_YCC_709));
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(red[i], back[i], 1e-5);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::rgb2hsv(floats({1, 2}, 2)); }).err());
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, thrown([&] { ql::colorSpace(rgb, QL_HSV, QL_GRAY); }).err());
}

TEST(CppImage, HistogramBoundsDefaultToTheExtremes) {
    const ql::array a = floats({2, 9.5f, 3, 4, 7, 2, 9}, 7);
    // The extremes of a are 2 and 9.5. Ten bins over that range are 0.75 wide and put 7 in bin 6;
    // an upper bound cut to 9 would put it in bin 7.
    EXPECT_EQ(values<unsigned>(ql::histogram(a, 10, 2.0, 9.5)),
              values<unsigned>(ql::histogram(a, 10)));
    const ql::array hist = ql::histogram(a, 10);
    const std::vector<float> ramp = {0, 1, 2, 3};
    const ql::array img = floats(ramp, 4);
    const ql::array flat = ql::histogram(img, 4, 0, 4);
    EXPECT_EQ(values<float>(ql::histEqual(img, flat)), values<float>(ql::histequal(img, flat)));
    // The second argument must be a histogram of unsigned counts; the float image is refused for
    // its type.
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown([&] { ql::histEqual(img, img); }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::histogram(a, 0, 0, 1); }).err());
}

TEST(CppImage, MatchTemplateMeasuresSadByDefault) {
    // V = {1, 0, 0, 0, 4, 5} as 2 x 3; the 1 x 2 template {0, 4} sits at (0, 1).
    const ql::array search = floats({1, 0, 0, 0, 4, 5}, 2, 3);
    const ql::array tmpl = floats({0, 4}, 1, 2);
    // Sums run down the columns. At (0, 0) it is |1 - 0| + |0 - 4| = 5; at (0, 2) the template
    // hangs over the edge, where the image reads as zero, giving 4 + 4 = 8.
    EXPECT_EQ((std::vector<float>{5, 4, 0, 1, 8, 9}),
              values<float>(ql::matchTemplate(search, tmpl)));
    EXPECT_EQ(values<float>(ql::matchTemplate(search, tmpl, QL_SAD)),
              values<float>(ql::matchTemplate(search, tmpl)));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              thrown([&] { ql::matchTemplate(search, tmpl, QL_NCC); }).err());
}

TEST(CppImage, RegionsPassConnectivityAndLabelType) {
    // Two pixels that touch at a corner.
    const std::vector<char> bits = {1, 0, 0, 1};
    const ql::array img(2, 2, bits.data());
    const ql::array four = ql::regions(img, QL_CONNECTIVITY_4, s16);
    EXPECT_EQ(s16, four.type());
    EXPECT_EQ((std::vector<short>{1, 0, 0, 2}), values<short>(four));
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), values<float>(ql::regions(img, QL_CONNECTIVITY_8)));
    // Two labels show that the default is 4-connectivity, since 8 joins the corner pixels into one
    // region.
    EXPECT_EQ((std::vector<float>{1, 0, 0, 2}), values<float>(ql::regions(img)));
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, thrown([&] {
                                           ql::regions(floats({1, 0, 0, 1}, 2, 2));
                                       }).err());
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::regions(img, ql_connectivity(6)); }).err());
    // Image and connectivity are those accepted above with s16, so the refusal comes from the
    // label type alone.
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE,
              thrown([&] { ql::regions(img, QL_CONNECTIVITY_4, u8); }).err());
}

}  // namespace
