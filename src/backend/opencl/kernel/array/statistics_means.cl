/*
 * The means along dimension DIM from their sums, one work-item per line
 * (array/statistics_means.hpp): a line whose sum is finite gets sum / n, for
 * complex T (CPLX 1, parts P) as the complex division by (n, 0) gives it; a
 * line whose sum has an infinite or NaN part is taken again part by part in
 * double (SCALE 2^-64 for double parts, else 1), in a compensated sum with
 * its infinities counted apart (statistics_means_rules.h, embedded in front).
 */
#if CPLX
#define PART(v, imag) ((imag) ? (v).y : (v).x)
#else
#define PART(v, imag) (v)
#endif

/* The mean of one part of a line in double (statistics_means_rules.h). */
double rescuedPartMean(__global const T *x, long n, long step, int imag) {
    ql_mean_redo r = {0, 0, 0, 0, 0};
    for (long i = 0; i < n; ++i) ql_mean_redo_add(&r, (double)PART(x[i * step], imag) * SCALE);
    return ql_mean_redo_finish(&r, (double)n, SCALE);
}

/* x / n as the complex division by (n, 0) gives it; a part whose product
   overflows is taken as x / n. */
P dividedPart(P x, P count, P c, P unscale) {
    const P q = ((x * c) / (c * c)) * unscale;
    return q - q == (P)0 ? q : x / count;
}

/* The sums are dense, as out is: a line's sum is at its own index, and only
   a line taken again finds its elements in the input. */
__kernel void rescuedMeans(__global T *out, KParam oInfo, __global const T *sums, KParam sInfo,
                           __global const T *in, KParam iInfo, P c, P unscale) {
    const long line = get_global_id(0);
    const long d0 = oInfo.dims[0], d1 = oInfo.dims[1], d2 = oInfo.dims[2];
    if (line >= d0 * d1 * d2 * oInfo.dims[3]) return;
    const T s = sums[sInfo.offset + line];
    const long n = iInfo.dims[DIM];
    const P count = (P)n;
#if CPLX
    const P re = s.x, im = s.y;
#else
    const P re = s, im = 0;
#endif
    __global T *o = out + oInfo.offset + line;
    if (re - re == (P)0 && im - im == (P)0) {
#if CPLX
        *o = (T)(dividedPart(re, count, c, unscale), dividedPart(im, count, c, unscale));
#else
        *o = s / count;
#endif
        return;
    }
    const long i0 = line % d0, i1 = line / d0 % d1, i2 = line / (d0 * d1) % d2,
               i3 = line / (d0 * d1 * d2);
    __global const T *x = in + iInfo.offset + i0 * iInfo.strides[0] + i1 * iInfo.strides[1] +
                          i2 * iInfo.strides[2] + i3 * iInfo.strides[3];
    const long step = iInfo.strides[DIM];
#if CPLX
    *o = (T)((P)rescuedPartMean(x, n, step, 0), (P)rescuedPartMean(x, n, step, 1));
#else
    *o = (P)rescuedPartMean(x, n, step, 0);
#endif
}
