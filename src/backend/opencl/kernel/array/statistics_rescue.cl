/*
 * The variances along dimension DIM with their infinite or NaN lines taken
 * again in double, one work-item per line (array/statistics_rescue.hpp),
 * each real part of such a line by the rules embedded in front
 * (statistics_rescue_rules.h). T is the element type, P its part type, PARTS
 * the parts of an element (2 for a complex T) and ROOT 1 for the standard
 * deviations.
 */

/* The variance of the line of n elements step apart from x (every part
   finite or the line NaN), or with ROOT its square root, in double. */
double rescuedLineVariance(const global T *x, long n, long step, double count) {
    const global P *first = (const global P *)x;
    ql_rescue_line lines[PARTS];
    for (int k = 0; k < PARTS; ++k) {
        lines[k].x = first + k;
        lines[k].n = n;
        lines[k].step = step * PARTS;
        if (!ql_rescue_finite(&lines[k])) return (double)INFINITY - (double)INFINITY;
    }
    int shift = 0;
    const double v = ql_rescue_variance(&lines[0], count, &shift);
#if PARTS == 1
    return ROOT ? ldexp(sqrt(v), shift) : ldexp(v, 2 * shift);
#else
    int imShift = 0;
    const double im = ql_rescue_variance(&lines[1], count, &imShift);
    return ldexp(v, 2 * shift) + ldexp(im, 2 * imShift);
#endif
}

__kernel void rescuedVariances(__global P *v, KParam vInfo, __global const T *in, KParam iInfo,
                               double count) {
    const long line = get_global_id(0);
    const long d0 = vInfo.dims[0], d1 = vInfo.dims[1], d2 = vInfo.dims[2];
    if (line >= d0 * d1 * d2 * vInfo.dims[3]) return;
    global P *o = v + vInfo.offset + line;
    const P value = *o;
    if (value - value == (P)0) {
#if ROOT
        *o = sqrt(value);
#endif
        return;
    }
    /* Only a line taken again works out where its elements are. */
    const long i0 = line % d0, i1 = line / d0 % d1, i2 = line / (d0 * d1) % d2,
               i3 = line / (d0 * d1 * d2);
    __global const T *x = in + iInfo.offset + i0 * iInfo.strides[0] + i1 * iInfo.strides[1] +
                          i2 * iInfo.strides[2] + i3 * iInfo.strides[3];
    *o = (P)rescuedLineVariance(x, iInfo.dims[DIM], iInfo.strides[DIM], count);
}
