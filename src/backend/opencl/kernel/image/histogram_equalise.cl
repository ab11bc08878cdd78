/*
 * The gather of histogram equalisation for bytes: every byte of in (dense,
 * n of them) replaced by its entry of the 256-entry table (dense, from
 * tp.offset). equaliseBytes, the GPU form, takes one work-item per byte;
 * equaliseByteRuns, the CPU form, gives each work-item `run` consecutive
 * bytes, the table copied into its own memory, read and written 16 bytes at
 * a time up to the end of its run.
 */

__kernel void equaliseBytes(__global uchar *out, KParam op, __global const uchar *in, KParam ip,
                            __global const uchar *table, KParam tp, long n) {
    const long i = get_global_id(0);
    if (i >= n) return;
    out[op.offset + i] = table[tp.offset + in[ip.offset + i]];
}

uchar16 ql_look16(const uchar *t, const uchar16 v) {
    return (uchar16)(t[v.s0], t[v.s1], t[v.s2], t[v.s3], t[v.s4], t[v.s5], t[v.s6], t[v.s7],
                     t[v.s8], t[v.s9], t[v.sa], t[v.sb], t[v.sc], t[v.sd], t[v.se], t[v.sf]);
}

__kernel void equaliseByteRuns(__global uchar *out, KParam op, __global const uchar *in, KParam ip,
                               __global const uchar *table, KParam tp, long n, long run) {
    const long first = get_global_id(0) * run;
    if (first >= n) return;
    const long end = n - first < run ? n : first + run;
    uchar t[256];
    for (int k = 0; k < 256; ++k) t[k] = table[tp.offset + k];
    __global uchar *dst = out + op.offset;
    __global const uchar *src = in + ip.offset;
    long p = first;
    for (; end - p >= 16; p += 16) vstore16(ql_look16(t, vload16(0, src + p)), 0, dst + p);
    for (; p < end; ++p) dst[p] = t[src[p]];
}
