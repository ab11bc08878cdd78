/*
 * Connected-component labelling of one d0 x d1 slice into labels of type T,
 * in the passes of the shared rules (image/regions_rules.h, embedded in
 * front of this text), the GPU form (the CPU form is regions_bands.cl). The
 * row passes run one work-item per row, so the rows of a group run side by
 * side. Each kernel writes only what its own work-item owns, and a later
 * pass reads it, so no two work-items share an entry.
 */
/* The slice's pixels, its row length d0 and its row count d1. */
#define SLICE                                          \
    __global const char *bin = binData + bInfo.offset; \
    const int d0 = (int)bInfo.dims[0], d1 = (int)bInfo.dims[1];

/* Each row links its runs: the row's trees are its own. */
__kernel void label_bands(__global int *parent, __global const char *binData, KParam bInfo) {
    SLICE
    const long y = get_global_id(0);
    if (y < d1) ql_regions_runs(parent, bin, d0, (int)y);
}

/* The seams at rows (2 i + 1) span, each joining the strip of span rows
   above it and the one below. */
__kernel void join_strips(__global int *parent, __global const char *binData, KParam bInfo,
                          int span, int full) {
    SLICE
    const long y = (2 * (long)get_global_id(0) + 1) * span;
    if (y < d1) ql_regions_join_rows(parent, bin, d0, (int)y, full);
}

/* The roots of each row and their count. */
__kernel void find_roots(__global int *root, __global const int *parent,
                         __global const char *binData, KParam bInfo, __global int *counts) {
    SLICE
    const long y = get_global_id(0);
    if (y < d1) counts[y] = ql_regions_roots(root, parent, bin, d0, (int)y);
}

__kernel void scan_counts(__global int *counts, int d1) {
    if (get_global_id(0) == 0) ql_regions_scan(counts, d1);
}

__kernel void number_roots(__global int *parent, __global const int *root,
                           __global const char *binData, KParam bInfo, __global const int *counts) {
    SLICE
    const long y = get_global_id(0);
    if (y < d1) ql_regions_number(parent, root, bin, d0, (int)y, counts[y]);
}

/* Every pixel: its root's number, 0 for background. */
__kernel void final_labels(__global T *labelData, KParam lInfo, __global const int *number,
                           __global const int *root, __global const char *binData, KParam bInfo) {
    SLICE
    __global T *labels = labelData + lInfo.offset;
    const int n = get_global_id(0);
    if (n < d0 * d1) labels[n] = bin[n] != 0 ? (T)number[root[n]] : (T)0;
}
