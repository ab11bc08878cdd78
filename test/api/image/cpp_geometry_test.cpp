// The geometric image functions of the class interface: the lengths resize
// works out from scale factors, and that each function reaches its entry
// point with its arguments in order (the one-matrix transforms against their
// entry points, results and refusals alike).
#include "../cpp_test_util.hpp"

#include <functional>
#include <vector>

namespace {

using cpptest::extents;
using cpptest::floats;
using cpptest::thrown;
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

// scale's extents from the scales are d / (1 / s) in single precision,
// truncated: at 0.9 one less than the whole product where resize, which
// multiplies, gives the product itself.
TEST(CppGeometry, ScaleExtentsDivideByTheReciprocalOfTheScale) {
    const ql::array img = floats(ramp(30 * 60), 30, 60);
    EXPECT_EQ((std::vector<dim_t>{26, 53, 1, 1}), extents(ql::scale(img, 0.9f, 0.9f).dims()));
    EXPECT_EQ((std::vector<dim_t>{27, 54, 1, 1}), extents(ql::resize(0.9f, img).dims()));
    EXPECT_EQ((std::vector<dim_t>{15, 30, 1, 1}), extents(ql::scale(img, 0.5f, 0.5f).dims()));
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

// A call of an entry point and of its class-interface wrapper with the same
// arguments.
struct WrapperCase {
    const char *what;
    std::function<ql_err(ql_array *)> entry;
    std::function<ql::array()> wrapper;
};

TEST(CppGeometry, OneMatrixTransformsPassTheirArgumentsInOrder) {
    // Unequal factors, extents and a non-default method, so that any two
    // arguments passed in each other's place change the result.
    const ql::array img = floats(ramp(20), 4, 5);
    const ql_array h = img.get();
    const std::vector<WrapperCase> cases = {
        {"translate",
         [&](ql_array *o) { return ql_translate(o, h, 1.0f, 0.5f, 3, 6, QL_INTERP_BILINEAR); },
         [&] { return ql::translate(img, 1.0f, 0.5f, 3, 6, QL_INTERP_BILINEAR); }},
        {"translate, defaults",
         [&](ql_array *o) { return ql_translate(o, h, -1.0f, 2.0f, 0, 0, QL_INTERP_NEAREST); },
         [&] { return ql::translate(img, -1.0f, 2.0f); }},
        {"scale", [&](ql_array *o) { return ql_scale(o, h, 2.0f, 0.5f, 0, 0, QL_INTERP_BILINEAR); },
         [&] { return ql::scale(img, 2.0f, 0.5f, 0, 0, QL_INTERP_BILINEAR); }},
        {"scale with extents",
         [&](ql_array *o) { return ql_scale(o, h, 1.5f, 3.0f, 5, 7, QL_INTERP_LOWER); },
         [&] { return ql::scale(img, 1.5f, 3.0f, 5, 7, QL_INTERP_LOWER); }},
        // The entry point takes the method before the inverse flag.
        {"skew",
         [&](ql_array *o) { return ql_skew(o, h, 0.3f, -0.2f, 6, 5, QL_INTERP_BILINEAR, true); },
         [&] { return ql::skew(img, 0.3f, -0.2f, 6, 5, true, QL_INTERP_BILINEAR); }},
        {"forward skew",
         [&](ql_array *o) { return ql_skew(o, h, 0.3f, -0.2f, 6, 5, QL_INTERP_BILINEAR, false); },
         [&] { return ql::skew(img, 0.3f, -0.2f, 6, 5, false, QL_INTERP_BILINEAR); }},
        {"skew, defaults",
         [&](ql_array *o) { return ql_skew(o, h, 0.5f, 0.1f, 0, 0, QL_INTERP_NEAREST, true); },
         [&] { return ql::skew(img, 0.5f, 0.1f); }},
    };
    for (const WrapperCase &c : cases) {
        SCOPED_TRACE(c.what);
        ql_array out = nullptr;
        ASSERT_EQ(QL_SUCCESS, c.entry(&out));
        const ql::array expected(out);
        const ql::array got = c.wrapper();
        EXPECT_EQ(extents(expected.dims()), extents(got.dims()));
        EXPECT_EQ(values<float>(expected), values<float>(got));
    }
}

TEST(CppGeometry, OneMatrixTransformsThrowTheCodeOfTheirEntryPoints) {
    const ql::array img = floats(ramp(20), 4, 5);
    const ql_array h = img.get();
    // tan(a) is 1, so the skew by (a, a) has no inverse.
    const float a = 0.785398185f;
    const std::vector<WrapperCase> cases = {
        {"translate, linear method",
         [&](ql_array *o) { return ql_translate(o, h, 1, 1, 0, 0, QL_INTERP_LINEAR); },
         [&] { return ql::translate(img, 1, 1, 0, 0, QL_INTERP_LINEAR); }},
        {"scale, negative extent",
         [&](ql_array *o) { return ql_scale(o, h, 2, 2, -3, 4, QL_INTERP_NEAREST); },
         [&] { return ql::scale(img, 2, 2, -3, 4); }},
        {"skew without an inverse",
         [&](ql_array *o) { return ql_skew(o, h, a, a, 0, 0, QL_INTERP_NEAREST, true); },
         [&] { return ql::skew(img, a, a); }},
    };
    for (const WrapperCase &c : cases) {
        SCOPED_TRACE(c.what);
        ql_array out = nullptr;
        const ql_err code = c.entry(&out);
        EXPECT_NE(QL_SUCCESS, code);
        EXPECT_EQ(code, thrown([&] { c.wrapper(); }).err());
    }
}

}  // namespace
