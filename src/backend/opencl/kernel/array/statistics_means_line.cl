/*
 * The mean of one line along a dimension from its sum in T
 * (array/statistics_means.hpp), for the programs that write means: the
 * means' own pass (statistics_means.cl) and the CPU reductions that divide
 * as they write a line's sum (reduce_tile.cl with MEAN). A finite sum gets
 * sum / n, for complex T (CPLX 1, parts P) as the complex division by
 * (n, 0) gives it; a sum with an infinite or NaN part has its line taken
 * again part by part in double (SCALE 2^-64 for double parts, else 1), in
 * a compensated sum with its infinities counted apart
 * (statistics_means_rules.h, embedded in front).
 */
#if CPLX
#define MEAN_PART(v, imag) ((imag) ? (v).y : (v).x)
#else
#define MEAN_PART(v, imag) (v)
#endif

/* The mean of one part of the n elements step apart from x, in double. */
double rescuedPartMean(const global T *x, long n, long step, int imag) {
    ql_mean_redo r = {0, 0, 0, 0, 0};
    for (long i = 0; i < n; ++i) ql_mean_redo_add(&r, (double)MEAN_PART(x[i * step], imag) * SCALE);
    return ql_mean_redo_finish(&r, (double)n, SCALE);
}

/* x / n as the complex division by (n, 0) gives it (c = n 2^-k in [1, 2),
   unscale 2^-k); a part whose product overflows is taken as x / n. */
P dividedPart(P x, P count, P c, P unscale) {
    const P q = ((x * c) / (c * c)) * unscale;
    return q - q == (P)0 ? q : x / count;
}

/* Whether every part of the sum s is finite. */
bool finiteSum(T s) {
#if CPLX
    return s.x - s.x == (P)0 && s.y - s.y == (P)0;
#else
    return s - s == (P)0;
#endif
}

/* The mean of a line of n elements whose sum s is finite. */
T finiteMean(T s, long n) {
#if CPLX
    const P count = (P)n;
    const double dn = (double)n;
    const int k = ilogb(dn);
    const P c = (P)ldexp(dn, -k), unscale = (P)ldexp(1.0, -k);
    return (T)(dividedPart(s.x, count, c, unscale), dividedPart(s.y, count, c, unscale));
#else
    return s / (P)n;
#endif
}

/* The mean of the line of n elements step apart from x, taken again. */
T rescuedLineMean(const global T *x, long n, long step) {
#if CPLX
    return (T)((P)rescuedPartMean(x, n, step, 0), (P)rescuedPartMean(x, n, step, 1));
#else
    return (P)rescuedPartMean(x, n, step, 0);
#endif
}

/* The mean of the line of n elements step apart from x whose sum is s:
   only a sum that is not finite reads the line. */
T lineMean(T s, const global T *x, long n, long step) {
    return finiteSum(s) ? finiteMean(s, n) : rescuedLineMean(x, n, step);
}
