/*
 * The elements at positions k and k + 1 of every line in the order of the
 * ascending sort, one work-item per line, by the shared selection rules
 * (median_select_rules.h, embedded in front of this text).
 *
 * The line of work-item l starts at ip.offset + c0 * s0 + c1 * s1 + c2 * s2,
 * (c0, c1, c2) being l over the extents e0, e1 of the other dimensions, and
 * steps by lineStride.
 */
__kernel void median_select(__global T *first, KParam fp, __global T *next, KParam np,
                            __global T *scratch, KParam sp, __global const T *in, KParam ip,
                            dim_t lines, dim_t n, dim_t lineStride, dim_t e0, dim_t e1, dim_t s0,
                            dim_t s1, dim_t s2, dim_t k, int withNext) {
    const dim_t l = get_global_id(0);
    if (l >= lines) return;
    const dim_t c0 = l % e0, c1 = (l / e0) % e1, c2 = l / (e0 * e1);
    __global const T *src = in + ip.offset + c0 * s0 + c1 * s1 + c2 * s2;
    ql_select_line(first + fp.offset + l, next + np.offset + l, scratch + sp.offset + l * n, src,
                   lineStride, n, k, withNext);
}
