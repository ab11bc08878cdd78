/* The homography rules that both libraries' kernels share, written in the
   language CUDA C++ and OpenCL C share: which pair a uniform draw picks, the
   normalisation of a candidate's four pairs, the steps of the one-sided
   Jacobi decomposition that fits a candidate, the fit of one candidate by
   one thread alone, the transfer error of a pair, LMedS's inlier bound and the placing of a
   median among transfer errors. The CUDA kernels include this file, the
   OpenCL program has it embedded in front of its own text (where the fit
   that sixteen work-items share, the GPU form, uses the same steps). Each
   defines before it:
     QL_PAIR_FN        the qualifiers of a function of these rules
     QL_FIT_FN         the same for a function over the transform's element
                       type T (in CUDA a template over T, in OpenCL T is a
                       build option)
     QL_FIT_GLOBAL     the address space of the pairs, draws, transforms and
                       transfer errors
     QL_FIT_UNROLL     a request to unroll the loop that follows (or
                       nothing)
     QL_FIT_UNROLL_PAIRS
                       the same for the fit's loop over the first column
                       of its pairs (QL_FIT_UNROLL where it is not defined)
     QL_PAIR_SQRTF(x)  the single-precision square root
     QL_FLOAT_BITS(x), QL_BITS_FLOAT(u)
                       the bits of a float as an unsigned integer, and the
                       float of such bits
   and names the square root, absolute value and hypotenuse of T as both
   languages do (sqrt, fabs, hypot). */
#ifndef QL_HOMOGRAPHY_RULES_H
#define QL_HOMOGRAPHY_RULES_H

#ifndef QL_FIT_UNROLL_PAIRS
#define QL_FIT_UNROLL_PAIRS QL_FIT_UNROLL
#endif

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

/* Pair r, normalised by n: the source (u, v) and the destination (up, vp).
   Its two rows of the system, 2k and 2k + 1 for the candidate's k-th pair,
   are 0, 0, 0, -u, -v, -1, vp u, vp v, vp and u, v, 1, 0, 0, 0, -up u,
   -up v, -up. */
typedef struct {
    float u, v, up, vp;
} QlNormalisedPair;

QL_PAIR_FN QlNormalisedPair ql_normalised_pair(QlNormalisation n, QL_FIT_GLOBAL const float *xs,
                                               QL_FIT_GLOBAL const float *ys,
                                               QL_FIT_GLOBAL const float *xd,
                                               QL_FIT_GLOBAL const float *yd, unsigned r) {
    QlNormalisedPair p;
    p.u = n.ss * (xs[r] - n.xs);
    p.v = n.ss * (ys[r] - n.ys);
    p.up = n.sd * (xd[r] - n.xd);
    p.vp = n.sd * (yd[r] - n.yd);
    return p;
}

/* Writes the first eight entries of columns 0 to 8 of the candidate's k-th
   pair's two rows, 2k and 2k + 1 (see above), into A, entry (r, c) at
   A[cs c + rs r]. */
QL_FIT_FN void ql_pair_rows(T *A, unsigned cs, unsigned rs, QlNormalisedPair p, unsigned k) {
    T *a = A + rs * 2 * k, *b = A + rs * (2 * k + 1);
    a[0] = (T)0, a[cs] = (T)0, a[2 * cs] = (T)0;
    a[3 * cs] = (T)(-p.u), a[4 * cs] = (T)(-p.v), a[5 * cs] = (T)(-1);
    a[6 * cs] = (T)(p.vp * p.u), a[7 * cs] = (T)(p.vp * p.v), a[8 * cs] = (T)p.vp;
    b[0] = (T)p.u, b[cs] = (T)p.v, b[2 * cs] = (T)1;
    b[3 * cs] = (T)0, b[4 * cs] = (T)0, b[5 * cs] = (T)0;
    b[6 * cs] = (T)(-p.up * p.u), b[7 * cs] = (T)(-p.up * p.v), b[8 * cs] = (T)(-p.up);
}

/* The Jacobi sweeps of a fit. */
#define QL_FIT_SWEEPS 30

/* The rotation of the column pair whose inner product is gamma and whose
   squared norms are di and dj: false when the pair is orthogonal enough
   (|gamma| <= eps sqrt(di dj), or NaN) and is left as it is; otherwise
   c and s, c^2 + s^2 = 1, such that the lower-numbered column takes the
   larger norm. */
QL_FIT_FN bool ql_rotation(T gamma, T di, T dj, T eps, T *c, T *s) {
    if (!(fabs(gamma) > eps * sqrt(di * dj))) return false;
    const T y = di - dj;
    const T r = hypot((T)2 * gamma, y);
    if (y >= (T)0) {
        *c = sqrt((r + y) / ((T)2 * r));
        *s = gamma / (r * *c);
    } else {
        *s = sqrt((r - y) / ((T)2 * r));
        *c = gamma / (r * *s);
    }
    return true;
}

/* The squared norm of a rotated column from the squares q0 to q7 of its
   first eight entries (the ninth is zero), summed as the shared fit's tree
   sums them. */
QL_FIT_FN T ql_norm_of_squares(T q0, T q1, T q2, T q3, T q4, T q5, T q6, T q7) {
    return ((q0 + q4) + (q2 + q6)) + ((q1 + q5) + (q3 + q7));
}

/* Writes the transform whose normalised form is h (column 8 of V, read as
   the normalised matrix by rows) at out, the normalisation undone:
   H = Td^-1 * Hn * Ts. (The stores are marked for the OpenCL race stage:
   the CPU form's last work-item reads the winner's column that another
   one stored, after both counted themselves in.) */
QL_FIT_FN void ql_write_homography(QL_FIT_GLOBAL T *out, QlNormalisation n, T h0, T h1, T h2, T h3,
                                   T h4, T h5, T h6, T h7, T h8) {
    const T a = (T)n.ss, sd = (T)n.sd;
    const T axd = (T)(n.ss * n.xd), ayd = (T)(n.ss * n.yd), axs = (T)(n.ss * n.xs),
            ays = (T)(n.ss * n.ys);
    const T w = h8 - ays * h7 - axs * h6;
    out[0] = axd * h6 + a * h0 / sd;                        /* publishes */
    out[1] = axd * h7 + a * h1 / sd;                        /* publishes */
    out[2] = (T)n.xd * w + (h2 - ays * h1 - axs * h0) / sd; /* publishes */
    out[3] = ayd * h6 + a * h3 / sd;                        /* publishes */
    out[4] = ayd * h7 + a * h4 / sd;                        /* publishes */
    out[5] = (T)n.yd * w + (h5 - ays * h4 - axs * h3) / sd; /* publishes */
    out[6] = a * h6;                                        /* publishes */
    out[7] = a * h7;                                        /* publishes */
    out[8] = w;                                             /* publishes */
}

/* The fit of the candidate whose draws are col[0] to col[3] by one thread
   alone, its system in its own memory (on a CPU device, no barriers and
   no memory shared; on a GPU, registers and the local memory the cache
   holds). The steps are those of the fit sixteen lanes share, in the same
   order with the same operations, so both give the same bits: A (entry
   (r, c) at 8 c + r) holds the eight rows of the four pairs' equations,
   the ninth row of the system being zero, which every rotation keeps zero
   and whose terms add exact zeros to the inner products and norms; V
   (entry (r, c) at 9 c + r) starts as the identity. It runs the fixed
   QL_FIT_SWEEPS sweeps, so its cost does not depend on the data. The
   transform is written at out; eps is T's machine epsilon. A, V and d
   are the thread's storage of the system: QL_FIT_STORE (72 + 81 + 9)
   values, A at store, V at store + 72, d at store + 153. */
#define QL_FIT_STORE 162
QL_FIT_FN void ql_fit_homography_in(T *store, QL_FIT_GLOBAL T *out, QL_FIT_GLOBAL const float *xs,
                                    QL_FIT_GLOBAL const float *ys, QL_FIT_GLOBAL const float *xd,
                                    QL_FIT_GLOBAL const float *yd, QL_FIT_GLOBAL const float *col,
                                    unsigned nsamples, T eps) {
    const QlNormalisation n = ql_candidate_normalisation(xs, ys, xd, yd, col, nsamples);
    T *const A = store, *const V = store + 72, *const d = store + 153;
    QL_FIT_UNROLL
    for (unsigned k = 0; k < 4; ++k)
        ql_pair_rows(A, 8, 1, ql_normalised_pair(n, xs, ys, xd, yd, ql_pick_of(col[k], nsamples)),
                     k);
    QL_FIT_UNROLL
    for (unsigned c = 0; c < 9; ++c) {
        T s = (T)0;
        QL_FIT_UNROLL
        for (unsigned r = 0; r < 8; ++r) s += A[8 * c + r] * A[8 * c + r];
        d[c] = s;
        QL_FIT_UNROLL
        for (unsigned r = 0; r < 9; ++r) V[9 * c + r] = (T)(r == c ? 1 : 0);
    }
    for (unsigned sweep = 0; sweep < QL_FIT_SWEEPS; ++sweep) {
        QL_FIT_UNROLL_PAIRS
        for (unsigned ci = 0; ci < 8; ++ci) {
            QL_FIT_UNROLL
            for (unsigned cj = ci + 1; cj < 9; ++cj) {
                T gamma = (T)0;
                QL_FIT_UNROLL
                for (unsigned r = 0; r < 8; ++r) gamma += A[8 * ci + r] * A[8 * cj + r];
                T c, s;
                if (!ql_rotation(gamma, d[ci], d[cj], eps, &c, &s)) continue;
                T qi[8], qj[8];
                QL_FIT_UNROLL
                for (unsigned r = 0; r < 8; ++r) {
                    const T ai = A[8 * ci + r], aj = A[8 * cj + r];
                    const T ni = c * ai + s * aj, nj = c * aj - s * ai;
                    A[8 * ci + r] = ni;
                    A[8 * cj + r] = nj;
                    qi[r] = ni * ni;
                    qj[r] = nj * nj;
                }
                d[ci] = ql_norm_of_squares(qi[0], qi[1], qi[2], qi[3], qi[4], qi[5], qi[6], qi[7]);
                d[cj] = ql_norm_of_squares(qj[0], qj[1], qj[2], qj[3], qj[4], qj[5], qj[6], qj[7]);
                QL_FIT_UNROLL
                for (unsigned r = 0; r < 9; ++r) {
                    const T vi = V[9 * ci + r], vj = V[9 * cj + r];
                    V[9 * ci + r] = c * vi + s * vj;
                    V[9 * cj + r] = c * vj - s * vi;
                }
            }
        }
    }
    ql_write_homography(out, n, V[72], V[73], V[74], V[75], V[76], V[77], V[78], V[79], V[80]);
}

/* The same fit with its system in the thread's own private memory. */
QL_FIT_FN void ql_fit_homography_alone(QL_FIT_GLOBAL T *out, QL_FIT_GLOBAL const float *xs,
                                       QL_FIT_GLOBAL const float *ys, QL_FIT_GLOBAL const float *xd,
                                       QL_FIT_GLOBAL const float *yd,
                                       QL_FIT_GLOBAL const float *col, unsigned nsamples, T eps) {
    T store[QL_FIT_STORE];
    ql_fit_homography_in(store, out, xs, ys, xd, yd, col, nsamples, eps);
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

/* LMedS's bound on the squared transfer errors of its inliers, for n pairs
   whose least median transfer error is minMedian: (2.5 sigma)^2, sigma =
   max(1.4826 (1 + 5 / (n - 4)) minMedian, 1e-6), a NaN median giving the
   floor. */
QL_PAIR_FN float ql_lmeds_limit(float minMedian, unsigned n) {
    const float robust = 1.4826f * (1.0f + 5.0f / (float)(n - 4)) * minMedian;
    const float sigma = robust > 1e-6f ? robust : 1e-6f;
    return (2.5f * sigma) * (2.5f * sigma);
}

/* The order of transfer errors and medians: ascending, a NaN (from a
   degenerate candidate or a point the transform sends to infinity) after
   every number. */
QL_PAIR_FN bool ql_error_before(float a, float b) { return a < b || (b != b && a == a); }

/* The number of the n transfer errors at e below the error whose bits are
   key in the order above (transfer errors are never negative, so that
   their bits ascend with them; a key past infinity's stands for a NaN, and
   every number is below it): a count that the device's vector lanes run. */
QL_PAIR_FN unsigned ql_errors_below(QL_FIT_GLOBAL const float *e, unsigned n, unsigned key) {
    unsigned count = 0;
    if (key > 0x7f800000u) {
        for (unsigned j = 0; j < n; ++j) count += e[j] == e[j] ? 1u : 0u;
    } else {
        const float t = QL_BITS_FLOAT(key);
        for (unsigned j = 0; j < n; ++j) count += e[j] < t ? 1u : 0u;
    }
    return count;
}

/* Swaps the first of the n errors at e (but the one at skip) whose bits, a
   NaN's taken as key's, are key into position to. */
QL_PAIR_FN void ql_move_error(QL_FIT_GLOBAL float *e, unsigned n, unsigned key, unsigned to,
                              unsigned skip) {
    const bool nan = key > 0x7f800000u;
    const float v = QL_BITS_FLOAT(key);
    for (unsigned j = 0; j < n; ++j) {
        if (j == skip || !(nan ? e[j] != e[j] : e[j] == v)) continue;
        const float t = e[j];
        e[j] = e[to];
        e[to] = t;
        return;
    }
}

/* Reorders the n >= 1 transfer errors at e so that element n / 2 and, for
   even n, element n / 2 - 1 hold what an ascending sort in the order above
   would put there (the median's one or two values). The bits of element
   n / 2 are found from the highest down by counting the errors below each
   trial (32 counts over the errors, without branches); the other is the
   same value when fewer than n / 2 errors lie below it, else the largest
   error below it. */
QL_PAIR_FN void ql_place_median(QL_FIT_GLOBAL float *e, unsigned n) {
    const unsigned k = n / 2;
    unsigned key = 0;
    for (int b = 31; b >= 0; --b) {
        const unsigned trial = key | (1u << b);
        if (ql_errors_below(e, n, trial) <= k) key = trial;
    }
    if (key > 0x7f800000u) key = 0xffffffffu;
    ql_move_error(e, n, key, k, n);
    if (n % 2 != 0) return;
    unsigned lower = key;
    if (ql_errors_below(e, n, key) == k) {
        /* Every error below is a number, each at least zero. */
        const float v = QL_BITS_FLOAT(key);
        const bool nan = key > 0x7f800000u;
        float m = 0.0f;
        for (unsigned j = 0; j < n; ++j) {
            const float x = e[j];
            m = (nan ? x == x : x < v) && x > m ? x : m;
        }
        lower = QL_FLOAT_BITS(m);
    }
    ql_move_error(e, n, lower, k - 1, k);
}

#endif
