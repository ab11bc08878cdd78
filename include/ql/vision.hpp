// The computer-vision side of the class interface: ql::features owns one
// feature list of ql/vision.h and hands its arrays out as ql::array; the
// detectors return or fill feature lists. Every call throws ql::exception
// on a failure of its entry point.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>
#include <ql/vision.h>

#include <cstddef>

namespace ql {

// Owns one feature list (ql_features) and releases it when destroyed or
// assigned over. A copy takes a list of its own (ql_retain_features) that
// shares the arrays.
class QL_API features {
    ql_features feat;

  public:
    // An empty list: count 0, no arrays.
    features();
    // n features: five f32 arrays of n elements, not written.
    explicit features(const size_t n);
    // Adopts the handle, without a new reference.
    explicit features(ql_features f);
    features(const features &other);
    ~features();
    features &operator=(const features &other);

    ql_features get() const { return feat; }
    size_t getNumFeatures() const;
    // Each getter returns an array holding its own reference to the list's
    // array; a list without arrays gives an empty array.
    array getX() const;
    array getY() const;
    array getScore() const;
    array getOrientation() const;
    array getSize() const;
};

// The corner detectors (ql_fast, ql_harris, ql_susan): a new feature list
// that adopts the list the entry point returns.
QL_API features fast(const array &in, const float thr = 20.0f, const unsigned arc_length = 9,
                     const bool non_max = true, const float feature_ratio = 0.05f,
                     const unsigned edge = 3);
QL_API features harris(const array &in, const unsigned max_corners = 500,
                       const float min_response = 1e5f, const float sigma = 1.f,
                       const unsigned block_size = 0, const float k_thr = 0.04f);
QL_API features susan(const array &in, const unsigned radius = 3, const float diff_thr = 32.0f,
                      const float geom_thr = 10.0f, const float feature_ratio = 0.05f,
                      const unsigned edge = 3);

// The oriented binary features of the grey image in (ql_orb): feat receives
// the list, desc the (8, n) u32 descriptors; on a failure both keep what
// they held.
QL_API void orb(features &feat, array &desc, const array &image, const float fast_thr = 20.f,
                const unsigned max_feat = 400, const float scl_fctr = 1.5f,
                const unsigned levels = 4, const bool blur_img = false);

// The scale-invariant and gradient-histogram detectors (ql_sift, ql_gloh):
// not part of this build; both throw with 303 and leave feat and desc as
// they were.
QL_API void sift(features &feat, array &desc, const array &in, const unsigned n_layers = 3,
                 const float contrast_thr = 0.04f, const float edge_thr = 10.f,
                 const float init_sigma = 1.6f, const bool double_input = true,
                 const float intensity_scale = 0.00390625f, const float feature_ratio = 0.05f);
QL_API void gloh(features &feat, array &desc, const array &in, const unsigned n_layers = 3,
                 const float contrast_thr = 0.04f, const float edge_thr = 10.f,
                 const float init_sigma = 1.6f, const bool double_input = true,
                 const float intensity_scale = 0.00390625f, const float feature_ratio = 0.05f);

// The n_dist nearest training vectors of every query vector
// (ql_nearest_neighbour): idx receives their indices, dist their distances;
// on a failure both keep what they held.
QL_API void nearestNeighbour(array &idx, array &dist, const array &query, const array &train,
                             const dim_t dist_dim = 0, const unsigned n_dist = 1,
                             const ql_match_type dist_type = QL_SSD);
// nearestNeighbour with the Hamming distance (QL_SHD) of binary descriptors.
QL_API void hammingMatcher(array &idx, array &dist, const array &query, const array &train,
                           const dim_t dist_dim = 0, const unsigned n_dist = 1);

// The 3 x 3 perspective transform from the source points onto the
// destination points (ql_homography): H receives the matrix of element type
// otype, inliers the number of pairs it maps within the estimator's bound;
// on a failure H keeps what it held.
QL_API void homography(array &H, int &inliers, const array &x_src, const array &y_src,
                       const array &x_dst, const array &y_dst,
                       const ql_homography_type htype = QL_HOMOGRAPHY_RANSAC,
                       const float inlier_thr = 3.f, const unsigned iterations = 1000,
                       const ql_dtype otype = f32);

}  // namespace ql
