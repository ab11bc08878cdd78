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

/* The oriented binary features of the grey image in (f32 or f64, two
   dimensions, at least 7 x 7) over a pyramid of up to levels levels, each
   scl_fctr (above 1) times smaller than the one before: corners of
   threshold fast_thr (above 0) ranked by their corner response, at most
   max_feat (at least 1) in all, each with an orientation and a 256-bit
   descriptor; with blur_img every level is smoothed before its descriptors
   are taken. *feat receives the list (x, y on the input image, score,
   orientation in radians, size), *desc the descriptors as a u32 array of
   (8, n), column k for feature k; with no feature both hold empty arrays.
   A bad image or setting gives QL_ERR_INVALID_ARGUMENT (tested in the
   order image extents, fast_thr, max_feat, scl_fctr, levels), another
   element type QL_ERR_UNSUPPORTED_TYPE; nothing is written on failure. */
QL_API ql_err ql_orb(ql_features *feat, ql_array *desc, const ql_array in, const float fast_thr,
                     const unsigned max_feat, const float scl_fctr, const unsigned levels,
                     const bool blur_img);

#ifdef __cplusplus
}
#endif

#endif
