/* The rescue on the device of the variances along a dimension whose sums or
   squares overflow on the way (array/statistics_rescue.hpp), written in the
   language CUDA C++ and OpenCL C share (statistics_rescue.cu and
   statistics_rescue.cl): one real part of a line, taken again in double as
   the host's rescue (entries/array/statistics.cpp) takes it. The part less
   the line's centre (half its largest plus half its smallest value) is
   scaled by a power of two of the line's own, 2^-shift, that brings its
   largest magnitude to at most 2^256 (a quarter of double's largest
   exponent), so that no square or sum overflows; the variance of the
   scaled part is then formed as the direct one is: the mean, the sums of
   the squared deviations and of the deviations, the squares less what the
   rounding of the mean adds, |s|^2 / n, over the count. The sums are
   compensated.

   Included once for each part type: the CUDA kernel defines before it
     QL_RESCUE_FN      the qualifiers of a function of these rules
     QL_RESCUE_GLOBAL  the address space of the data (empty)
     QL_RESCUE_PART    the part type, float or double
     QL_RESCUE_INDEX   the type of an index
   in a namespace of its own for each part type; the OpenCL program has it
   embedded in front of its own text, with P its part type. */

#ifndef QL_RESCUE_FN
#define QL_RESCUE_FN
#endif
#ifndef QL_RESCUE_GLOBAL
#define QL_RESCUE_GLOBAL global
#endif
#ifndef QL_RESCUE_PART
#define QL_RESCUE_PART P
#endif
#ifndef QL_RESCUE_INDEX
#define QL_RESCUE_INDEX long
#endif

/* The n parts of a line, step apart from x on. */
typedef struct {
    const QL_RESCUE_GLOBAL QL_RESCUE_PART *x;
    QL_RESCUE_INDEX n, step;
} ql_rescue_line;

/* A compensated sum of finite values. */
typedef struct {
    double sum, compensation;
} ql_rescue_sum;

QL_RESCUE_FN void ql_rescue_add(ql_rescue_sum *s, const double v) {
    const double t = s->sum + v;
    s->compensation += fabs(s->sum) >= fabs(v) ? (s->sum - t) + v : (v - t) + s->sum;
    s->sum = t;
}

QL_RESCUE_FN double ql_rescue_total(const ql_rescue_sum *s) { return s->sum + s->compensation; }

QL_RESCUE_FN double ql_rescue_at(const ql_rescue_line *l, const QL_RESCUE_INDEX i) {
    return (double)l->x[i * l->step];
}

/* Whether every part of the line is finite. */
QL_RESCUE_FN int ql_rescue_finite(const ql_rescue_line *l) {
    for (QL_RESCUE_INDEX i = 0; i < l->n; ++i) {
        const double v = ql_rescue_at(l, i);
        if (!(v - v == 0)) return 0;
    }
    return 1;
}

/* Half the largest plus half the smallest part (all finite), or 0 where
   that is not finite. */
QL_RESCUE_FN double ql_rescue_centre(const ql_rescue_line *l) {
    double top = ql_rescue_at(l, 0), bottom = top;
    for (QL_RESCUE_INDEX i = 1; i < l->n; ++i) {
        const double v = ql_rescue_at(l, i);
        top = fmax(top, v);
        bottom = fmin(bottom, v);
    }
    const double m = top / 2 + bottom / 2;
    return m - m == 0 ? m : 0;
}

/* The shift that brings the largest magnitude of the parts less centre to
   at most 2^256: the excess of its exponent over 256, or 0. */
QL_RESCUE_FN int ql_rescue_shift(const ql_rescue_line *l, const double centre) {
    double top = 0;
    for (QL_RESCUE_INDEX i = 0; i < l->n; ++i)
        top = fmax(top, fmin(fabs(ql_rescue_at(l, i) - centre), DBL_MAX));
    if (top == 0) return 0;
    int e = 0;
    frexp(top, &e);
    return e > 256 ? e - 256 : 0;
}

/* The variance over count of the line's parts (all finite) at the scale
   2^-shift, with *shift set: the variance is that times 2^(2 shift). */
QL_RESCUE_FN double ql_rescue_variance(const ql_rescue_line *l, const double count, int *shift) {
    const double centre = ql_rescue_centre(l);
    *shift = ql_rescue_shift(l, centre);
    const double scale = ldexp(1.0, -*shift), n = (double)l->n;
    ql_rescue_sum total = {0, 0};
    for (QL_RESCUE_INDEX i = 0; i < l->n; ++i)
        ql_rescue_add(&total, (ql_rescue_at(l, i) - centre) * scale);
    const double mean = ql_rescue_total(&total) / n;
    ql_rescue_sum squares = {0, 0}, deviations = {0, 0};
    for (QL_RESCUE_INDEX i = 0; i < l->n; ++i) {
        const double d = (ql_rescue_at(l, i) - centre) * scale - mean;
        ql_rescue_add(&squares, d * d);
        ql_rescue_add(&deviations, d);
    }
    const double s = ql_rescue_total(&deviations);
    return (ql_rescue_total(&squares) - s * (s / n)) / count;
}
