/* Computer vision: feature lists, the results of the corner detectors. A
   feature list holds a count n and five f32 arrays of n elements each (x,
   the column of each feature; y, its row; score; orientation; size), entry i
   of each describing the same feature. The getters lend the list's own
   handles: the caller does not release them, and retains one
   (ql_retain_array) to keep it beyond the list. The caller releases every
   list it receives with ql_release_features; on failure out is left as it
   was. A null list is refused with QL_ERR_INVALID_ARGUMENT. */
#ifndef QL_VISION_H
#define QL_VISION_H

#include <ql/defines.h>
#include <ql/image.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The opaque handle of a feature list. */
typedef void *ql_features;

/* A list of num features whose five arrays are made but not written; a num
   of 0 or less gives a list of that count with no arrays (null handles). */
QL_API ql_err ql_create_features(ql_features *out, const dim_t num);
/* A second list sharing feat's arrays (their device data), released on its
   own. */
QL_API ql_err ql_retain_features(ql_features *out, const ql_features feat);
/* Releases the list and its array handles. */
QL_API ql_err ql_release_features(ql_features feat);

/* The count, and the x, y, score, orientation and size arrays. */
QL_API ql_err ql_get_features_num(dim_t *num, const ql_features feat);
QL_API ql_err ql_get_features_xpos(ql_array *out, const ql_features feat);
QL_API ql_err ql_get_features_ypos(ql_array *out, const ql_features feat);
QL_API ql_err ql_get_features_score(ql_array *out, const ql_features feat);
QL_API ql_err ql_get_features_orientation(ql_array *out, const ql_features feat);
QL_API ql_err ql_get_features_size(ql_array *out, const ql_features feat);

/* The scale-invariant feature detector: not part of this build. Always
   answers 303 (QL_ERR_NONFREE_UNAVAILABLE), reading and writing none of its
   arguments. */
QL_API ql_err ql_sift(ql_features *feat, ql_array *desc, const ql_array in, const unsigned n_layers,
                      const float contrast_thr, const float edge_thr, const float init_sigma,
                      const bool double_input, const float intensity_scale,
                      const float feature_ratio);

/* The gradient-histogram feature detector: not part of this build. Always
   answers 303 (QL_ERR_NONFREE_UNAVAILABLE), reading and writing none of its
   arguments. */
QL_API ql_err ql_gloh(ql_features *feat, ql_array *desc, const ql_array in, const unsigned n_layers,
                      const float contrast_thr, const float edge_thr, const float init_sigma,
                      const bool double_input, const float intensity_scale,
                      const float feature_ratio);
/* The estimator of ql_homography. */
typedef enum {
    QL_HOMOGRAPHY_RANSAC = 0, /* most pairs within inlier_thr of their destination */
    QL_HOMOGRAPHY_LMEDS = 1   /* least median of the transfer errors */
} ql_homography_type;

/* For every query feature vector, its n_dist nearest training vectors in
   ascending distance (equal distances: the lower training index first).
   query and train are two-dimensional, of one element type; along dist_dim
   (0 or 1) lie the values of one vector, along the other dimension the
   vectors. dist_type is QL_SAD, QL_SSD or QL_SHD (Hamming: set bits of the
   exclusive or); SHD takes u8, u16, u32 and u64, SAD and SSD also s16, s32,
   s64, f32 and f64. idx (u32) and dist (u32 for unsigned types up to 32 bits
   and under SHD, s32 for s16 and s32, else the input type; integer
   distances beyond the type's range read as its largest value) both get
   dims (n_dist, number of queries). Refusals: vector lengths that differ,
   more than two dimensions, dist_dim not 0 or 1, n_dist 0 or above the
   training count (QL_ERR_INVALID_SIZE); another dist_type
   (QL_ERR_INVALID_ARGUMENT); types that differ or SHD on other types
   (QL_ERR_TYPE_MISMATCH); b8 or complex sets (QL_ERR_UNSUPPORTED_TYPE);
   vectors longer than 256 values (QL_ERR_NOT_SUPPORTED). */
QL_API ql_err ql_nearest_neighbour(ql_array *idx, ql_array *dist, const ql_array query,
                                   const ql_array train, const dim_t dist_dim,
                                   const unsigned n_dist, const ql_match_type dist_type);

/* ql_nearest_neighbour with dist_type QL_SHD: Hamming matching of binary
   descriptors (u8, u16, u32 or u64 words); the same arguments, results and
   codes. */
QL_API ql_err ql_hamming_matcher(ql_array *idx, ql_array *dist, const ql_array query,
                                 const ql_array train, const dim_t dist_dim, const unsigned n_dist);

/* The 3 x 3 perspective transform H (element type otype, f32 or f64; its
   nine elements in storage order are h0..h8 of x' = (h0 x + h1 y + h2) / w,
   y' = (h3 x + h4 y + h5) / w, w = h6 x + h7 y + h8) that maps the source
   points (x_src, y_src) onto the destination points (x_dst, y_dst), four f32
   vectors of one length, at least 4, estimated from iterations random
   samples of four pairs by htype; *inliers receives the number of pairs the
   transform maps within inlier_thr (RANSAC) or within the robust bound of
   the least median (LMedS). Refusals: a coordinate array not f32, or otype
   not f32 or f64 (QL_ERR_UNSUPPORTED_TYPE); lengths that differ, fewer than 4
   pairs, inlier_thr below 0.1, iterations 0, htype not one of the two
   (QL_ERR_INVALID_ARGUMENT). */
QL_API ql_err ql_homography(ql_array *H, int *inliers, const ql_array x_src, const ql_array y_src,
                            const ql_array x_dst, const ql_array y_dst,
                            const ql_homography_type htype, const float inlier_thr,
                            const unsigned iterations, const ql_dtype otype);

#ifdef __cplusplus
}
#endif

#endif
