// The refusals of the geometric entry points, and the faults they mend: NaN
// angles, negative output sizes, empty inputs, the matrix room of one call,
// the temporaries of the built-matrix entries on failing paths, the skew's
// inverse, the corners of ql_transform_coordinates.
#include "geometry_util.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace geomtest;

// One row of the table in Refusals: a label for failure messages, the expected code, and the call
// that should give it. The std::function hides the different parameter lists of the entry points,
// so one loop can run them all.
struct Refusal {
    const char *name;
    ql_err code;
    // Takes the output slot from the loop, so a row can't bring its own. The rows' lambdas capture
    // the test's local handles by reference and must not outlive that test's body.
    std::function<ql_err(ql_array *)> call;
};

// Returns the fourth figure of the query, the locked buffers, for a comparison before and after a
// group of calls; a single value means little alone. EXPECT_EQ is needed here because ASSERT_EQ
// works only in functions returning void.
size_t liveBuffers() {
    size_t bytes = 0, buffers = 0, lockBytes = 0, lockBuffers = 0;
    EXPECT_EQ(QL_SUCCESS, ql_device_mem_info(&bytes, &buffers, &lockBytes, &lockBuffers));
    return lockBuffers;
}

// Each row starts from arguments built around a few shared arrays and spoils them in a chosen way.
// Both the error code and the untouched output slot are checked.
TEST(GeometryErrors, Refusals) {
    Handle img = hostArray<float>(std::vector<float>(12, 1.f), {4, 3});
    Handle line = hostArray<float>(std::vector<float>(4, 1.f), {4});
    // A zero along dim 0 leaves no elements while the array still has a second extent of 3.
    Handle empty = emptyOf(f32, {0, 3});
    // The identity in column-major storage: each column of three holds one matrix row, (1, 0, 0)
    // and then (0, 1, 0). The next two arrays repeat these six values and differ in element type
    // or in shape alone, so their refusals can't come from the values.
    Handle aff = hostArray<float>({1, 0, 0, 0, 1, 0}, {3, 2});
    Handle aff64 = hostArray<double>({1, 0, 0, 0, 1, 0}, {3, 2});
    Handle wrong = hostArray<float>({1, 0, 0, 0, 1, 0}, {2, 3});
    // Four patches of four elements. With 2 x 2 windows and strides of 2 they fit a 4 x 4 image:
    // (4 - 2) / 2 + 1 = 2 windows each way, 2 * 2 = 4 patches. A 3 x 2 window needs 6 elements a
    // patch, and a 6 x 4 image needs 3 * 2 = 6 patches, hence the two size refusals.
    Handle patches = hostArray<float>(std::vector<float>(16, 1.f), {4, 4});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The second value is made by a cast from a plain number, so it tests the method check with
    // something other than the named constant.
    const ql_interp_type linear = QL_INTERP_LINEAR, three = ql_interp_type(3);
    // Output extents whose product wraps (to 0 for 2^32 x 2^32) or overflows.
    const dim_t big = dim_t(1) << 32, largest = std::numeric_limits<dim_t>::max();
    // Some rows break two rules to fix which check wins: resize with method 3 and a width of 0
    // must report the method, not the size. Others defeat a check on the product alone: -4 x -3
    // gives a plausible 12 elements. The unwrap row with a padding of largest - 1 keeps the
    // padding below its window of largest, so it passes the rule that refuses a padding of 2 for a
    // window of 2 and reaches the size arithmetic.
    const std::vector<Refusal> cases = {
        {"resize linear", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_resize(o, img, 2, 2, linear); }},
        {"resize 3 and a bad size", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_resize(o, img, 0, 2, three); }},
        {"resize odim0 0", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_resize(o, img, 0, 0, QL_INTERP_NEAREST); }},
        {"resize odim1 negative", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_resize(o, img, 2, -1, QL_INTERP_NEAREST); }},
        {"rotate method", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_rotate(o, img, 0.5f, false, linear); }},
        {"rotate empty", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_rotate(o, empty, 0.5f, false, QL_INTERP_NEAREST); }},
        {"rotate NaN", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_rotate(o, img, nan, false, QL_INTERP_NEAREST); }},
        {"rotate NaN cropped", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_rotate(o, img, nan, true, QL_INTERP_BILINEAR); }},
        {"rotate infinite", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_rotate(o, img, inf, false, QL_INTERP_LOWER); }},
        {"transform f64 matrix", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_transform(o, img, aff64, 0, 0, linear, true); }},
        {"transform method", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_transform(o, img, aff, 0, 0, linear, true); }},
        {"transform 2 x 3 matrix", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_transform(o, img, wrong, 0, 0, QL_INTERP_NEAREST, true); }},
        {"transform empty", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_transform(o, empty, aff, 0, 0, QL_INTERP_NEAREST, true); }},
        {"transform 1-d", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_transform(o, line, aff, 0, 0, QL_INTERP_NEAREST, true); }},
        {"transform negative odim0", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_transform(o, img, aff, -4, -3, QL_INTERP_NEAREST, true); }},
        {"transform negative odim1", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_transform(o, img, aff, 4, -3, QL_INTERP_NEAREST, true); }},
        {"transform 2^32 x 2^32", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_transform(o, img, aff, big, big, QL_INTERP_NEAREST, true); }},
        {"transform largest extents", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) {
             // The square of 2^63 - 1 is 1 modulo 2^64, so a wrapped product would look like a
             // one-pixel image, where the 2^32 pair wraps to 0. Testing the product for zero would
             // catch just one of the two.
             return ql_transform(o, img, aff, largest, largest, QL_INTERP_NEAREST, true);
         }},
        {"translate 2^32 x 2^32", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_translate(o, img, 1, 1, big, big, QL_INTERP_NEAREST); }},
        {"scale largest extents", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_scale(o, img, 2, 2, largest, largest, QL_INTERP_NEAREST); }},
        {"skew 2^32 x 2^32", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_skew(o, img, 0, 0, big, big, QL_INTERP_NEAREST, false); }},
        {"scale negative odim1 beside odim0 0", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_scale(o, img, 2, 2, 0, -1, QL_INTERP_NEAREST); }},
        {"scale negative odim0 beside odim1 0", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_scale(o, img, 2, 2, -1, 0, QL_INTERP_NEAREST); }},
        {"scale zero", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_scale(o, img, 0, 2, 0, 0, QL_INTERP_NEAREST); }},
        {"scale negative", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_scale(o, img, -2, 2, 0, 0, QL_INTERP_NEAREST); }},
        {"translate method", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_translate(o, img, 1, 1, 0, 0, linear); }},
        {"skew method", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_skew(o, img, 0.1f, 0.1f, 0, 0, linear, true); }},
        {"coordinates 3 x 2", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_transform_coordinates(o, aff, 4, 3); }},
        {"unwrap wx", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_unwrap(o, img, 0, 2, 1, 1, 0, 0, true); }},
        {"unwrap wx beyond", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_unwrap(o, img, 5, 2, 1, 1, 0, 0, true); }},
        {"unwrap sx", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_unwrap(o, img, 2, 2, 0, 1, 0, 0, true); }},
        {"unwrap px", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_unwrap(o, img, 2, 2, 1, 1, 2, 0, true); }},
        {"unwrap py", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_unwrap(o, img, 2, 2, 1, 1, 0, -1, true); }},
        {"wrap wx", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_wrap(o, patches, 4, 4, 0, 2, 2, 2, 0, 0, true); }},
        {"wrap sy", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_wrap(o, patches, 4, 4, 2, 2, 2, -1, 0, 0, true); }},
        {"wrap ox", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_wrap(o, patches, -4, -4, 2, 2, 2, 2, 0, 0, true); }},
        {"wrap oy", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_wrap(o, patches, 4, 0, 2, 2, 2, 2, 0, 0, true); }},
        {"wrap negative px", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_wrap(o, patches, 2, 6, 2, 2, 2, 2, -1, 0, true); }},
        {"wrap negative py", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_wrap(o, patches, 6, 2, 2, 2, 2, 2, 0, -1, true); }},
        {"wrap patch size", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_wrap(o, patches, 4, 4, 3, 2, 2, 2, 0, 0, true); }},
        {"wrap patch count", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_wrap(o, patches, 6, 4, 2, 2, 2, 2, 0, 0, true); }},
        // Window sizes and paddings whose arithmetic passes 64 bits.
        {"unwrap padding past 64 bits", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_unwrap(o, img, largest, 2, 1, 1, largest - 1, 0, true); }},
        {"unwrap largest padding", QL_ERR_INVALID_ARGUMENT,
         [&](ql_array *o) { return ql_unwrap(o, img, 2, 2, 1, 1, largest, 0, true); }},
        {"wrap padding past 64 bits", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_wrap(o, patches, 4, 4, 2, 2, 2, 2, largest, 0, true); }},
        {"wrap windows past 64 bits", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) { return ql_wrap(o, patches, 4, 4, big, big, 1, 1, 0, 0, true); }},
        {"wrap most negative window", QL_ERR_INVALID_SIZE,
         [&](ql_array *o) {
             // The smallest dim_t has no positive counterpart in 64 bits, and 2 times it wraps to
             // 0. The code expected is the size error, unlike the window of 0 above, which is an
             // argument error.
             return ql_wrap(o, patches, 4, 4, 2, std::numeric_limits<dim_t>::min(), 1, 1, 0, 0,
                            true);
         }},
    };
    // The checks inside are EXPECTs, so one wrong row does not hide the rows after it.
    for (const Refusal &c : cases) {
        // Null again for each row, so a handle written by one call can't be blamed on the next.
        ql_array out = nullptr;
        EXPECT_EQ(c.code, c.call(&out)) << c.name << ": " << lastError();
        // A handle returned beside an error code would have no owner here, since nothing in this
        // loop releases it.
        EXPECT_EQ(nullptr, out) << c.name;
    }
    // The elements are int, whatever the name suggests. The shape is the 3 x 3 that the function
    // wants, so the type is what gets refused, with a different code from the 3 x 2 row above.
    Handle s64 = hostArray<int>({1, 0, 0, 0, 1, 0, 0, 0, 1}, {3, 3});
    ql_array out = nullptr;
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_transform_coordinates(&out, s64, 4, 3));
}

// An empty input to resize gives an empty output (no launch).
TEST(GeometryErrors, EmptyResize) {
    // The zero stands in dim 0, dim 1 and dim 2 in turn. Spelling out the type of the first
    // element fixes the element type of the whole list; the bare braces after it convert to it.
    for (auto dims : {std::vector<dim_t>{0, 3}, {4, 0}, {4, 3, 0}}) {
        Handle in = emptyOf(f32, dims);
        Handle out;
        // The 5 x 6 asked for is a valid size, yet the result must still hold nothing. Rotate and
        // transform refuse an empty input instead.
        ASSERT_EQ(QL_SUCCESS, ql_resize(out.out(), in, 5, 6, QL_INTERP_BILINEAR)) << lastError();
        EXPECT_EQ(0, elementsOf(out));
    }
}

// The room for matrices of one call: 384 affine or 256 perspective ones are
// served, one more is refused as a size the header states, and nothing is
// written.
TEST(GeometryErrors, MatrixRoom) {
    // A constant image under identity matrices gives the same constant back, so the expected
    // output needs no reference code.
    Handle in = hostArray<float>(std::vector<float>(4, 2.f), {2, 2});
    for (bool perspective : {false, true}) {
        // Both limits come to the same room: 384 * 6 = 256 * 9 = 2304 floats.
        const dim_t len = perspective ? 9 : 6, most = perspective ? 256 : 384;
        std::vector<float> id(size_t(len * (most + 1)), 0.f);
        // The bound is inclusive, so the surplus matrix is a proper identity too and the refusal
        // can only be about the count.
        for (dim_t t = 0; t <= most; ++t) {
            // Each matrix is stored row after row in threes, which puts the diagonal at offsets 0,
            // 4 and, for perspective, 8.
            id[size_t(t * len)] = 1;
            id[size_t(t * len + 4)] = 1;
            if (perspective) id[size_t(t * len + 8)] = 1;
        }
        // Drops the last len values, so the accepted array is the refused one without its final
        // matrix.
        Handle full = hostArray<float>(std::vector<float>(id.begin(), id.end() - len),
                                       {3, perspective ? 3 : 2, most});
        Handle over = hostArray<float>(id, {3, perspective ? 3 : 2, most + 1});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, ql_transform(out.out(), in, full, 0, 0, QL_INTERP_NEAREST, true))
            << lastError();
        const std::vector<float> got = readBack<float>(out);
        // One 2 x 2 result for each matrix: 4 * 384 = 1536 values for affine, 4 * 256 = 1024 for
        // perspective.
        EXPECT_EQ(std::vector<float>(size_t(4 * most), 2.f), got);
        ql_array refused = nullptr;
        EXPECT_EQ(QL_ERR_INVALID_SIZE,
                  ql_transform(&refused, in, over, 0, 0, QL_INTERP_NEAREST, true));
        // One message names both limits, so the same text is expected in both rounds.
        EXPECT_NE(std::string::npos,
                  lastError().find("At most 384 affine or 256 perspective matrices per call"))
            << lastError();
        EXPECT_EQ(nullptr, refused);
    }
}

// The built matrices of translate, scale and skew are released when the
// transform they go through fails.
TEST(GeometryErrors, TemporariesReleasedOnFailure) {
    Handle img = hostArray<float>(std::vector<float>(12, 1.f), {4, 3});
    Handle line = hostArray<float>(std::vector<float>(4, 1.f), {4});
    // Counted after the inputs exist and before the first failing call. Both inputs live until the
    // end of the test, so they weigh equally in the two counts and any difference comes from the
    // calls between.
    const size_t before = liveBuffers();
    ql_array out = nullptr;
    // The failures differ on purpose: a one-dimensional image for translate and skew, an
    // unsupported method for scale, and a 4 x 3 matrix for the coordinates. The exact codes belong
    // to Refusals, so here any error will do.
    EXPECT_NE(QL_SUCCESS, ql_translate(&out, line, 1, 1, 0, 0, QL_INTERP_NEAREST));
    EXPECT_NE(QL_SUCCESS, ql_scale(&out, img, 2, 2, 0, 0, QL_INTERP_LINEAR));
    EXPECT_NE(QL_SUCCESS, ql_skew(&out, line, 0.2f, 0.1f, 0, 0, QL_INTERP_NEAREST, false));
    EXPECT_NE(QL_SUCCESS, ql_transform_coordinates(&out, img, 1, 1));
    // All four calls share this slot, so one check covers them.
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(before, liveBuffers());
}

// Translate and scale build the matrices they document.
TEST(GeometryErrors, TranslateAndScale) {
    const Image<float> img = makeImage<float>(6, 4, 1);
    Handle in = hostArray<float>(img.data, {6, 4});
    Handle t, s, z;
    ASSERT_EQ(QL_SUCCESS, ql_translate(t.out(), in, 1.5f, -1, 0, 0, QL_INTERP_BILINEAR));
    // The offsets go into the third and sixth entries with the signs given to ql_translate. Output
    // sizes of 0 keep the input's 6 x 4.
    expectImage(
        transformRef(img, {1, 0, 1.5f, 0, 1, -1}, false, true, QL_INTERP_BILINEAR, 6, 4).data,
        readBack<float>(t), true, "translate");
    ASSERT_EQ(QL_SUCCESS, ql_scale(s.out(), in, 2, 2, 0, 0, QL_INTERP_NEAREST));
    // With sizes of 0 the extents follow from the factors: 6 * 2 = 12 and 4 * 2 = 8.
    EXPECT_EQ((std::vector<dim_t>{12, 8, 1, 1}), dimsOf(s));
    // The matrix leads from output to input, so a factor of 2 appears as 0.5: output column 10
    // reads column 5.
    expectImage(
        transformRef(img, {0.5f, 0, 0, 0, 0.5f, 0}, false, true, QL_INTERP_NEAREST, 12, 8).data,
        readBack<float>(s), false, "scale");
    // Given sizes and a zero factor: the factors from the sizes.
    ASSERT_EQ(QL_SUCCESS, ql_scale(z.out(), in, 0, 3, 3, 2, QL_INTERP_NEAREST));
    // The entries are input over output extent, 6 / 3 = 2 and 4 / 2 = 2. The second factor, 3,
    // must be ignored once the first is 0; using it would give 1/3 in place of the second 2.
    expectImage(transformRef(img, {2, 0, 0, 0, 2, 0}, false, true, QL_INTERP_NEAREST, 3, 2).data,
                readBack<float>(z), false, "scale to sizes");
}

// The skew with its inverse flag samples exactly where the transform of the
// inverse of the skew's matrix does (the inverse of the skew, not a matrix
// with missing signs or swapped entries), for both kinds of angle pair.
TEST(GeometryErrors, SkewInverseIsExact) {
    const Image<float> img = makeImage<float>(9, 7, 1);
    Handle in = hostArray<float>(img.data, {9, 7});
    // The tangents are about (0, 1/2), (1/3, 0) and (1/4, 1/2). The last pair is unequal and has
    // no zero, so swapped entries and a missing division by the determinant, 1 - 1/8 = 0.875, both
    // show.
    for (auto angles : {std::pair<float, float>{0.0f, 0.4636476f},
                        {0.3217505f, 0.0f},
                        {0.2449787f, 0.4636476f}}) {
        const float tx = std::tan(angles.first), ty = std::tan(angles.second);
        // The tangent of the second angle sits in the first row and that of the first angle in the
        // second row: x + ty * y and tx * x + y.
        const std::vector<float> forward = {1, ty, 0, tx, 1, 0};
        Handle fwdTf = hostArray<float>(forward, {3, 2});
        Handle skewed, viaTransform, inverse, viaInverse;
        ASSERT_EQ(QL_SUCCESS, ql_skew(skewed.out(), in, angles.first, angles.second, 0, 0,
                                      QL_INTERP_BILINEAR, false));
        // The transform's flag is the opposite of the skew's in both comparisons, while the matrix
        // stays the same.
        ASSERT_EQ(QL_SUCCESS,
                  ql_transform(viaTransform.out(), in, fwdTf, 0, 0, QL_INTERP_BILINEAR, true));
        // Compared with ==, without tolerance, so both routes must end in the same floats.
        EXPECT_EQ(readBack<float>(viaTransform), readBack<float>(skewed));
        ASSERT_EQ(QL_SUCCESS, ql_skew(inverse.out(), in, angles.first, angles.second, 0, 0,
                                      QL_INTERP_BILINEAR, true));
        ASSERT_EQ(QL_SUCCESS,
                  ql_transform(viaInverse.out(), in, fwdTf, 0, 0, QL_INTERP_BILINEAR, false));
        expectImage(readBack<float>(viaInverse), readBack<float>(inverse), true, "skew inverse");
    }
    // Angles whose skew has no inverse are refused.
    ql_array out = nullptr;
    // Both tangents are about 1 here, so the determinant 1 - 1 * 1 vanishes.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              ql_skew(&out, in, 0.7853982f, 0.7853982f, 0, 0, QL_INTERP_NEAREST, true));
}

TEST(GeometryErrors, TransformCoordinates) {
    struct Case {
        std::vector<float> tf;
        // Four x values and then four y values, as the 4 x 2 result lies in memory. The corners
        // run (0, 0), (0, 480), (640, 480), (640, 0).
        std::vector<float> corners;
    };
    // The second matrix checks the division by the third coordinate: with 2 in the last entry, 640
    // becomes 320 and 480 becomes 240. The third checks the offsets: 640 + 10 = 650 and 480 - 5 =
    // 475.
    const std::vector<Case> cases = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 640, 640, 0, 480, 480, 0}},
        {{1, 0, 0, 0, 1, 0, 0, 0, 2}, {0, 0, 320, 320, 0, 240, 240, 0}},
        {{1, 0, 10, 0, 1, -5, 0, 0, 1}, {10, 10, 650, 650, -5, 475, 475, -5}},
    };
    for (const Case &c : cases) {
        Handle tf = hostArray<float>(c.tf, {3, 3});
        Handle out;
        // The extent along y comes first: 480 bounds the y values and 640 the x values.
        ASSERT_EQ(QL_SUCCESS, ql_transform_coordinates(out.out(), tf, 480, 640)) << lastError();
        EXPECT_EQ((std::vector<dim_t>{4, 2, 1, 1}), dimsOf(out));
        // Exact equality holds because every expected value is a small whole number that a float
        // represents exactly.
        EXPECT_EQ(c.corners, readBack<float>(out));
    }
    Handle tf64 = hostArray<double>({1, 0, 0, 0, 1, 0, 0, 0, 1}, {3, 3});
    Handle out;
    // Extents of 0 are accepted and put all four corners at the origin, giving eight zeros.
    ASSERT_EQ(QL_SUCCESS, ql_transform_coordinates(out.out(), tf64, 0, 0));
    // Starts as the wrong type, so the check below passes only if the query really writes f64.
    ql_dtype type = f32;
    ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, out));
    EXPECT_EQ(f64, type);
    EXPECT_EQ(std::vector<double>(8, 0.0), readBack<double>(out));
}

}  // namespace
