// ql::homography: the class interface of homography estimation, over
// ql_homography.
#include <quelor.h>

#include "../error.hpp"

namespace ql {

// Estimates a homography from source and destination point coordinates through one C call, which
// returns the matrix as a new handle and writes the inlier count directly.
void homography(array &H, int &inliers, const array &x_src, const array &y_src, const array &x_dst,
                const array &y_dst, const ql_homography_type htype, const float inlier_thr,
                const unsigned iterations, const ql_dtype otype) {
    ql_array h = nullptr;
    QL_THROW_ON_ERR(ql_homography(&h, &inliers, x_src.get(), y_src.get(), x_dst.get(), y_dst.get(),
                                  htype, inlier_thr, iterations, otype));
    // Reached only on success, so an error leaves H as it was.
    H = array(h);
}

}  // namespace ql
