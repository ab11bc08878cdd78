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

/* The number of features in feat; a null num or a null list gives QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_features_num(dim_t *num, const ql_features feat);
/* The x array (columns) of feat, lent: the list keeps owning it. A null out or list gives
   QL_ERR_INVALID_ARGUMENT. */
QL_API ql_err ql_get_features_xpos(ql_array *out, const ql_features feat);
/* The y array (rows) of feat, lent: the list keeps owning it. A null out or list gives
   QL_ERR_INVALID_ARGUMENT. */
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

#ifdef __cplusplus
}
#endif

#endif
