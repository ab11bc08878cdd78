/* The homography fit that both libraries' kernels share, written in the
   language CUDA C++ and OpenCL C share: which pair a uniform draw picks, the
   normalisation of a candidate's four pairs, the fit of one candidate by a
   one-sided Jacobi decomposition that the sixteen lanes of a candidate's row
   run together, and the transfer error of a pair. The CUDA kernels include
   this file, the OpenCL program has it embedded in front of its own text.
   Each defines before it:
     QL_PAIR_FN        the qualifiers of a function of these rules
     QL_FIT_FN         the same for a function over the transform's element
                       type T (in CUDA a template over T, in OpenCL T is a
                       build option)
     QL_FIT_GLOBAL     the address space of the pairs, draws and transforms
     QL_FIT_LOCAL      the address space a candidate's row shares
     QL_FIT_BARRIER()  the barrier of a block over that memory
     QL_PAIR_SQRTF(x)  the single-precision square root
   and names the square root, absolute value and hypotenuse of T as both
   languages do (sqrt, fabs, hypot). */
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

/* The four pairs of a candidate, whose uniform draws are col[0] to col[3],
   normalised. */
QL_PAIR_FN QlNormalisation ql_candidate_normalisation(
    QL_FIT_GLOBAL const float *xs, QL_FIT_GLOBAL const float *ys, QL_FIT_GLOBAL const float *xd,
    QL_FIT_GLOBAL const float *yd, QL_FIT_GLOBAL const float *col, unsigned nsamples) {
    const unsigned r0 = ql_pick_of(col[0], nsamples), r1 = ql_pick_of(col[1], nsamples),
                   r2 = ql_pick_of(col[2], nsamples), r3 = ql_pick_of(col[3], nsamples);
    const QlQuad ax = {xs[r0], xs[r1], xs[r2], xs[r3]};
    const QlQuad ay = {ys[r0], ys[r1], ys[r2], ys[r3]};
    const QlQuad bx = {xd[r0], xd[r1], xd[r2], xd[r3]};
    const QlQuad by = {yd[r0], yd[r1], yd[r2], yd[r3]};
    return ql_normalisation(ax, ay, bx, by);
}

/* The Jacobi sweeps of a fit, no early exit. */
#define QL_FIT_SWEEPS 30

/* The fit of the candidate whose draws are col[0] to col[3], run by lane tx
   (0 to 15) of the candidate's row: every lane of the block calls it and
   passes every barrier. The row's memory holds V and A (9 x 9, by columns:
   entry (r, c) at 9 c + r), d (the nine column norms) and q1, q2 (sixteen
   partial sums each); lanes 0 to 8 each own one row of A and V in the
   rotations. The solution is column 8 of V, read as the normalised matrix by
   rows, with the normalisation undone: H = Td^-1 * Hn * Ts; lane 0 writes
   its nine values at out when write holds. eps is T's machine epsilon. */
QL_FIT_FN void ql_fit_homography(QL_FIT_GLOBAL T *out, bool write, QL_FIT_LOCAL T *V,
                                 QL_FIT_LOCAL T *A, QL_FIT_LOCAL T *d, QL_FIT_LOCAL T *q1,
                                 QL_FIT_LOCAL T *q2, unsigned tx, QL_FIT_GLOBAL const float *xs,
                                 QL_FIT_GLOBAL const float *ys, QL_FIT_GLOBAL const float *xd,
                                 QL_FIT_GLOBAL const float *yd, QL_FIT_GLOBAL const float *col,
                                 unsigned nsamples, T eps) {
    const QlNormalisation n = ql_candidate_normalisation(xs, ys, xd, yd, col, nsamples);
    if (tx < 4) {
        const unsigned r = ql_pick_of(col[tx], nsamples);
        const float u = n.ss * (xs[r] - n.xs), v = n.ss * (ys[r] - n.ys);
        const float up = n.sd * (xd[r] - n.xd), vp = n.sd * (yd[r] - n.yd);
        const unsigned a = 2 * tx, b = 2 * tx + 1;
        A[a] = (T)0, A[9 + a] = (T)0, A[18 + a] = (T)0;
        A[27 + a] = (T)(-u), A[36 + a] = (T)(-v), A[45 + a] = (T)(-1);
        A[54 + a] = (T)(vp * u), A[63 + a] = (T)(vp * v), A[72 + a] = (T)vp;
        A[b] = (T)u, A[9 + b] = (T)v, A[18 + b] = (T)1;
        A[27 + b] = (T)0, A[36 + b] = (T)0, A[45 + b] = (T)0;
        A[54 + b] = (T)(-up * u), A[63 + b] = (T)(-up * v), A[72 + b] = (T)(-up);
    } else if (tx < 13) {
        A[9 * (tx - 4) + 8] = (T)0;
    }
    QL_FIT_BARRIER();
    if (tx < 9) {
        T s = (T)0;
        for (unsigned r = 0; r < 9; ++r) s += A[9 * tx + r] * A[9 * tx + r];
        d[tx] = s;
        for (unsigned r = 0; r < 9; ++r) V[9 * tx + r] = (T)(r == tx ? 1 : 0);
    }
    QL_FIT_BARRIER();
    for (unsigned sweep = 0; sweep < QL_FIT_SWEEPS; ++sweep) {
        for (unsigned ci = 0; ci < 8; ++ci) {
            for (unsigned cj = ci + 1; cj < 9; ++cj) {
                T gamma = (T)0;
                for (unsigned r = 0; r < 9; ++r) gamma += A[9 * ci + r] * A[9 * cj + r];
                const T di = d[ci], dj = d[cj];
                const bool rotate = fabs(gamma) > eps * sqrt(di * dj);
                T c = (T)1, s = (T)0;
                if (rotate) {
                    const T y = di - dj;
                    const T r = hypot((T)2 * gamma, y);
                    if (y >= (T)0) {
                        c = sqrt((r + y) / ((T)2 * r));
                        s = gamma / (r * c);
                    } else {
                        s = sqrt((r - y) / ((T)2 * r));
                        c = gamma / (r * s);
                    }
                }
                QL_FIT_BARRIER();
                if (rotate && tx < 9) {
                    const T ai = A[9 * ci + tx], aj = A[9 * cj + tx];
                    const T ni = c * ai + s * aj, nj = c * aj - s * ai;
                    A[9 * ci + tx] = ni;
                    A[9 * cj + tx] = nj;
                    q1[tx] = ni * ni;
                    q2[tx] = nj * nj;
                }
                QL_FIT_BARRIER();
                if (rotate && tx < 4) {
                    q1[tx] += q1[tx + 4];
                    q2[tx] += q2[tx + 4];
                }
                QL_FIT_BARRIER();
                if (rotate && tx < 2) {
                    q1[tx] += q1[tx + 2];
                    q2[tx] += q2[tx + 2];
                }
                QL_FIT_BARRIER();
                if (rotate && tx == 0) {
                    d[ci] = q1[0] + (q1[1] + q1[8]);
                    d[cj] = q2[0] + (q2[1] + q2[8]);
                }
                if (rotate && tx < 9) {
                    const T vi = V[9 * ci + tx], vj = V[9 * cj + tx];
                    V[9 * ci + tx] = c * vi + s * vj;
                    V[9 * cj + tx] = c * vj - s * vi;
                }
                QL_FIT_BARRIER();
            }
        }
    }
    if (tx != 0 || !write) return;
    QL_FIT_LOCAL const T *hn = V + 72;
    const T a = (T)n.ss, sd = (T)n.sd;
    const T axd = (T)(n.ss * n.xd), ayd = (T)(n.ss * n.yd), axs = (T)(n.ss * n.xs),
            ays = (T)(n.ss * n.ys);
    const T h8 = hn[8] - ays * hn[7] - axs * hn[6];
    out[0] = axd * hn[6] + a * hn[0] / sd;
    out[1] = axd * hn[7] + a * hn[1] / sd;
    out[2] = (T)n.xd * h8 + (hn[2] - ays * hn[1] - axs * hn[0]) / sd;
    out[3] = ayd * hn[6] + a * hn[3] / sd;
    out[4] = ayd * hn[7] + a * hn[4] / sd;
    out[5] = (T)n.yd * h8 + (hn[5] - ays * hn[4] - axs * hn[3]) / sd;
    out[6] = a * hn[6];
    out[7] = a * hn[7];
    out[8] = h8;
}

/* The squared transfer error of the pair (xsj, ysj) -> (xdj, ydj) under the
   transform h0 to h8 (by rows), the projection in T and the rest in single
   precision. */
QL_FIT_FN float ql_squared_error(T h0, T h1, T h2, T h3, T h4, T h5, T h6, T h7, T h8, float xsj,
                                 float ysj, float xdj, float ydj) {
    const T x = (T)xsj, y = (T)ysj;
    const float w = (float)(h6 * x + h7 * y + h8);
    const float px = (float)(h0 * x + h1 * y + h2) / w;
    const float py = (float)(h3 * x + h4 * y + h5) / w;
    const float ex = xdj - px, ey = ydj - py;
    return ex * ex + ey * ey;
}

#endif
