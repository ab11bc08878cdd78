// ql_homography: argument checks and the choice of the backend instance by
// the output type.
#include <ql/vision.h>

#include "enum_arg.hpp"
#include "handle.hpp"

#include <core/c_locale.hpp>
#include <vision/homography.hpp>

#include <cstdio>
#include <string>

namespace {

// Estimates the 3 by 3 transform between two sets of points given as separate x and y arrays, and
// reports the inlier count beside it. The entry point checks types, point counts and settings in a
// fixed order, then dispatches on the requested output type to the template, which calls the
// backend and wraps the matrix in a handle. The points are read as f32 whatever the output type
// is.
template <typename T>
std::pair<ql_array, int> estimate(const ql_array x_src, const ql_array y_src, const ql_array x_dst,
                                  const ql_array y_dst, const ql_homography_type htype,
                                  const float inlier_thr, const unsigned iterations) {
    // The matrix is allocated at its final size before the call, and the backend fills it and
    // returns the count.
    detail::Array<T> H = detail::emptyArray<T>(ql::dim4(3, 3, 1, 1));
    const int inliers = detail::homography<T>(H, asArray<float>(x_src), asArray<float>(y_src),
                                              asArray<float>(x_dst), asArray<float>(y_dst), htype,
                                              inlier_thr, iterations);
    return {makeHandle<T>(H), inliers};
}

}  // namespace

namespace {

// The refusal of a threshold below 0.1 in the user's terms.
std::string inlierThresholdRefusal(float threshold) {
    char text[200];
    common::formatC(text, sizeof(text),
                    "The inlier threshold is %g; it is a distance in pixels and must be at "
                    "least 0.1",
                    static_cast<double>(threshold));
    // The conversion to std::string copies the text before the local buffer goes out of scope.
    return text;
}

}  // namespace

ql_err ql_homography(ql_array *H, int *inliers, const ql_array x_src, const ql_array y_src,
                     const ql_array x_dst, const ql_array y_dst, const ql_homography_type htypeArg,
                     const float inlier_thr, const unsigned iterations, const ql_dtype otype) {
    return answer(H, inliers, [&] {
        const int htype = enumArg(htypeArg);
        const common::ArrayInfo &xsInfo = getInfo(x_src);
        const common::ArrayInfo &ysInfo = getInfo(y_src);
        const common::ArrayInfo &xdInfo = getInfo(x_dst);
        const common::ArrayInfo &ydInfo = getInfo(y_dst);
        // The four types are checked first because estimate reads the inputs with asArray<float>;
        // otype selects only the element type of H.
        if (xsInfo.getType() != f32) QL_TYPE_ERROR_ACCEPTING(1, xsInfo.getType(), "f32");
        if (ysInfo.getType() != f32) QL_TYPE_ERROR_ACCEPTING(2, ysInfo.getType(), "f32");
        if (xdInfo.getType() != f32) QL_TYPE_ERROR_ACCEPTING(3, xdInfo.getType(), "f32");
        if (ydInfo.getType() != f32) QL_TYPE_ERROR_ACCEPTING(4, ydInfo.getType(), "f32");
        const ql::dim4 xsdims = xsInfo.dims(), ysdims = ysInfo.dims();
        const ql::dim4 xddims = xdInfo.dims(), yddims = ydInfo.dims();
        // A transform through four pairs needs four pairs; the destination
        // must hold a point for every source point.
        // clang-format off
        QL_ARG_ASSERT(1, (xsdims[0] > 0));
        QL_ARG_ASSERT(2, (ysdims[0] == xsdims[0]));
        QL_ARG_ASSERT(3, (xddims[0] > 0));
        QL_ARG_ASSERT(4, (yddims[0] == xddims[0]));
        // With the two y checks above, this makes all four lengths equal, so xsdims[0] stands for
        // the number of pairs from here on.
        QL_ARG_ASSERT(3, (xddims[0] == xsdims[0]));
        // Comes after the lengths agree, so the number in the message is a true pair count: three
        // points in each array give "3 point pairs were given".
        QL_ARG_ASSERT_SAY(1, (xsdims[0] >= 4),
                          std::to_string(xsdims[0]) +
                              " point pairs were given; a homography needs at least 4 pairs");
        // Applies to both estimators, not just one. A NaN threshold fails the comparison and is
        // refused too.
        QL_ARG_ASSERT_SAY(5, (inlier_thr >= 0.1f), inlierThresholdRefusal(inlier_thr));
        QL_ARG_ASSERT(6, (iterations > 0));
        QL_ARG_ASSERT(7, (htype == QL_HOMOGRAPHY_RANSAC || htype == QL_HOMOGRAPHY_LMEDS));
        // clang-format on
        // An array whose points along dimension 0 are counted but that holds
        // no elements (another extent 0) has no points to read.
        QL_ARG_ASSERT(1, xsInfo.elements() > 0);
        // For example, extents of 5 by 0 pass the length checks with 5 points but hold 0 elements.
        QL_ARG_ASSERT(2, ysInfo.elements() > 0);
        QL_ARG_ASSERT(3, xdInfo.elements() > 0);
        QL_ARG_ASSERT(4, ydInfo.elements() > 0);
        const auto estimator = static_cast<ql_homography_type>(htype);
        return dispatchType<QL_TYPE_LIST(QL_HOMOGRAPHY_TYPES)>(otype, 1, [&](auto tag) {
            return estimate<typename decltype(tag)::type>(x_src, y_src, x_dst, y_dst, estimator,
                                                          inlier_thr, iterations);
        });
    });
}
