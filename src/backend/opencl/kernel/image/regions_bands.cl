/*
 * The CPU form of connected-component labelling of one d0 x d1 slice into
 * labels of type T: one work-item per band of `band` consecutive rows walks
 * its rows in memory order. The roots are found with the shared rules'
 * ql_regions_find and ql_regions_find_halving (image/regions_rules.h,
 * embedded in front of this text).
 *
 *   label_strips  labels each pixel of the band with a label of the band's
 *                 own (0 for background) in one pass, each pixel looking at
 *                 its labelled neighbours to the left and in the row above,
 *                 and unites the labels that meet in a table of parents;
 *   join_strips   joins the seams between strips of bands `ways` at a
 *                 time, `ways` times as many rows at each level: the trees
 *                 of the strips a work-item joins belong to it alone (four
 *                 ways, or every band in one work-item where the seams hold
 *                 few pixels and a launch would cost more than their walk);
 *   count_roots   finds the root of each of the band's labels and numbers
 *                 the band's roots 1, 2, ... in order;
 *   band_labels   gives each label its root's number, then each pixel its
 *                 label's number.
 *
 * Band k makes the labels k stride + 1 ... k stride + made[k], in memory
 * order of the pixels that make them: a pixel makes a label when none of
 * its neighbours before it in the band is foreground, which happens at most
 * at every second pixel of a row, so stride = band ((d0 + 1) / 2) bounds
 * them. A union links the larger root under the smaller, so a region's root
 * is the label made at its first pixel in memory order, and numbering the
 * roots in label order numbers the regions in the order of their first
 * pixel. Entry 0 of the table stands for background. Each kernel writes
 * only what its own work-item owns, and a later launch reads it.
 */
/* The slice's pixels, its row length d0 and its row count d1. */
#define SLICE                                          \
    __global const char *bin = binData + bInfo.offset; \
    const int d0 = (int)bInfo.dims[0], d1 = (int)bInfo.dims[1];

/* A condition tested by one branch: a compiler that splits it into a branch
   for each part would branch on the noise of the image, while the whole is
   true only where a pixel makes a label or joins two. */
#if defined(__has_builtin)
#if __has_builtin(__builtin_unpredictable)
#define ONE_BRANCH(c) __builtin_unpredictable(c)
#endif
#endif
#ifndef ONE_BRANCH
#define ONE_BRANCH(c) (c)
#endif

/* A helper the compiler must inline, so that its constant arguments shape
   the caller's loop. */
#define QL_ALWAYS_INLINE __attribute__((always_inline))

/* Joins the trees of labels a and b, the larger root under the smaller.
   Kept out of its callers' loops, where its walks up the trees would take
   the registers of their common path. */
__attribute__((noinline)) void unite(__global int *parent, int a, int b) {
    if (a == b) return;
    a = ql_regions_find_halving(parent, a);
    b = ql_regions_find_halving(parent, b);
    if (a < b)
        parent[b] = a;
    else if (b < a)
        parent[a] = b;
}

/* The first row of a band: each run takes a new label. Returns the labels
   made so far. */
int label_first_row(__global int *QL_RESTRICT parent, __global int *QL_RESTRICT lab,
                    __global const char *QL_RESTRICT bin, int d0, int base, int made) {
    int left = 0;
    for (int x = 0; x < d0; ++x) {
        const int fg = bin[x] != 0;
        if (ONE_BRANCH(fg & (left == 0))) {
            left = base + ++made;
            parent[left] = left;
        }
        left = fg ? left : 0;
        lab[x] = left;
    }
    return made;
}

/* Pixel x of a later row of a band (see label_row), its neighbour above to
   the right aboveRight; the labels to its left, above to the left and above
   move along the row in left, aboveLeft and above. Returns the labels made
   so far. */
inline QL_ALWAYS_INLINE int label_pixel(__global int *QL_RESTRICT parent,
                                        __global int *QL_RESTRICT lab,
                                        __global const char *QL_RESTRICT bin, int x, int aboveRight,
                                        int *left, int *aboveLeft, int *above, int base, int made,
                                        const int full) {
    int l, other;
    if (full) {
        const int near = *aboveLeft != 0 ? *aboveLeft : *left;
        l = *above != 0 ? *above : aboveRight != 0 ? aboveRight : near;
        other = *above == 0 && aboveRight != 0 ? near : 0;
    } else {
        l = *above != 0 ? *above : *left;
        other = *above != 0 ? *left : 0;
    }
    const int fg = bin[x] != 0;
    if (ONE_BRANCH(fg & ((l == 0) | ((other != 0) & (other != l))))) {
        if (l == 0) {
            l = base + ++made;
            parent[l] = l;
        } else {
            unite(parent, l, other);
        }
    }
    *left = fg ? l : 0;
    lab[x] = *left;
    *aboveLeft = *above;
    *above = aboveRight;
    return made;
}

/* The pixels of label_row for one connectivity, a constant of each call:
   all but the last read their neighbour above to the right without a test,
   the last has none. */
inline QL_ALWAYS_INLINE int label_row_of(__global int *QL_RESTRICT parent,
                                         __global int *QL_RESTRICT lab,
                                         __global const int *QL_RESTRICT up,
                                         __global const char *QL_RESTRICT bin, int d0, int base,
                                         int made, const int full) {
    int left = 0, aboveLeft = 0, above = up[0];
    for (int x = 0; x + 1 < d0; ++x)
        made = label_pixel(parent, lab, bin, x, up[x + 1], &left, &aboveLeft, &above, base, made,
                           full);
    return label_pixel(parent, lab, bin, d0 - 1, 0, &left, &aboveLeft, &above, base, made, full);
}

/* A later row of a band, its labels lab and the row above's up. A
   foreground pixel takes the label of its neighbours before it: with
   8-connectivity the one above, when foreground, is joined to every other
   neighbour already, else the one above to the right is joined with the one
   above to the left or the one to the left, which touch each other; with
   4-connectivity the ones above and to the left. The labels are chosen by
   selection, and only a pixel that makes a label or joins two branches, so
   the pass does not stall on the noise of an image. Each connectivity has
   a loop of its own, without the test of the other's rule at every pixel.
   Returns the labels made so far. */
int label_row(__global int *QL_RESTRICT parent, __global int *QL_RESTRICT lab,
              __global const int *QL_RESTRICT up, __global const char *QL_RESTRICT bin, int d0,
              int base, int made, int full) {
    return full ? label_row_of(parent, lab, up, bin, d0, base, made, 1)
                : label_row_of(parent, lab, up, bin, d0, base, made, 0);
}

/* The seam above row y: unites each label of row y with the labels of row
   y - 1 that its pixel touches. A pixel whose left neighbour is foreground
   shares its label, which has been united with what the two touch in
   common. */
void join_seam(__global int *parent, __global const int *lab, int d0, int y, int full) {
    __global const int *row = lab + (long)y * d0;
    __global const int *up = row - d0;
    for (int x = 0; x < d0; ++x) {
        const int l = row[x];
        if (l == 0) continue;
        const int left = x > 0 ? row[x - 1] : 0;
        const int above = up[x];
        const int aboveLeft = x > 0 ? up[x - 1] : 0;
        if (!full) {
            if (above != 0 && !(left != 0 && aboveLeft != 0)) unite(parent, l, above);
            continue;
        }
        const int aboveRight = x + 1 < d0 ? up[x + 1] : 0;
        if (left != 0) {
            if (aboveRight != 0 && above == 0) unite(parent, l, aboveRight);
        } else if (above != 0) {
            unite(parent, l, above);
        } else {
            if (aboveLeft != 0) unite(parent, l, aboveLeft);
            if (aboveRight != 0) unite(parent, l, aboveRight);
        }
    }
}

/* Labels the band's rows; made[k] the labels it made. */
__kernel void label_strips(__global int *labData, long labOffset, __global int *parent,
                           __global int *made, __global const char *binData, KParam bInfo, int band,
                           int stride, int full) {
    SLICE
    __global int *lab = labData + labOffset;
    const int k = get_global_id(0);
    const long first = (long)k * band;
    if (first >= d1) return;
    const int end = (int)min(first + band, (long)d1);
    const int base = k * stride;
    int count = label_first_row(parent, lab + first * d0, bin + first * d0, d0, base, 0);
    for (long y = first + 1; y < end; ++y)
        count = label_row(parent, lab + y * d0, lab + (y - 1) * d0, bin + y * d0, d0, base, count,
                          full);
    made[k] = count;
}

/* The seams at rows (w i + 1) span ... (w i + w - 1) span, in that order,
   which join the w = ways strips of span rows from row w i span. The
   unions of any order leave each region under the label made at its first
   pixel, so every choice of ways gives the same labels. */
__kernel void join_strips(__global int *parent, __global const int *labData, long labOffset, int d0,
                          int d1, int span, int ways, int full) {
    __global const int *lab = labData + labOffset;
    const long first = ways * (long)get_global_id(0) * span;
    for (int m = 1; m < ways; ++m)
        if (first + m * (long)span < d1) join_seam(parent, lab, d0, (int)(first + m * span), full);
}

/* into[l] for each label of band k: -(its number in the band) for a root,
   else its root; roots[k] the band's roots. */
__kernel void count_roots(__global int *into, __global int *parent, __global const int *made,
                          __global int *roots, int bands, int stride) {
    const int k = get_global_id(0);
    if (k >= bands) return;
    /* The pixels of background read entry 0 for their number. */
    if (k == 0) parent[0] = 0;
    const int base = k * stride, last = base + made[k];
    int count = 0;
    for (int l = base + 1; l <= last; ++l) {
        const int p = parent[l];
        int r = p;
        if (p == l) {
            r = l;
        } else if (p > base) {
            /* An earlier label of the band, whose entry is known. */
            const int e = into[p];
            r = e < 0 ? p : e;
        } else {
            r = ql_regions_find(parent, p);
        }
        into[l] = r == l ? -++count : r;
    }
    roots[k] = count;
}

/* The roots of the bands before band b. */
int rootsBefore(__global const int *roots, int b) {
    int before = 0;
    for (int i = 0; i < b; ++i) before += roots[i];
    return before;
}

/* Each label of band k takes its root's number into parent, then each
   pixel of the band its label's (the labels may be the pixels' own place in
   labelData). */
__kernel void band_labels(__global T *labelData, KParam lInfo, __global const int *labData,
                          long labOffset, __global int *parent, __global const int *into,
                          __global const int *made, __global const int *roots, int d0, int d1,
                          int band, int stride) {
    __global const int *lab = labData + labOffset;
    const int k = get_global_id(0);
    const long first = (long)k * band;
    if (first >= d1) return;
    const int base = k * stride, last = base + made[k], start = rootsBefore(roots, k);
    /* The band of the last root seen in another band, and its first number. */
    int seen = -1, seenStart = 0;
    for (int l = base + 1; l <= last; ++l) {
        const int e = into[l];
        if (e < 0) {
            parent[l] = start - e;
            continue;
        }
        const int b = (e - 1) / stride;
        if (b != seen) {
            seen = b;
            seenStart = b == k ? start : rootsBefore(roots, b);
        }
        parent[l] = seenStart - into[e];
    }
    __global T *labels = labelData + lInfo.offset;
    const long end = min(first + band, (long)d1) * d0;
    for (long n = first * d0; n < end; ++n) labels[n] = (T)parent[lab[n]];
}
