/* The per-pixel rules of the FAST detector that both libraries' kernels
   share, written in the language CUDA C++ and OpenCL C share: the bounds of
   the segment test, what a score map holds where there is no corner, and
   where corners are reported (the largest score around a pixel is
   vision/neighbour_rules.h). The CUDA kernels include this file, the OpenCL
   program has it embedded in front of its own text. Each defines before it
     QL_FAST_FN            the qualifiers of a function of these rules
     QL_FAST_REAL_FN       the same for one of the comparison type
                           QL_FAST_REAL (in CUDA a template over it)
     QL_FAST_NEXT_UP(v), QL_FAST_NEXT_DOWN(v)
                           the values of QL_FAST_REAL next above and below v
   QL_FAST_REAL holds every pixel value of the image's type exactly: float
   for the 8- and 16-bit types and f32, double for s32, u32 and f64. */
#ifndef QL_FAST_RULES_H
#define QL_FAST_RULES_H

/* A score map holds a corner's score (0 or more) or this, no corner. */
#define QL_FAST_NONE (-1.0f)

/* The rounding error of the sum s = a + b rounded to nearest: a + b is
   exactly s + the result (no operation may be reassociated or fused). */
QL_FAST_REAL_FN QL_FAST_REAL ql_fast_tail(QL_FAST_REAL a, QL_FAST_REAL b, QL_FAST_REAL s) {
    const QL_FAST_REAL bs = s - a;
    const QL_FAST_REAL as = s - bs;
    return (a - as) + (b - bs);
}

/* The bounds of the segment test of the centre p: a circle pixel v is
   brighter when v >= *hi and darker when v <= *lo, which holds exactly when
   v - p >= thr and p - v >= thr. p + thr and p - thr are rounded to
   nearest; when the exact value lies beyond the rounded one, the bound is
   the next value past it, so that no pixel within thr of p (p itself
   included, at any magnitude) passes. An infinite p has no pixel beyond it
   on its own side (inf - inf is not a number, and no finite value passes
   it): that bound is NaN, which no comparison passes, so that a circle
   equal to it is neither brighter nor darker. */
QL_FAST_REAL_FN void ql_fast_bounds(QL_FAST_REAL p, QL_FAST_REAL thr, QL_FAST_REAL *lo,
                                    QL_FAST_REAL *hi) {
    const QL_FAST_REAL up = p + thr;
    *hi = ql_fast_tail(p, thr, up) <= (QL_FAST_REAL)0 ? up : QL_FAST_NEXT_UP(up);
    const QL_FAST_REAL down = p - thr;
    *lo = ql_fast_tail(p, -thr, down) >= (QL_FAST_REAL)0 ? down : QL_FAST_NEXT_DOWN(down);
    /* p - p is NaN exactly when p is infinite (or NaN, whose bounds are NaN
       already). */
    const QL_FAST_REAL none = p - p;
    if (!(none == none)) {
        if (p > (QL_FAST_REAL)0) *hi = none;
        if (p < (QL_FAST_REAL)0) *lo = none;
    }
}

/* Whether a score of a map is a corner's. */
QL_FAST_FN int ql_fast_corner(float v) { return v >= 0.0f; }

/* Along a side of n pixels, corners are reported at [ql_fast_first(edge),
   ql_fast_end(n, edge)): where all the neighbours of a pixel have scores. */
QL_FAST_FN unsigned ql_fast_first(unsigned edge) { return edge + 2; }
QL_FAST_FN unsigned ql_fast_end(unsigned n, unsigned edge) {
    return n > edge + 1 ? n - edge - 1 : 0u;
}

/* Whether (i, j) of a d0 x d1 plane lies where corners are reported. */
QL_FAST_FN int ql_fast_reported(unsigned i, unsigned j, unsigned d0, unsigned d1, unsigned edge) {
    return i >= ql_fast_first(edge) && i < ql_fast_end(d0, edge) && j >= ql_fast_first(edge) &&
           j < ql_fast_end(d1, edge);
}

#endif
