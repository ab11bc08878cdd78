/* The second pass of a mean whose line's sum is not finite, written in the
   language CUDA C++ and OpenCL C share (statistics_means.cu and
   statistics_means.cl): each element's part, in double and scaled, goes
   into a compensated sum with the infinities and NaNs counted apart, and the
   finish gives the line's mean from it. The CUDA kernel includes this file,
   the OpenCL program has it embedded in front of its own text. The CUDA
   kernel defines before it
     QL_MEANS_FN   the qualifiers of a function of these rules
   (the OpenCL program takes the empty default). */
#ifndef QL_STATISTICS_MEANS_RULES_H
#define QL_STATISTICS_MEANS_RULES_H

#ifndef QL_MEANS_FN
#define QL_MEANS_FN
#endif

/* A line's parts so far: their compensated sum and which non-finite values
   were met. */
typedef struct {
    double sum, compensation;
    int above, below, nan;
} ql_mean_redo;

QL_MEANS_FN void ql_mean_redo_add(ql_mean_redo *r, const double v) {
    if (v != v) {
        r->nan = 1;
    } else if (v > DBL_MAX) {
        r->above = 1;
    } else if (v < -DBL_MAX) {
        r->below = 1;
    } else {
        const double t = r->sum + v;
        r->compensation += fabs(r->sum) >= fabs(v) ? (r->sum - t) + v : (v - t) + r->sum;
        r->sum = t;
    }
}

/* The mean of the count parts added, each of which was scaled by scale: NaN
   where a NaN or both infinities were met, an infinity where one was. */
QL_MEANS_FN double ql_mean_redo_finish(const ql_mean_redo *r, const double count,
                                       const double scale) {
    const double inf = (double)INFINITY;
    if (r->nan || (r->above && r->below)) return inf - inf;
    if (r->above) return inf;
    if (r->below) return -inf;
    const double total = r->sum + r->compensation;
    /* The scaled sum back at the data's scale before the division where that
       is exact, so that a mean far below the data keeps its places. */
    return fabs(total) <= DBL_MAX * scale ? (total / scale) / count : (total / count) / scale;
}

#endif
