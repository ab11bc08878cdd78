// Enumeration arguments as C callers pass them: any int. Methods, borders,
// properties, norms and estimators outside their values are refused with
// the codes of the named values' checks; a convolution's mode and domain
// outside theirs are the default mode and the spatial domain. The calls go
// through the ints of the C calling convention.
#include "api_test_util.hpp"

#include <ql/image.h>
#include <ql/linalg.h>
#include <ql/signal.h>
#include <ql/vision.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace apitest;

// Views the C entry point f as a function pointer of type Fn, whose enumeration parameters are
// plain ints. F is deduced from the argument, so callers name only Fn. The cast drops the
// compiler's check against the header: each alias used as Fn must keep the entry point's parameter
// order and types by hand.
template <typename Fn, typename F>
Fn fromC(F *f) {
    // The step through void (*)() is the form GCC accepts without its warning about casts between
    // unlike function types.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(f));
}

// Shared by both tests. A value added here must lie outside every enumeration tested below, or be
// listed in the inRange of the cases that know it.
const int kOutOfRange[] = {-1, -2, 3, 8, 1000, INT_MIN, INT_MAX};

TEST(EnumerationArguments, ValuesOutsideAreRefused) {
    Handle img = hostArray<float>(std::vector<float>(16, 1.0f), {4, 4});
    Handle vec = hostArray<float>({1, 2, 3, 5}, {4});
    using Image = ql_err (*)(ql_array *, ql_array, dim_t, dim_t, int);
    using Rotate = ql_err (*)(ql_array *, ql_array, float, bool, int);
    using Transform = ql_err (*)(ql_array *, ql_array, float, float, dim_t, dim_t, int);
    using Approx = ql_err (*)(ql_array *, ql_array, ql_array, int, float);
    using Product = ql_err (*)(ql_array *, ql_array, ql_array, int, int);
    using Options = ql_err (*)(ql_array *, ql_array, int);
    using Solve = ql_err (*)(ql_array *, ql_array, ql_array, int);
    using Norm = ql_err (*)(double *, ql_array, int, double, double);
    using Homography = ql_err (*)(ql_array *, int *, ql_array, ql_array, ql_array, ql_array, int,
                                  float, unsigned, ql_dtype);
    // One entry point with its other arguments fixed, so that between calls only the enumeration's
    // int varies.
    struct Case {
        const char *name;
        std::function<ql_err(ql_array *, int)> call;
        ql_err code;
        std::vector<int> inRange = {};  // values of the enumeration among kOutOfRange
    };
    // The image, filter, interpolation and homography calls answer with the first code, the matrix
    // options and the norm with the second.
    const ql_err arg = QL_ERR_INVALID_ARGUMENT, unsupported = QL_ERR_NOT_SUPPORTED;
    // The lambdas hold img and vec by reference, so both must outlive the loop. ql_matmul takes v
    // as the first of its two options and ql_dot as the second, each with 0 for the other, which
    // covers both positions.
    const std::vector<Case> cases = {
        {"ql_resize", [&](ql_array *o, int v) { return fromC<Image>(ql_resize)(o, img, 2, 2, v); },
         arg},
        {"ql_rotate",
         [&](ql_array *o, int v) { return fromC<Rotate>(ql_rotate)(o, img, 0.5f, true, v); }, arg},
        {"ql_translate",
         [&](ql_array *o, int v) {
             return fromC<Transform>(ql_translate)(o, img, 1.0f, 0.0f, 4, 4, v);
         },
         arg},
        {"ql_scale",
         [&](ql_array *o, int v) {
             return fromC<Transform>(ql_scale)(o, img, 2.0f, 2.0f, 0, 0, v);
         },
         arg},
        {"ql_maxfilt",
         [&](ql_array *o, int v) { return fromC<Image>(ql_maxfilt)(o, img, 3, 3, v); }, arg},
        {"ql_minfilt",
         [&](ql_array *o, int v) { return fromC<Image>(ql_minfilt)(o, img, 3, 3, v); }, arg},
        {"ql_medfilt",
         [&](ql_array *o, int v) { return fromC<Image>(ql_medfilt)(o, img, 3, 3, v); }, arg},
        {"ql_approx1",
         [&](ql_array *o, int v) { return fromC<Approx>(ql_approx1)(o, vec, vec, v, 0.0f); }, arg},
        {"ql_matmul",
         [&](ql_array *o, int v) { return fromC<Product>(ql_matmul)(o, img, img, v, 0); },
         unsupported},
        {"ql_dot", [&](ql_array *o, int v) { return fromC<Product>(ql_dot)(o, vec, vec, 0, v); },
         unsupported},
        {"ql_inverse", [&](ql_array *o, int v) { return fromC<Options>(ql_inverse)(o, img, v); },
         unsupported},
        // 1000 holds the upper and lower triangle's bits, and others.
        {"ql_solve", [&](ql_array *o, int v) { return fromC<Solve>(ql_solve)(o, img, img, v); },
         unsupported},
        {"ql_norm",
         [&](ql_array *, int v) {
             // The result is a number, so the array output goes unused and the null check in the
             // loop holds trivially for this case.
             double norm = 0;
             return fromC<Norm>(ql_norm)(&norm, img, v, 1, 1);
         },
         unsupported,
         {3}},
        {"ql_homography",
         [&](ql_array *o, int v) {
             int inliers = 0;
             return fromC<Homography>(ql_homography)(o, &inliers, vec, vec, vec, vec, v, 1.0f, 10,
                                                     f32);
         },
         arg},
    };
    for (const Case &c : cases) {
        for (int v : kOutOfRange) {
            // ql_norm knows 3, so that pair is skipped: 14 cases by 7 values, less one, leave 97
            // refused calls.
            if (std::find(c.inRange.begin(), c.inRange.end(), v) != c.inRange.end()) continue;
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(v));
            Handle out;
            EXPECT_EQ(c.code, c.call(out.out(), v));
            // A refused call must not leave an array behind in its output.
            EXPECT_EQ(nullptr, out.get());
        }
    }
}

TEST(EnumerationArguments, ConvolutionModesOutsideAreTheDefaults) {
    Handle signal = hostArray<float>({1, 2, 3, 4, 5, 6}, {6});
    Handle filter = hostArray<float>({1, 1, 1}, {3});
    using Convolve = ql_err (*)(ql_array *, ql_array, ql_array, int, int);
    using FftConvolve = ql_err (*)(ql_array *, ql_array, ql_array, int);
    Handle want;
    // The reference comes from the named values, so the test compares the fallback with them and
    // not with fixed numbers.
    ASSERT_EQ(QL_SUCCESS,
              ql_convolve1(want.out(), signal, filter, QL_CONV_DEFAULT, QL_CONV_SPATIAL));
    const std::vector<float> expected = readBack<float>(want);
    for (int v : kOutOfRange) {
        SCOPED_TRACE(v);
        Handle spatial, frequency;
        // The same int serves as mode and as domain, so both have to fall back in one call.
        ASSERT_EQ(QL_SUCCESS, fromC<Convolve>(ql_convolve1)(spatial.out(), signal, filter, v, v));
        // Exact comparison works because both results take the spatial path, and the sums, such as
        // 1 + 2 + 3 = 6, are small whole numbers.
        EXPECT_EQ(expected, readBack<float>(spatial));
        // This entry point has a mode but no domain.
        ASSERT_EQ(QL_SUCCESS,
                  fromC<FftConvolve>(ql_fft_convolve1)(frequency.out(), signal, filter, v));
        const std::vector<float> got = readBack<float>(frequency);
        // Stops before the loop could index past the shorter vector.
        ASSERT_EQ(expected.size(), got.size());
        // Transforms round, so the frequency results match only within a tolerance.
        for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(expected[i], got[i], 1e-4) << i;
    }
}

}  // namespace
