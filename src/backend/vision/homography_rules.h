/* The per-candidate rules of the homography fit that both libraries' kernels
   share, written in the language CUDA C++ and OpenCL C share: which pair a
   uniform draw picks, and the normalisation of a candidate's four pairs. The
   CUDA kernels include this file, the OpenCL program has it embedded in
   front of its own text. Each defines before it:
     QL_PAIR_FN        the qualifiers of a function of these rules
     QL_PAIR_SQRTF(x)  the single-precision square root */
#ifndef QL_HOMOGRAPHY_RULES_H
#define QL_HOMOGRAPHY_RULES_H

/* The pair a uniform draw picks, held below nsamples (a draw of exactly 1
   would name one past the last pair). */
QL_PAIR_FN unsigned ql_pick_of(float u, unsigned nsamples) {
    const unsigned r = (unsigned)(u * (float)nsamples);
    return r < nsamples ? r : nsamples - 1;
}

/* One coordinate of a candidate's four pairs. */
typedef struct {
    float v0, v1, v2, v3;
} QlQuad;

/* The means of the four source and destination points and the scales that
   bring their root-mean-square distance from the centroid to sqrt(2). */
typedef struct {
    float xs, ys, xd, yd, ss, sd;
} QlNormalisation;

/* The normalisation of sources (ax, ay) and destinations (bx, by), in single
   precision. */
QL_PAIR_FN QlNormalisation ql_normalisation(QlQuad ax, QlQuad ay, QlQuad bx, QlQuad by) {
    QlNormalisation n;
    n.xs = (ax.v0 + ax.v1 + ax.v2 + ax.v3) / 4.0f;
    n.ys = (ay.v0 + ay.v1 + ay.v2 + ay.v3) / 4.0f;
    n.xd = (bx.v0 + bx.v1 + bx.v2 + bx.v3) / 4.0f;
    n.yd = (by.v0 + by.v1 + by.v2 + by.v3) / 4.0f;
    const float vs = ((ax.v0 - n.xs) * (ax.v0 - n.xs) + (ay.v0 - n.ys) * (ay.v0 - n.ys) +
                      (ax.v1 - n.xs) * (ax.v1 - n.xs) + (ay.v1 - n.ys) * (ay.v1 - n.ys) +
                      (ax.v2 - n.xs) * (ax.v2 - n.xs) + (ay.v2 - n.ys) * (ay.v2 - n.ys) +
                      (ax.v3 - n.xs) * (ax.v3 - n.xs) + (ay.v3 - n.ys) * (ay.v3 - n.ys)) /
                     4.0f;
    const float vd = ((bx.v0 - n.xd) * (bx.v0 - n.xd) + (by.v0 - n.yd) * (by.v0 - n.yd) +
                      (bx.v1 - n.xd) * (bx.v1 - n.xd) + (by.v1 - n.yd) * (by.v1 - n.yd) +
                      (bx.v2 - n.xd) * (bx.v2 - n.xd) + (by.v2 - n.yd) * (by.v2 - n.yd) +
                      (bx.v3 - n.xd) * (bx.v3 - n.xd) + (by.v3 - n.yd) * (by.v3 - n.yd)) /
                     4.0f;
    n.ss = QL_PAIR_SQRTF(2.0f) / QL_PAIR_SQRTF(vs);
    n.sd = QL_PAIR_SQRTF(2.0f) / QL_PAIR_SQRTF(vd);
    return n;
}

#endif
