/* Computer vision: feature lists, the results of the corner detectors. A
   feature list holds a count n and five f32 arrays of n elements each (x
   and y, the position of each feature; score; orientation; size), entry i
   of each describing the same feature. Which axis x and y follow is the
   detector's, stated with it: FAST, Harris and ORB give x as the column
   (the position along dimension 1) and y as the row (along dimension 0);
   SUSAN gives x along dimension 0 and y along dimension 1. The getters
   lend the list's own handles: the caller does not release them, and
   retains one (ql_retain_array) to keep it beyond the list. The caller
   releases every list it receives with ql_release_features; on failure
   out is left as it was. A null list is refused with
   QL_ERR_INVALID_ARGUMENT. */
#ifndef QL_VISION_H
#define QL_VISION_H

#include <ql/defines.h>
#include <ql/image.h>

#include <stdbool.h>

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

/* The number of features in feat; a null num or a null list gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_features_num(dim_t *num, const ql_features feat);
/* The x array of feat (the axis its detector gives x), lent: the list keeps owning it. A null
   out or list gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_features_xpos(ql_array *out, const ql_features feat);
/* The y array of feat (the axis its detector gives y), lent: the list keeps owning it. A null
   out or list gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_features_ypos(ql_array *out, const ql_features feat);
/* The score array of feat, lent: the list keeps owning it. A null out or list gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_features_score(ql_array *out, const ql_features feat);
/* The orientation array of feat, lent: the list keeps owning it. A null out or list gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_features_orientation(ql_array *out, const ql_features feat);
/* The size array of feat, lent: the list keeps owning it. A null out or list gives
   QL_ERR_INVALID_ARGUMENT. */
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
   the least median (LMedS). H is returned up to scale: it is not normalised
   to h8 = 1, and h8 may have either sign (h8 near -1 is no turn: divide all
   nine elements by h8 for the usual form). As a 3 x 3 array, element (i, j)
   is h(3 j + i): column j holds row j of the map, so the array is the
   transpose of the matrix [h0 h1 h2; h3 h4 h5; h6 h7 h8] of the formulas.
   Both estimators score every one of the iterations samples against all
   the pairs: RANSAC keeps the sample's transform with the most pairs within
   inlier_thr, LMedS the one whose median transfer error over all the pairs
   is least. LMedS does not use inlier_thr beyond its check (at least 0.1):
   its transform and its count come from the median alone, and the count is
   the pairs within 2.5 sigma, sigma = max(1.4826 (1 + 5 / (n - 4)) median,
   1e-6) for n pairs. The samples are drawn from the library's random
   generator, so counts of two calls differ unless the seed is set again
   (ql_set_seed) in between.
   Refusals: a coordinate array not f32, or otype
   not f32 or f64 (QL_ERR_UNSUPPORTED_TYPE); lengths that differ, fewer than 4
   pairs, inlier_thr below 0.1, iterations 0, htype not one of the two
   (QL_ERR_INVALID_ARGUMENT). */
QL_API ql_err ql_homography(ql_array *H, int *inliers, const ql_array x_src, const ql_array y_src,
                            const ql_array x_dst, const ql_array y_dst,
                            const ql_homography_type htype, const float inlier_thr,
                            const unsigned iterations, const ql_dtype otype);
/* Corner detectors. Each writes a new feature list to out on success, its
   orientation array all 0 and its size array all 1; a list of 0 corners
   holds five empty arrays. An image on another device than the active one
   gives 208. The corners come by decreasing score; equal scores by the
   corner's pixel, smaller position along dimension 1 first, then smaller
   position along dimension 0 (FAST and Harris: smaller x, then smaller y;
   SUSAN: smaller y, then smaller x). A cut to a budget or to max_corners
   keeps the first corners of that order, so the list is a function of the
   image and the settings alone, the same run after run; where the scores
   are exact (FAST and SUSAN on integer images), the same in both
   libraries. */

/* FAST corners of the first plane of in (2 or 3 dims; f32, f64, b8, s32,
   u32, u8, s16, u16): a pixel whose circle of 16 pixels at radius 3 holds
   arc_length (9 to 16) contiguous pixels all at least thr above it or all
   at least thr below it, compared exactly at any magnitude (a pixel whose
   circle equals it is never a corner); its score is the larger of the
   summed excesses (|circle pixel - pixel| - thr, each at least 0) of the
   brighter and of the darker circle pixels: 0 for a corner whose excesses
   are all exactly thr. non_max keeps only scores above their 8 neighbours;
   at most ceil(feature_ratio * d0 * d1) corners are returned. With
   e = max(edge, 3), corners are reported only at indices e + 2 to
   n - e - 2 along each dimension of n pixels: none within e + 2 pixels of
   the first row and column (indices 0 to e + 1), none within e + 1 pixels
   of the last ones (indices n - e - 1 to n - 1). Codes: 202 when both d0
   and d1 are below 2 * edge + 1, taken in 64 bits (index 2), thr not above
   0 (3), arc_length outside 9..16 (4), feature_ratio outside (0, 1] (6);
   203 for another number of dims; 204 for another type. */
QL_API ql_err ql_fast(ql_features *out, const ql_array in, const float thr,
                      const unsigned arc_length, const bool non_max, const float feature_ratio,
                      const unsigned edge);

/* Harris corners of the 2-dim image in (f32, f64): the products of the
   image derivatives smoothed by a window of block_size taps (0: the largest
   odd length not above 6 * sigma), Gaussian with sigma or uniform when sigma
   is below 0.5; the response det - k_thr * trace^2; a corner is a strict
   maximum of its 8 neighbours at least min_response, off a border of half
   the window + 1. max_corners above 0 keeps that many strongest (min_response
   then plays no part); 0 keeps all, at most a fifth of the pixels (the
   strongest). Codes: 203 for another number of dims (index 1); 202 when both
   extents are below the window (1), max_corners 0 with min_response not
   above 0 (3), k_thr below 0.01 (7), block_size at most 2 with sigma
   outside [0.5, 5] (4), block_size above 32 (5); 204 for another type; 301
   for a window of 1 or more than 31 taps. */
QL_API ql_err ql_harris(ql_features *out, const ql_array in, const unsigned max_corners,
                        const float min_response, const float sigma, const unsigned block_size,
                        const float k_thr);

/* SUSAN corners of the 2-dim image in (f32, f64, b8, s32, u32, u8, s16,
   u16): every pixel at least edge from a side compares the pixels of a
   circle of radius radius with itself (similarity exp(-((m - c) / diff_thr)
   ^ 6)); below geom_thr the response is geom_thr minus the summed
   similarity, in single precision. The response is held in the image's
   type: on an integer image (b8 and every integer type) it is truncated
   toward zero before the maxima are taken, so a response below 1 is none,
   responses of one whole part tie (neither is a strict maximum), and the
   scores are whole numbers; an f32 or f64 copy of the same image may keep
   other corners. Corners are strict maxima of their 8 neighbours, at most
   feature_ratio times the pixel count (the strongest), none within edge + 1
   of a side. Unlike the other detectors, a corner's x is its position along
   dimension 0 and its y its position along dimension 1. Codes: 202 for another
   number of dims (index 1), radius 10 or more or above edge (2), diff_thr
   (3) or geom_thr (4) not above 0, feature_ratio outside (0, 1] (5), both
   extents below 2 * edge + 1, taken in 64 bits (6); 204 for another type. */
QL_API ql_err ql_susan(ql_features *out, const ql_array in, const unsigned radius,
                       const float diff_thr, const float geom_thr, const float feature_ratio,
                       const unsigned edge);

/* The oriented binary features of the grey image in (f32 or f64, two
   dimensions, at least 7 x 7) over a pyramid of up to levels levels, each
   scl_fctr (above 1) times smaller than the one before: corners of
   threshold fast_thr (above 0) ranked by their corner response, at most
   max_feat (at least 1) in all, each with an orientation and a 256-bit
   descriptor; with blur_img every level is smoothed before its descriptors
   are taken. *feat receives the list (x, y on the input image, score,
   orientation in radians, size), *desc the descriptors as a u32 array of
   (8, n), column k for feature k; with no feature both hold empty arrays.
   Features come level by level, the largest level first, and within a
   level by decreasing score (NaN first); equal scores by the corner's
   position on its level, smaller column (x) first, then smaller row (y).
   A level keeps the first of all its corners in that order, as many as
   its budget allows and at most 15 % of its pixels. A bad image or
   setting gives QL_ERR_INVALID_ARGUMENT (tested in the order image
   extents, fast_thr, max_feat, scl_fctr, levels), another element type
   QL_ERR_UNSUPPORTED_TYPE; nothing is written on failure. */
QL_API ql_err ql_orb(ql_features *feat, ql_array *desc, const ql_array in, const float fast_thr,
                     const unsigned max_feat, const float scl_fctr, const unsigned levels,
                     const bool blur_img);

#ifdef __cplusplus
}
#endif

#endif
