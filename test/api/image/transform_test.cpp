// Resize, rotate and the affine and perspective transforms of both libraries
// against the host references of geometry_util.hpp: every element type (with
// a sample of methods per type), positions on pixel edges, at the borders and
// outside, batches of images and of matrices, inverse and forward matrices,
// views and pending inputs; and the refusals of the entry points.
#include "geometry_util.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace geomtest;

template <typename T>
Handle upload(const Image<T> &img) {
    return hostArray<T>(img.data, {img.w, img.h, img.n});
}

Handle matrices(const std::vector<float> &m, bool perspective) {
    const dim_t len = perspective ? 9 : 6;
    return hostArray<float>(m, {3, perspective ? 3 : 2, dim_t(m.size()) / len});
}

// Affine matrices (output pixel to input position) whose positions fall on
// pixel edges, on the borders and outside a 7 x 5 image: the identity, half
// pixel shifts both ways, a magnification with a shift, a quarter turn, and
// a turn that is not exact.
const std::vector<float> kAffine = {
    1,    0, 0, 0, 1, 0,     1, 0, 0.5f, 0,  1, 0, 1,    0,     -0.5f, 0,    1,    -0.25f,
    0.5f, 0, 1, 0, 2, -1.5f, 0, 1, 0,    -1, 0, 4, 0.8f, -0.6f, 1.3f,  0.6f, 0.8f, -0.7f};

// img turned by theta about its centre (within its own extents when crop),
// as ql_rotate samples it.
template <typename T>
Image<T> rotatedRef(const Image<T> &img, float theta, bool crop, ql_interp_type method) {
    const auto ext = common::rotatedExtents(img.w, img.h, theta, crop);
    const auto m = common::rotationMatrix(theta, img.w, img.h, ext.first, ext.second);
    const std::vector<float> mat(m.begin(), m.end());
    return transformRef(img, mat, false, true, method, ext.first, ext.second);
}

template <typename T>
class GeometryTyped : public ::testing::Test {};
TYPED_TEST_SUITE(GeometryTyped, AllHostTypes);

TYPED_TEST(GeometryTyped, TransformMatchesReference) {
    using T = TypeParam;
    const Image<T> img = makeImage<T>(7, 5, 2);
    Handle in = upload(img);
    Handle tf = matrices(kAffine, false);
    for (ql_interp_type method : methodsFor<T>()) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_transform(out.out(), in, tf, 9, 6, method, true)) << lastError();
        EXPECT_EQ((std::vector<dim_t>{9, 6, 12, 1}), dimsOf(out));
        const Image<T> want = transformRef(img, kAffine, false, true, method, 9, 6);
        expectImage(want.data, readBack<T>(out), method == QL_INTERP_BILINEAR,
                    std::string("transform ") + methodName(method));
    }
}

TYPED_TEST(GeometryTyped, RotateMatchesReference) {
    using T = TypeParam;
    // Five images along dimension 2 make two image sets; two along 3.
    const Image<T> img = makeImage<T>(6, 4, 10);
    Handle in = hostArray<T>(img.data, {6, 4, 5, 2});
    for (ql_interp_type method : methodsFor<T>()) {
        for (float theta : {0.5235988f, -1.5707964f}) {
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_rotate(out.out(), in, theta, false, method)) << lastError();
            const Image<T> want = rotatedRef(img, theta, false, method);
            EXPECT_EQ((std::vector<dim_t>{want.w, want.h, 5, 2}), dimsOf(out));
            const std::string what = std::string("rotate ") + methodName(method);
            if constexpr (std::is_same<T, Bool8>::value) {
                // b8 images turn as their bytes: a u8 result.
                ql_dtype type = b8;
                ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
                EXPECT_EQ(u8, type);
                std::vector<Bool8> got;
                for (unsigned char v : readBack<unsigned char>(out)) got.push_back(Bool8{v});
                expectImage(want.data, got, method == QL_INTERP_BILINEAR, what);
            } else {
                expectImage(want.data, readBack<T>(out), method == QL_INTERP_BILINEAR, what);
            }
        }
    }
}

// Rows wider than a CPU device's piece of a row (2048 pixels), and a width
// that is not a whole number of pieces.
TEST(Geometry, RotateWideRows) {
    const Image<float> img = makeImage<float>(4500, 3, 2);
    Handle in = upload(img);
    for (ql_interp_type method : {QL_INTERP_NEAREST, QL_INTERP_BILINEAR}) {
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_rotate(out.out(), in, 0.0004f, true, method)) << lastError();
        EXPECT_EQ((std::vector<dim_t>{4500, 3, 2, 1}), dimsOf(out));
        const Image<float> want = rotatedRef(img, 0.0004f, true, method);
        expectImage(want.data, readBack<float>(out), method == QL_INTERP_BILINEAR,
                    std::string("rotate ") + methodName(method));
    }
}

// Output rows wider than a CPU device's piece of a row (2048 pixels) and not
// a whole number of pieces, grown and shrunk, by every rule.
TEST(Geometry, ResizeWideRows) {
    const Image<float> img = makeImage<float>(2500, 3, 2);
    Handle in = upload(img);
    for (ql_interp_type method : {QL_INTERP_NEAREST, QL_INTERP_BILINEAR, QL_INTERP_LOWER}) {
        for (auto size : {std::pair<dim_t, dim_t>{4500, 5}, {2049, 2}}) {
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, size.first, size.second, method))
                << lastError();
            EXPECT_EQ((std::vector<dim_t>{size.first, size.second, 2, 1}), dimsOf(out));
            const Image<float> want = resizeRef(img, size.first, size.second, method);
            expectImage(
                want.data, readBack<float>(out), method == QL_INTERP_BILINEAR,
                std::string("resize ") + methodName(method) + " to " + std::to_string(size.first));
        }
    }
}

// Bilinear resizes of single-precision rows at the scales a CPU device reads
// eight output pixels at once from (up to twice the input's size, down to
// half), at scales past those, and at row lengths where those eight pixels
// stop fitting in the row: each pixel must be exactly the per-pixel rule's.
TEST(Geometry, ResizeBilinearRowsMatchThePixelRuleExactly) {
    struct Case {
        dim_t w, h, ow, oh, n;
        const char *what;
    };
    const Case cases[] = {
        {640, 9, 1280, 17, 1, "twice"},
        {1023, 5, 2047, 9, 2, "nearly twice, rows not on 32-byte boundaries"},
        {600, 6, 1021, 5, 1, "1.7 times"},
        {333, 4, 334, 4, 1, "by one pixel"},
        {2048, 6, 1024, 3, 1, "half"},
        {1001, 4, 603, 3, 2, "0.6 times"},
        {1000, 4, 501, 3, 1, "just over half"},
        {1000, 4, 499, 3, 1, "just under half"},
        {900, 3, 300, 2, 1, "a third"},
        {9, 3, 17, 5, 1, "a row of nine"},
        {16, 2, 8, 2, 1, "half of sixteen"},
        {17, 2, 8, 2, 1, "eight from seventeen"},
        {5, 3, 40, 3, 1, "rows shorter than a vector"},
    };
    for (const Case &c : cases) {
        const Image<float> img = makeImage<float>(c.w, c.h, c.n, 7);
        Handle in = upload(img);
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, c.ow, c.oh, QL_INTERP_BILINEAR))
            << lastError();
        EXPECT_EQ((std::vector<dim_t>{c.ow, c.oh, c.n, 1}), dimsOf(out)) << c.what;
        expectImage(resizeRef(img, c.ow, c.oh, QL_INTERP_BILINEAR).data, readBack<float>(out),
                    false, c.what);
    }
}

// An output larger than a CPU device's cache (36 MB here, over PoCL's 32 MiB),
// which a CPU device writes with stores that skip the cache, grown from an
// input whose rows do not start on 32-byte boundaries.
TEST(Geometry, ResizeBeyondTheCacheMatchesThePixelRule) {
    const Image<float> img = makeImage<float>(1001, 999, 1, 3);
    Handle in = upload(img);
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, 3001, 3000, QL_INTERP_BILINEAR)) << lastError();
    expectImage(resizeRef(img, 3001, 3000, QL_INTERP_BILINEAR).data, readBack<float>(out), false,
                "3001 x 3000 from 1001 x 999");
}

// A 37 x 35 image, turned within its extents and into larger ones: widths
// and heights that no work-group of the per-pixel form divides, so that
// each row ends inside a group whose last work-items lie past the image.
TEST(Geometry, RotateExtentsNoWorkGroupDivides) {
    const Image<float> img = makeImage<float>(37, 35, 1, 3);
    Handle in = upload(img);
    for (bool crop : {true, false})
        for (ql_interp_type method : {QL_INTERP_NEAREST, QL_INTERP_BILINEAR}) {
            const float theta = 0.3f;
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_rotate(out.out(), in, theta, crop, method)) << lastError();
            const Image<float> want = rotatedRef(img, theta, crop, method);
            EXPECT_EQ((std::vector<dim_t>{want.w, want.h, 1, 1}), dimsOf(out));
            expectImage(
                want.data, readBack<float>(out), method == QL_INTERP_BILINEAR,
                std::string("rotate 37 x 35 ") + (crop ? "cropped " : "") + methodName(method));
        }
}

TYPED_TEST(GeometryTyped, ResizeMatchesReference) {
    using T = TypeParam;
    const Image<T> img = makeImage<T>(5, 3, 6);
    Handle in = hostArray<T>(img.data, {5, 3, 3, 2});
    for (ql_interp_type method : methodsFor<T>()) {
        for (auto size : {std::pair<dim_t, dim_t>{8, 7}, {3, 2}, {5, 3}}) {
            Handle out;
            ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, size.first, size.second, method))
                << lastError();
            EXPECT_EQ((std::vector<dim_t>{size.first, size.second, 3, 2}), dimsOf(out));
            const Image<T> want = resizeRef(img, size.first, size.second, method);
            expectImage(want.data, readBack<T>(out), method == QL_INTERP_BILINEAR,
                        std::string("resize ") + methodName(method));
        }
    }
}

// Forward matrices, perspective ones and both together, on two types.
template <typename T>
void checkDirections() {
    const Image<T> img = makeImage<T>(8, 6, 3);
    Handle in = upload(img);
    const std::vector<float> affine = {2, 0, 1, 0, 0.5f, -1, 1, 0.5f, 0, 0, 1, 0};
    const std::vector<float> persp = {1, 0,    0.5f, 0,     1,    0.25f, 0.01f, 0, 1,
                                      0, 1.0f, 0,    -1.0f, 0.0f, 5,     0,     0, 1};
    for (bool perspective : {false, true}) {
        const std::vector<float> &m = perspective ? persp : affine;
        Handle tf = matrices(m, perspective);
        for (bool inverse : {true, false}) {
            for (ql_interp_type method : {QL_INTERP_NEAREST, QL_INTERP_BILINEAR}) {
                Handle out;
                ASSERT_EQ(QL_SUCCESS, ql_transform(out.out(), in, tf, 10, 7, method, inverse))
                    << lastError();
                const Image<T> want = transformRef(img, m, perspective, inverse, method, 10, 7);
                expectImage(want.data, readBack<T>(out), method == QL_INTERP_BILINEAR,
                            std::string(perspective ? "perspective " : "affine ") +
                                (inverse ? "inverse " : "forward ") + methodName(method));
            }
        }
    }
}

TEST(Geometry, ForwardAndPerspectiveMatrices) {
    checkDirections<float>();
    checkDirections<unsigned short>();
}

// A forward matrix samples where its inverse does: a translation forward is
// the opposite translation inverse, and a perspective matrix with the last
// row (0, 0, 1) samples where its affine rows do.
TEST(Geometry, DirectionsAgree) {
    const Image<float> img = makeImage<float>(8, 6, 1);
    Handle in = upload(img);
    Handle fwd = matrices({1, 0, 2, 0, 1, -1}, false);
    Handle inv = matrices({1, 0, -2, 0, 1, 1}, false);
    Handle persp = matrices({1, 0, -2, 0, 1, 1, 0, 0, 1}, true);
    Handle a, b, c;
    ASSERT_EQ(QL_SUCCESS, ql_transform(a.out(), in, fwd, 0, 0, QL_INTERP_NEAREST, false));
    ASSERT_EQ(QL_SUCCESS, ql_transform(b.out(), in, inv, 0, 0, QL_INTERP_NEAREST, true));
    ASSERT_EQ(QL_SUCCESS, ql_transform(c.out(), in, persp, 0, 0, QL_INTERP_NEAREST, true));
    EXPECT_EQ(readBack<float>(b), readBack<float>(a));
    EXPECT_EQ(readBack<float>(b), readBack<float>(c));
    // The input's extents when the product of the requested ones is 0.
    EXPECT_EQ((std::vector<dim_t>{8, 6, 1, 1}), dimsOf(a));
}

// Views (an offset and strides of a parent) and pending expressions are read
// like their dense copies.
TEST(Geometry, ViewsAndPendingInputs) {
    const Image<float> big = makeImage<float>(12, 9, 1);
    Handle parent = upload(big);
    Handle view = viewOf<float>(parent, {{2, 8, 1}, {1, 7, 2}, {0, 0, 1}, {0, 0, 1}});
    Image<float> dense{7, 4, 1, {}};
    for (int y = 1; y <= 7; y += 2)
        for (int x = 2; x <= 8; ++x) dense.data.push_back(big.at(x, y, 0));
    Handle tf = matrices({1, 0, 0.5f, 0, 1, -0.5f}, false);
    for (ql_interp_type method : {QL_INTERP_NEAREST, QL_INTERP_BILINEAR, QL_INTERP_LOWER}) {
        Handle a, r, s;
        ASSERT_EQ(QL_SUCCESS, ql_transform(a.out(), view, tf, 0, 0, method, true)) << lastError();
        const std::vector<float> m = {1, 0, 0.5f, 0, 1, -0.5f};
        expectImage(transformRef(dense, m, false, true, method, 7, 4).data, readBack<float>(a),
                    method == QL_INTERP_BILINEAR, "view");
        ASSERT_EQ(QL_SUCCESS, ql_rotate(r.out(), view, 0.7f, true, method));
        const auto rm = common::rotationMatrix(0.7f, 7, 4, 7, 4);
        expectImage(
            transformRef(dense, std::vector<float>(rm.begin(), rm.end()), false, true, method, 7, 4)
                .data,
            readBack<float>(r), method == QL_INTERP_BILINEAR, "rotated view");
        ASSERT_EQ(QL_SUCCESS, ql_resize(s.out(), view, 9, 3, method));
        expectImage(resizeRef(dense, 9, 3, method).data, readBack<float>(s),
                    method == QL_INTERP_BILINEAR, "resized view");
    }
    // A pending constant, and a pending matrix.
    Handle pending = pendingConstant<float>({6, 5}, 3.0f);
    Handle pendingTf = pendingConstant<float>({3, 2}, 0.0f);
    Handle r, t;
    ASSERT_EQ(QL_SUCCESS, ql_resize(r.out(), pending, 4, 4, QL_INTERP_BILINEAR));
    EXPECT_EQ(std::vector<float>(16, 3.0f), readBack<float>(r));
    // The zero matrix maps every pixel to (0, 0).
    ASSERT_EQ(QL_SUCCESS, ql_transform(t.out(), parent, pendingTf, 3, 3, QL_INTERP_NEAREST, true));
    EXPECT_EQ(std::vector<float>(9, big.at(0, 0, 0)), readBack<float>(t));
}

// The bilinear edge rule as image.h states it, on a 3 x 3 image whose rows
// (dimension 0) hold 1, 2 and 4: a position from -0.0001 to 0 reads the
// first row and one between the last row and the extent the last row, at
// full weight; below -0.0001, and at the extent itself, zero. Translations
// and a scale (output x reads x / 0.8) along dimension 0.
TEST(Geometry, BilinearEdgesReadAsImageHStates) {
    const std::vector<float> rows = {1, 2, 4};
    std::vector<float> img;
    for (int y = 0; y < 3; ++y) img.insert(img.end(), rows.begin(), rows.end());
    Handle in = hostArray<float>(img, {3, 3});
    // A translation by shift along dimension 0 (scale 0: none), or the scale
    // to four rows.
    const struct {
        const char *what;
        float shift, scale;
        std::vector<float> column;
    } cases[] = {
        {"+0.5", 0.5f, 0, {1.5f, 3, 4}},
        {"-0.5", -0.5f, 0, {0, 1.5f, 3}},
        {"+0.75", 0.75f, 0, {1.75f, 3.5f, 4}},
        {"-0.00005", -0.00005f, 0, {1, 1.99995f, 3.9999f}},
        {"-0.001", -0.001f, 0, {0, 1.999f, 3.998f}},
        {"+1", 1.0f, 0, {2, 4, 0}},
        {"scale 0.8", 0, 0.8f, {1, 2.5f, 4, 0}},
    };
    for (const auto &c : cases) {
        Handle out;
        const ql_err code = c.scale != 0
                                ? ql_scale(out.out(), in, c.scale, 1, 4, 3, QL_INTERP_BILINEAR)
                                : ql_translate(out.out(), in, c.shift, 0, 0, 0, QL_INTERP_BILINEAR);
        ASSERT_EQ(QL_SUCCESS, code) << c.what << ": " << lastError();
        const std::vector<float> got = readBack<float>(out);
        const size_t n = c.column.size();
        ASSERT_EQ(n * 3, got.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(c.column[i % n], got[i], 2e-4) << c.what << ", pixel " << i;
    }
}

// ql_rotate turns by a matrix whose entries are rounded to thousandths, as
// image.h states: at 0.3 radians (cos 0.955336, sin 0.295520, kept as 0.955
// and 0.296) every pixel of a 1025 x 1025 turn reads, by nearest, the pixel
// the rounded matrix names, while the exact turn names another one for many
// pixels far from pixel (0, 0), within 0.0005 (x + y + 1) of it.
TEST(Geometry, RotateTurnsByTheMatrixRoundedToThousandths) {
    const dim_t n = 1025;
    std::vector<float> img(size_t(n * n));
    for (size_t i = 0; i < img.size(); ++i) img[i] = float(i);
    Handle in = hostArray<float>(img, {n, n});
    const float theta = 0.3f;
    Handle out;
    ASSERT_EQ(QL_SUCCESS, ql_rotate(out.out(), in, theta, true, QL_INTERP_NEAREST)) << lastError();
    const std::vector<float> got = readBack<float>(out);
    ASSERT_EQ(img.size(), got.size());
    // Output pixel to input position: the offset from the centre turned by
    // -theta, plus the centre.
    const double c = std::cos(-double(theta)), s = std::sin(-double(theta)), mid = (n - 1) / 2.0;
    const double exact[6] = {c, -s, mid - (c * mid - s * mid), s, c, mid - (s * mid + c * mid)};
    float rounded[6], plain[6];
    for (int k = 0; k < 6; ++k) {
        rounded[k] = float(std::round(exact[k] * 1000) / 1000);
        plain[k] = float(exact[k]);
    }
    size_t moved = 0, checked = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const ql_point p = ql_map_position(rounded, 0, x, y);
            const ql_point q = ql_map_position(plain, 0, x, y);
            const float bound = 0.0005f * float(x + y + 1) + 0.001f;
            ASSERT_LE(std::fabs(p.x - q.x), bound) << x << ", " << y;
            ASSERT_LE(std::fabs(p.y - q.y), bound) << x << ", " << y;
            // Positions near a half pixel may round either way.
            const float fx = p.x - std::floor(p.x), fy = p.y - std::floor(p.y);
            if (std::fabs(fx - 0.5f) < 0.01f || std::fabs(fy - 0.5f) < 0.01f) continue;
            const int xi = ql_nearest_index(p.x, n), yi = ql_nearest_index(p.y, n);
            const float want = xi >= 0 && yi >= 0 ? img[size_t(yi * n + xi)] : 0.0f;
            ASSERT_EQ(want, got[size_t(y * n + x)]) << "output pixel " << x << ", " << y;
            ++checked;
            const int xe = ql_nearest_index(q.x, n), ye = ql_nearest_index(q.y, n);
            if (xe != xi || ye != yi) ++moved;
        }
    EXPECT_GT(checked, size_t(n * n) * 9 / 10);
    EXPECT_GT(moved, size_t(n * n) / 10) << "the exact turn picks the same pixels";
}

}  // namespace
