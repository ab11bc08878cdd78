/*
 * Connected-component labelling of one d0 x d1 slice into labels of type T,
 * in the passes of the shared rules (image/regions_rules.h, embedded in
 * front of this text), the GPU form (the CPU form is regions_bands.cl). The
 * row passes run one work-item per band of `band` consecutive rows (the
 * launcher asks for one row each, so the rows of a group run side by side).
 * A band's first pass labels and joins its own rows, so the strips the
 * seams join start at a band. Each kernel writes only what its own
 * work-item owns, and a later pass reads it, so no two work-items share an
 * entry.
 */
/* The slice's pixels, its row length d0 and its row count d1. */
#define SLICE                                          \
    __global const char *bin = binData + bInfo.offset; \
    const int d0 = (int)bInfo.dims[0], d1 = (int)bInfo.dims[1];

/* The rows [first, end) of the work-item's band. */
#define BAND                                          \
    const long first = (long)get_global_id(0) * band; \
    const int end = (int)min(first + band, (long)d1)

/* Each row of the band links its runs, then joins the row above it in the
   band: the band's trees are its own. */
__kernel void label_bands(__global int *parent, __global const char *binData, KParam bInfo,
                          int band, int full) {
    SLICE
    BAND;
    for (int y = (int)first; y < end; ++y) {
        ql_regions_runs(parent, bin, d0, y);
        if (y > first) ql_regions_join_rows(parent, bin, d0, y, full);
    }
}

/* The seams at rows (2 i + 1) span, each joining the strip of span rows
   above it and the one below. */
__kernel void join_strips(__global int *parent, __global const char *binData, KParam bInfo,
                          int span, int full) {
    SLICE
    const long y = (2 * (long)get_global_id(0) + 1) * span;
    if (y < d1) ql_regions_join_rows(parent, bin, d0, (int)y, full);
}

/* The roots of row y of a band whose row y - 1 has its roots already, all
   the seams being joined: a pixel touching a foreground pixel to its left or
   in row y - 1 shares that pixel's root, and only the others walk parent.
   Returns the number of roots in the row. */
int band_row_roots(__global int *root, __global const int *parent, __global const char *bin, int d0,
                   int y, int full) {
    const int base = y * d0;
    int roots = 0;
    for (int x = 0; x < d0; ++x) {
        const int n = base + x, up = n - d0;
        if (bin[n] == 0) continue;
        int r;
        if (x > 0 && bin[n - 1] != 0)
            r = root[n - 1];
        else if (bin[up] != 0)
            r = root[up];
        else if (full && x > 0 && bin[up - 1] != 0)
            r = root[up - 1];
        else if (full && x + 1 < d0 && bin[up + 1] != 0)
            r = root[up + 1];
        else
            r = ql_regions_find(parent, n);
        root[n] = r;
        if (r == n) ++roots;
    }
    return roots;
}

__kernel void find_roots(__global int *root, __global const int *parent,
                         __global const char *binData, KParam bInfo, __global int *counts, int band,
                         int full) {
    SLICE
    BAND;
    for (int y = (int)first; y < end; ++y)
        counts[y] = y > first ? band_row_roots(root, parent, bin, d0, y, full)
                              : ql_regions_roots(root, parent, bin, d0, y);
}

__kernel void scan_counts(__global int *counts, int d1) {
    if (get_global_id(0) == 0) ql_regions_scan(counts, d1);
}

__kernel void number_roots(__global int *parent, __global const int *root,
                           __global const char *binData, KParam bInfo, __global const int *counts,
                           int band) {
    SLICE
    BAND;
    for (int y = (int)first; y < end; ++y) ql_regions_number(parent, root, bin, d0, y, counts[y]);
}

/* Every pixel: its root's number, 0 for background. */
__kernel void final_labels(__global T *labelData, KParam lInfo, __global const int *number,
                           __global const int *root, __global const char *binData, KParam bInfo) {
    SLICE
    __global T *labels = labelData + lInfo.offset;
    const int n = get_global_id(0);
    if (n < d0 * d1) labels[n] = bin[n] != 0 ? (T)number[root[n]] : (T)0;
}
