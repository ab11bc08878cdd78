/*
 * idx folded into 0 .. len - 1 (len at least 1) with period len: positions
 * past the end reflect back from the last one (len gives len - 1), negative
 * ones count from the start with -1 naming 0, so -len names len - 1.
 */
long trimIndex(long idx, long len) {
    if (idx >= 0 && idx < len) return idx;
    if (idx >= len) return len - 1 - idx % len;
    return (-idx - 1) % len;
}

/*
 * The coordinates of this work-item over dims, in groups that tile
 * dimensions 0 and 1 with dimensions 2 and 3 folded into the group ids;
 * false beyond dims.
 */
bool tileCoordinates(const dim_t *dims, int nBBS0, int nBBS1, long *g) {
    const int gz = get_group_id(0) / nBBS0;
    const int gw = get_group_id(1) / nBBS1;
    g[0] = (long)get_local_size(0) * (get_group_id(0) - gz * nBBS0) + get_local_id(0);
    g[1] = (long)get_local_size(1) * (get_group_id(1) - gw * nBBS1) + get_local_id(1);
    g[2] = gz;
    g[3] = gw;
    return g[0] < dims[0] && g[1] < dims[1] && g[2] < dims[2] && g[3] < dims[3];
}
