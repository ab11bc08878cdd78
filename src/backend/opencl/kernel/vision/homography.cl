/*
 * The homography kernels: candidate fitting, in two forms, RANSAC inlier
 * counts and their per-group best, LMedS transfer errors with their medians
 * placed, the least median per group and the LMedS inlier counts, and the
 * choice of each estimator's winner in one group. T is the
 * element type of the transforms (float or double), EPS its machine
 * epsilon; BLOCK work-items per group of the kernels that choose a best
 * candidate or count inliers; CPU_LANES candidates per work-item of the CPU
 * form of the fit.
 */
#ifdef USE_DOUBLE
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
#endif

#define MODELS 16
#define LANES 16

/* The GPU form of the fit: the candidate whose draws are col[0] to col[3],
   fitted by lane tx (0 to 15) of the candidate's row, so that every lane of
   the group calls it and passes every barrier. The row's memory holds V and
   A (9 x 9, by columns: entry (r, c) at 9 c + r), d (the nine column norms)
   and q1, q2 (sixteen partial sums each); lanes 0 to 8 each own one row of
   A and V in the rotations. The steps are the shared rules' (a sweep runs
   all 36 pairs, every lane deciding each rotation itself from the same
   data); lane 0 writes the transform at out when write holds. */
void fitHomographyShared(__global T *out, bool write, __local T *V, __local T *A, __local T *d,
                         __local T *q1, __local T *q2, uint tx, __global const float *xs,
                         __global const float *ys, __global const float *xd,
                         __global const float *yd, __global const float *col, uint nsamples) {
    const QlNormalisation n = ql_candidate_normalisation(xs, ys, xd, yd, col, nsamples);
    if (tx < 4) {
        const QlNormalisedPair p =
            ql_normalised_pair(n, xs, ys, xd, yd, ql_pick_of(col[tx], nsamples));
        const uint a = 2 * tx, b = 2 * tx + 1;
        A[a] = (T)0, A[9 + a] = (T)0, A[18 + a] = (T)0;
        A[27 + a] = (T)(-p.u), A[36 + a] = (T)(-p.v), A[45 + a] = (T)(-1);
        A[54 + a] = (T)(p.vp * p.u), A[63 + a] = (T)(p.vp * p.v), A[72 + a] = (T)p.vp;
        A[b] = (T)p.u, A[9 + b] = (T)p.v, A[18 + b] = (T)1;
        A[27 + b] = (T)0, A[36 + b] = (T)0, A[45 + b] = (T)0;
        A[54 + b] = (T)(-p.up * p.u), A[63 + b] = (T)(-p.up * p.v), A[72 + b] = (T)(-p.up);
    } else if (tx < 13) {
        A[9 * (tx - 4) + 8] = (T)0;
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (tx < 9) {
        T s = (T)0;
        for (uint r = 0; r < 9; ++r) s += A[9 * tx + r] * A[9 * tx + r];
        d[tx] = s;
        for (uint r = 0; r < 9; ++r) V[9 * tx + r] = (T)(r == tx ? 1 : 0);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint sweep = 0; sweep < QL_FIT_SWEEPS; ++sweep) {
        for (uint ci = 0; ci < 8; ++ci) {
            for (uint cj = ci + 1; cj < 9; ++cj) {
                T gamma = (T)0;
                for (uint r = 0; r < 9; ++r) gamma += A[9 * ci + r] * A[9 * cj + r];
                T c = (T)1, s = (T)0;
                const bool rotate = ql_rotation(gamma, d[ci], d[cj], (T)EPS, &c, &s);
                barrier(CLK_LOCAL_MEM_FENCE);
                if (rotate && tx < 9) {
                    const T ai = A[9 * ci + tx], aj = A[9 * cj + tx];
                    const T ni = c * ai + s * aj, nj = c * aj - s * ai;
                    A[9 * ci + tx] = ni;
                    A[9 * cj + tx] = nj;
                    q1[tx] = ni * ni;
                    q2[tx] = nj * nj;
                }
                barrier(CLK_LOCAL_MEM_FENCE);
                if (rotate && tx < 4) {
                    q1[tx] += q1[tx + 4];
                    q2[tx] += q2[tx + 4];
                }
                barrier(CLK_LOCAL_MEM_FENCE);
                if (rotate && tx < 2) {
                    q1[tx] += q1[tx + 2];
                    q2[tx] += q2[tx + 2];
                }
                barrier(CLK_LOCAL_MEM_FENCE);
                if (rotate && tx == 0) {
                    d[ci] = q1[0] + (q1[1] + q1[8]);
                    d[cj] = q2[0] + (q2[1] + q2[8]);
                }
                if (rotate && tx < 9) {
                    const T vi = V[9 * ci + tx], vj = V[9 * cj + tx];
                    V[9 * ci + tx] = c * vi + s * vj;
                    V[9 * cj + tx] = c * vj - s * vi;
                }
                barrier(CLK_LOCAL_MEM_FENCE);
            }
        }
    }
    if (tx != 0 || !write) return;
    ql_write_homography(out, n, V[72], V[73], V[74], V[75], V[76], V[77], V[78], V[79], V[80]);
}

/* The GPU form: a row of 16 work-items per candidate, 16 candidates per
   group. */
__kernel void buildHomographies(__global T *H, KParam hInfo, __global const float *xsData,
                                KParam xsInfo, __global const float *ysData, KParam ysInfo,
                                __global const float *xdData, KParam xdInfo,
                                __global const float *ydData, KParam ydInfo,
                                __global const float *rData, KParam rInfo, uint iterations,
                                uint nsamples, __local T *sh) {
    __local T acc1[MODELS * LANES];
    __local T acc2[MODELS * LANES];
    __local T norms[MODELS * 9];
    __global const float *xs = xsData + xsInfo.offset;
    __global const float *ys = ysData + ysInfo.offset;
    __global const float *xd = xdData + xdInfo.offset;
    __global const float *yd = ydData + ydInfo.offset;
    const uint tx = get_local_id(0), ty = get_local_id(1);
    const uint wanted = get_group_id(1) * MODELS + ty;
    /* Rows past the last candidate fit the last one again and write nothing,
       so that every work-item passes every barrier on defined data. */
    const uint i = wanted < iterations ? wanted : iterations - 1;
    __local T *V = sh + 81 * ty;
    __local T *A = sh + 81 * MODELS + 81 * ty;
    __local T *d = norms + 9 * ty;
    __local T *q1 = acc1 + LANES * ty;
    __local T *q2 = acc2 + LANES * ty;
    __global const float *col = rData + rInfo.offset + (size_t)rInfo.dims[0] * i;
    fitHomographyShared(H + hInfo.offset + (size_t)hInfo.dims[0] * i, wanted < iterations, V, A, d,
                        q1, q2, tx, xs, ys, xd, yd, col, nsamples);
}

/* The CPU form: a work-item per CPU_LANES candidates, candidate first + l
   in lane l of vectors of T (the lanes past the last candidate repeat it
   and write nothing), its system in private memory, no barriers. Each lane
   runs the steps of the shared rules' fit by one thread alone with the
   same operations in the same order, so the fit gives the same bits as the
   GPU form: a lane that does not rotate a pair keeps its columns and norms
   by selection.

   A sweep is a function of a lane's system alone (A, V and d, bit for
   bit), and after a dozen sweeps or so almost every system repeats itself
   exactly, with a period of a few sweeps: its rotations have become too
   small to change any bit, or they undo each other. The lanes' systems are
   kept every CYCLE_EVERY sweeps from sweep CYCLE_FROM; a lane whose system
   after sweep s has the bits of the one kept at sweep p repeats with period
   s - p from there, so after QL_FIT_SWEEPS sweeps it holds what it holds
   after sweep s + (QL_FIT_SWEEPS - s) mod (s - p). Its solution is taken
   at that sweep, and the sweeps end once every lane has its own: the same
   bits as the full fixed sweeps, in about two thirds of them. */
#define QL_CAT(a, b) a##b
#define QL_XCAT(a, b) QL_CAT(a, b)
typedef QL_XCAT(T, CPU_LANES) TV;
#ifdef USE_DOUBLE
typedef QL_XCAT(long, CPU_LANES) MV;
#define HYPOT_TINY 0x1p-1000
#else
typedef QL_XCAT(int, CPU_LANES) MV;
#define HYPOT_TINY 0x1p-100f
#endif
#ifdef USE_DOUBLE
#define AS_MV QL_XCAT(as_long, CPU_LANES)
#else
#define AS_MV QL_XCAT(as_int, CPU_LANES)
#endif
#define CYCLE_FROM 6
#define CYCLE_EVERY 4
#define VLOAD QL_XCAT(vload, CPU_LANES)
#define VSTORE QL_XCAT(vstore, CPU_LANES)

/* The hypotenuses r of x and y, those of the lanes where r is below
   HYPOT_TINY taken from the scalar hypot instead: a device's vector hypot
   may round results near the subnormal range otherwise than its scalar one
   (this one does below about 2^-114 in single precision and 2^-1012 in
   double, which a degenerate sample's rotations reach), and above them the
   two agree. */
TV lanesHypot(TV x, TV y) {
    const TV r = hypot(x, y);
    if (!any(r < (T)HYPOT_TINY)) return r;
    T rl[CPU_LANES], xl[CPU_LANES], yl[CPU_LANES];
    VSTORE(r, 0, rl);
    VSTORE(x, 0, xl);
    VSTORE(y, 0, yl);
    for (uint l = 0; l < CPU_LANES; ++l)
        if (rl[l] < (T)HYPOT_TINY) rl[l] = hypot(xl[l], yl[l]);
    return VLOAD(0, rl);
}

/* The fit of candidates first to first + CPU_LANES - 1 (those below
   iterations written) by the lanes of one work-item. */
void fitEach(__global T *H, KParam hInfo, __global const float *xs, __global const float *ys,
             __global const float *xd, __global const float *yd, __global const float *rData,
             KParam rInfo, uint first, uint iterations, uint nsamples) {
    /* The lanes' systems, entry e = 8 c + r of lane l at W e + l, then the
       lanes' solutions in the same way. */
    T lanes[72 * CPU_LANES];
    QlNormalisation norm[CPU_LANES];
    for (uint l = 0; l < CPU_LANES; ++l) {
        const uint i = min(first + l, iterations - 1);
        __global const float *col = rData + rInfo.offset + (size_t)rInfo.dims[0] * i;
        norm[l] = ql_candidate_normalisation(xs, ys, xd, yd, col, nsamples);
        for (uint k = 0; k < 4; ++k)
            ql_pair_rows(lanes + l, 8 * CPU_LANES, CPU_LANES,
                         ql_normalised_pair(norm[l], xs, ys, xd, yd, ql_pick_of(col[k], nsamples)),
                         k);
    }
    TV A[72], V[81], d[9];
    for (uint e = 0; e < 72; ++e) A[e] = VLOAD(0, lanes + CPU_LANES * e);
    for (uint c = 0; c < 9; ++c) {
        TV s = (TV)0;
        for (uint r = 0; r < 8; ++r) s += A[8 * c + r] * A[8 * c + r];
        d[c] = s;
        for (uint r = 0; r < 9; ++r) V[9 * c + r] = (TV)(r == c ? 1 : 0);
    }
    /* The system kept at sweep kept (none while kept is 0), each lane's
       last sweep (QL_FIT_SWEEPS until its repeat is found) and the
       solutions of the lanes that have reached theirs. */
    TV keptA[72], keptV[81], keptD[9], h[9];
    uint kept = 0;
    MV last = (MV)QL_FIT_SWEEPS;
    for (uint k = 0; k < 9; ++k) h[k] = (TV)0;
    for (uint sweep = 1;; ++sweep) {
        for (uint ci = 0; ci < 8; ++ci) {
            for (uint cj = ci + 1; cj < 9; ++cj) {
                TV gamma = (TV)0;
                for (uint r = 0; r < 8; ++r) gamma += A[8 * ci + r] * A[8 * cj + r];
                const TV di = d[ci], dj = d[cj];
                const MV rotate = fabs(gamma) > (T)EPS * sqrt(di * dj);
                if (!any(rotate)) continue;
                /* The rules' rotation, each lane taking the branch its sign
                   of y chooses: the square root gives c where y >= 0, s
                   elsewhere, and the quotient the other. */
                const TV y = di - dj;
                const TV r = lanesHypot((T)2 * gamma, y);
                const MV upper = y >= (T)0;
                const TV root = sqrt(select(r - y, r + y, upper) / ((T)2 * r));
                const TV other = gamma / (r * root);
                const TV c = select(other, root, upper), s = select(root, other, upper);
                TV qi[8], qj[8];
                for (uint k = 0; k < 8; ++k) {
                    const TV ai = A[8 * ci + k], aj = A[8 * cj + k];
                    const TV ni = c * ai + s * aj, nj = c * aj - s * ai;
                    A[8 * ci + k] = select(ai, ni, rotate);
                    A[8 * cj + k] = select(aj, nj, rotate);
                    qi[k] = ni * ni;
                    qj[k] = nj * nj;
                }
                /* ql_norm_of_squares, lane by lane. */
                const TV ni2 =
                    ((qi[0] + qi[4]) + (qi[2] + qi[6])) + ((qi[1] + qi[5]) + (qi[3] + qi[7]));
                const TV nj2 =
                    ((qj[0] + qj[4]) + (qj[2] + qj[6])) + ((qj[1] + qj[5]) + (qj[3] + qj[7]));
                d[ci] = select(di, ni2, rotate);
                d[cj] = select(dj, nj2, rotate);
                for (uint k = 0; k < 9; ++k) {
                    const TV vi = V[9 * ci + k], vj = V[9 * cj + k];
                    V[9 * ci + k] = select(vi, c * vi + s * vj, rotate);
                    V[9 * cj + k] = select(vj, c * vj - s * vi, rotate);
                }
            }
        }
        if (sweep == QL_FIT_SWEEPS) break;
        if (kept) {
            MV same = AS_MV(A[0]) == AS_MV(keptA[0]);
            for (uint e = 1; e < 72; ++e) same &= AS_MV(A[e]) == AS_MV(keptA[e]);
            for (uint e = 0; e < 81; ++e) same &= AS_MV(V[e]) == AS_MV(keptV[e]);
            for (uint e = 0; e < 9; ++e) same &= AS_MV(d[e]) == AS_MV(keptD[e]);
            const MV found = same & (last == (MV)QL_FIT_SWEEPS);
            if (any(found)) {
                const uint period = sweep - kept;
                const uint at = sweep + (QL_FIT_SWEEPS - sweep) % period;
                last = select(last, (MV)at, found);
            }
        }
        const MV now = last == (MV)sweep;
        if (any(now))
            for (uint k = 0; k < 9; ++k) h[k] = select(h[k], V[72 + k], now);
        if (!any(last > (MV)sweep)) break;
        if (sweep >= CYCLE_FROM && (sweep - CYCLE_FROM) % CYCLE_EVERY == 0) {
            for (uint e = 0; e < 72; ++e) keptA[e] = A[e];
            for (uint e = 0; e < 81; ++e) keptV[e] = V[e];
            for (uint e = 0; e < 9; ++e) keptD[e] = d[e];
            kept = sweep;
        }
    }
    /* The lanes that ran every sweep take the solution they hold. */
    const MV full = last == (MV)QL_FIT_SWEEPS;
    for (uint k = 0; k < 9; ++k) VSTORE(select(h[k], V[72 + k], full), 0, lanes + CPU_LANES * k);
    for (uint l = 0; l < CPU_LANES && first + l < iterations; ++l) {
        __private const T *h = lanes + l;
        ql_write_homography(H + hInfo.offset + (size_t)hInfo.dims[0] * (first + l), norm[l], h[0],
                            h[CPU_LANES], h[2 * CPU_LANES], h[3 * CPU_LANES], h[4 * CPU_LANES],
                            h[5 * CPU_LANES], h[6 * CPU_LANES], h[7 * CPU_LANES], h[8 * CPU_LANES]);
    }
}

__kernel void buildEachHomography(__global T *H, KParam hInfo, __global const float *xsData,
                                  KParam xsInfo, __global const float *ysData, KParam ysInfo,
                                  __global const float *xdData, KParam xdInfo,
                                  __global const float *ydData, KParam ydInfo,
                                  __global const float *rData, KParam rInfo, uint iterations,
                                  uint nsamples) {
    const uint first = get_global_id(0) * CPU_LANES;
    if (first >= iterations) return;
    fitEach(H, hInfo, xsData + xsInfo.offset, ysData + ysInfo.offset, xdData + xdInfo.offset,
            ydData + ydInfo.offset, rData, rInfo, first, iterations, nsamples);
}

typedef QL_XCAT(float, CPU_LANES) FV;
typedef QL_XCAT(int, CPU_LANES) IV;
#define CONVERT_FV QL_XCAT(convert_float, CPU_LANES)
#define CONVERT_IV QL_XCAT(convert_int, CPU_LANES)

/* RANSAC's counts of the candidates first to first + CPU_LANES - 1, which
   this work-item has just written to H, one per lane: the squared transfer
   error of each pair by the shared rules' operations in the same order
   (ql_squared_error), lane by lane, below thr * thr. */
void countEach(__global uint *counts, __global const T *H, KParam hInfo, __global const float *xs,
               __global const float *ys, __global const float *xd, __global const float *yd,
               uint first, uint iterations, uint nsamples, float thr) {
    T lanes[9 * CPU_LANES];
    for (uint l = 0; l < CPU_LANES; ++l) {
        __global const T *h =
            H + hInfo.offset + (size_t)hInfo.dims[0] * min(first + l, iterations - 1);
        for (uint k = 0; k < 9; ++k) lanes[CPU_LANES * k + l] = h[k];
    }
    const TV h0 = VLOAD(0, lanes), h1 = VLOAD(1, lanes), h2 = VLOAD(2, lanes);
    const TV h3 = VLOAD(3, lanes), h4 = VLOAD(4, lanes), h5 = VLOAD(5, lanes);
    const TV h6 = VLOAD(6, lanes), h7 = VLOAD(7, lanes), h8 = VLOAD(8, lanes);
    const float limit = thr * thr;
    IV inliers = (IV)0;
    for (uint j = 0; j < nsamples; ++j) {
        const TV x = (TV)((T)xs[j]), y = (TV)((T)ys[j]);
        const FV w = CONVERT_FV(h6 * x + h7 * y + h8);
        const FV px = CONVERT_FV(h0 * x + h1 * y + h2) / w;
        const FV py = CONVERT_FV(h3 * x + h4 * y + h5) / w;
        const FV ex = (FV)xd[j] - px, ey = (FV)yd[j] - py;
        /* 1 where the error is below the limit, 0 where it is not or is
           NaN (step is 1 unless its second argument is below the first),
           counted without a vector comparison, whose lanes the race
           checker's simulator widens wrongly. */
        inliers += CONVERT_IV((FV)1.0f - step((FV)limit, ex * ex + ey * ey));
    }
    int counted[CPU_LANES];
    QL_XCAT(vstore, CPU_LANES)(inliers, 0, counted);
    for (uint l = 0; l < CPU_LANES && first + l < iterations; ++l)
        counts[first + l] = (uint)counted[l]; /* publishes */
}

/* RANSAC's choice as ransacBest makes it, by one work-item alone: block by
   block of BLOCK candidates mostInliers's tree over a copy of the block's
   counts (each level's slots below the stride, in order, each taking its
   partner's entry only for a strictly larger count), then across the
   blocks the largest count, equal counts to the earliest block; the
   winner's column is copied to out and its count to inliers[0]. counts
   and H start at candidate 0. */
void chooseRansacAlone(__global T *out, KParam oInfo, __global uint *inliers, KParam iInfo,
                       __global const T *H, KParam hInfo, __global const uint *counts,
                       uint iterations) {
    uint sCount[BLOCK], sIdx[BLOCK];
    uint winner = 0, most = 0;
    for (uint first = 0; first < iterations; first += BLOCK) {
        for (uint t = 0; t < BLOCK; ++t) {
            const uint i = first + t;
            sCount[t] = i < iterations ? counts[i] : 0u; /* joins */
            sIdx[t] = i < iterations ? i : 0;
        }
        for (uint stride = BLOCK / 2; stride > 0; stride /= 2)
            for (uint t = 0; t < stride; ++t)
                if (sCount[t + stride] > sCount[t]) {
                    sCount[t] = sCount[t + stride];
                    sIdx[t] = sIdx[t + stride];
                }
        if (first == 0 || sCount[0] > most) {
            winner = sIdx[0];
            most = sCount[0];
        }
    }
    __global const T *h = H + (size_t)hInfo.strides[1] * winner;
    for (uint k = 0; k < 9; ++k) out[oInfo.offset + k] = h[k]; /* joins */
    inliers[iInfo.offset] = most;
}

/* The CPU form of ransacBest: the choice by one work-item. */
__kernel void ransacBestAlone(__global T *out, KParam oInfo, __global uint *inliers, KParam iInfo,
                              __global const T *H, KParam hInfo, __global const uint *counts,
                              KParam cInfo, uint iterations) {
    chooseRansacAlone(out, oInfo, inliers, iInfo, H + hInfo.offset, hInfo, counts + cInfo.offset,
                      iterations);
}

/* The CPU form of RANSAC's draws, fit, counts and choice in one launch:
   each work-item counts the inliers of the candidates it fitted, as
   inlierCounts counts them, and the last of them to count itself in
   (lastToCount, on the zeroed counter finished) makes ransacBest's choice. */
__kernel void buildAndCountEach(__global T *out, KParam oInfo, __global uint *inliers, KParam iInfo,
                                __global int *finished, __global T *H, KParam hInfo,
                                __global uint *counts, KParam cInfo, __global const float *xsData,
                                KParam xsInfo, __global const float *ysData, KParam ysInfo,
                                __global const float *xdData, KParam xdInfo,
                                __global const float *ydData, KParam ydInfo, __global float *rData,
                                KParam rInfo, uint draw, uint counter, uint lo, uint hi,
                                uint iterations, uint nsamples, float thr) {
    const uint first = get_global_id(0) * CPU_LANES;
    const uint items = (iterations + CPU_LANES - 1) / CPU_LANES;
    if (first >= iterations) return;
    /* With draw, the work-item first draws its candidates' columns of the
       draws (a fresh 4 x iterations array), the values the random
       program's launch of 4 iterations uniform values with these
       arguments puts there. */
    if (draw)
        for (uint i = first; i < min(first + CPU_LANES, iterations); ++i)
            for (uint k = 0; k < 4; ++k)
                rData[4 * i + k] =
                    (float)launchWord(4 * i + k, counter, lo, hi, RANDOM_GROUP, RANDOM_REPEAT) *
                    2.3283064365386963e-10f;
    __global const float *xs = xsData + xsInfo.offset;
    __global const float *ys = ysData + ysInfo.offset;
    __global const float *xd = xdData + xdInfo.offset;
    __global const float *yd = ydData + ydInfo.offset;
    fitEach(H, hInfo, xs, ys, xd, yd, rData, rInfo, first, iterations, nsamples);
    countEach(counts + cInfo.offset, H, hInfo, xs, ys, xd, yd, first, iterations, nsamples, thr);
    if (!lastToCount(finished, items)) return;
    chooseRansacAlone(out, oInfo, inliers, iInfo, H + hInfo.offset, hInfo, counts + cInfo.offset,
                      iterations);
}

/* The squared transfer error of pair j under the transform h (embedded
   rules). */
#define QL_ERROR_OF(h, j)                                                                       \
    ql_squared_error(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], xs[j], ys[j], xd[j], \
                     yd[j])

/* RANSAC: counts[i] receives the number of pairs whose squared transfer
   error under candidate i is below thr * thr, a work-item per candidate. */
__kernel void inlierCounts(__global uint *counts, KParam cInfo, __global const T *H, KParam hInfo,
                           __global const float *xsData, KParam xsInfo,
                           __global const float *ysData, KParam ysInfo,
                           __global const float *xdData, KParam xdInfo,
                           __global const float *ydData, KParam ydInfo, uint iterations,
                           uint nsamples, float thr) {
    __global const float *xs = xsData + xsInfo.offset;
    __global const float *ys = ysData + ysInfo.offset;
    __global const float *xd = xdData + xdInfo.offset;
    __global const float *yd = ydData + ydInfo.offset;
    const uint i = get_global_id(0);
    if (i >= iterations) return;
    __global const T *h = H + hInfo.offset + (size_t)hInfo.dims[0] * i;
    const T h0 = h[0], h1 = h[1], h2 = h[2], h3 = h[3], h4 = h[4], h5 = h[5], h6 = h[6], h7 = h[7],
            h8 = h[8];
    const float limit = thr * thr;
    uint inliers = 0;
    for (uint j = 0; j < nsamples; ++j)
        inliers +=
            ql_squared_error(h0, h1, h2, h3, h4, h5, h6, h7, h8, xs[j], ys[j], xd[j], yd[j]) < limit
                ? 1u
                : 0u;
    counts[cInfo.offset + i] = inliers;
}

/* The best of the BLOCK pairs (sCount, sIdx) of a group by mostInliers's
   tree, left in slot 0. */
void mostOfBlock(__local uint *sCount, __local uint *sIdx, uint t) {
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint stride = BLOCK / 2; stride > 0; stride /= 2) {
        if (t < stride && sCount[t + stride] > sCount[t]) {
            sCount[t] = sCount[t + stride];
            sIdx[t] = sIdx[t + stride];
        }
        barrier(CLK_LOCAL_MEM_FENCE);
    }
}

/* RANSAC: per group of BLOCK candidates, the largest of their counts and its
   candidate, by a tree over strides BLOCK / 2 to 1 in which a slot takes
   its partner's pair only for a strictly larger count. */
__kernel void mostInliers(__global uint *most, KParam mInfo, __global uint *best, KParam bInfo,
                          __global const uint *counts, KParam cInfo, uint iterations) {
    __local uint sCount[BLOCK];
    __local uint sIdx[BLOCK];
    const uint t = get_local_id(0), i = get_group_id(0) * BLOCK + t;
    sCount[t] = i < iterations ? counts[cInfo.offset + i] : 0u;
    sIdx[t] = i < iterations ? i : 0;
    mostOfBlock(sCount, sIdx, t);
    if (t == 0) {
        most[mInfo.offset + get_group_id(0)] = sCount[0];
        best[bInfo.offset + get_group_id(0)] = sIdx[0];
    }
}

/* LMedS: column i of err receives the transfer errors of every pair under
   candidate i, a work-item per candidate, with its median's values placed
   where a sort would put them. */
/* Column i of err filled with the transfer errors of every pair under
   candidate i, for the work-item of candidate i; 0 for a work-item past the
   candidates. */
__global float *errorColumn(__global float *err, KParam eInfo, __global const T *H, KParam hInfo,
                            __global const float *xsData, KParam xsInfo,
                            __global const float *ysData, KParam ysInfo,
                            __global const float *xdData, KParam xdInfo,
                            __global const float *ydData, KParam ydInfo, uint iterations,
                            uint nsamples) {
    __global const float *xs = xsData + xsInfo.offset;
    __global const float *ys = ysData + ysInfo.offset;
    __global const float *xd = xdData + xdInfo.offset;
    __global const float *yd = ydData + ydInfo.offset;
    const uint i = get_global_id(0);
    if (i >= iterations) return 0;
    __global const T *h = H + hInfo.offset + (size_t)hInfo.dims[0] * i;
    __global float *col = err + eInfo.offset + (size_t)eInfo.strides[1] * i;
    for (uint j = 0; j < nsamples; ++j) col[j] = sqrt(QL_ERROR_OF(h, j));
    return col;
}

__kernel void transferErrors(__global float *err, KParam eInfo, __global const T *H, KParam hInfo,
                             __global const float *xsData, KParam xsInfo,
                             __global const float *ysData, KParam ysInfo,
                             __global const float *xdData, KParam xdInfo,
                             __global const float *ydData, KParam ydInfo, uint iterations,
                             uint nsamples) {
    __global float *col = errorColumn(err, eInfo, H, hInfo, xsData, xsInfo, ysData, ysInfo, xdData,
                                      xdInfo, ydData, ydInfo, iterations, nsamples);
    if (col) ql_place_median(col, nsamples);
}

/* ql_errors_below with the errors read thirty-two at a time: the same
   count, in vector lanes with the loop's own steps spread over four
   vectors. */
uint errorsBelowByEights(__global const float *e, uint n, uint key) {
    const uint whole = n / 32;
    int8 lanes = (int8)0;
    uint count = 0;
    if (key > 0x7f800000u) {
        for (uint b = 0; b < whole; ++b) {
            const float8 v0 = vload8(4 * b, e), v1 = vload8(4 * b + 1, e);
            const float8 v2 = vload8(4 * b + 2, e), v3 = vload8(4 * b + 3, e);
            lanes -= ((v0 == v0) + (v1 == v1)) + ((v2 == v2) + (v3 == v3));
        }
        for (uint j = 32 * whole; j < n; ++j) count += e[j] == e[j] ? 1u : 0u;
    } else {
        const float t = as_float(key);
        for (uint b = 0; b < whole; ++b) {
            const float8 v0 = vload8(4 * b, e), v1 = vload8(4 * b + 1, e);
            const float8 v2 = vload8(4 * b + 2, e), v3 = vload8(4 * b + 3, e);
            lanes -= ((v0 < t) + (v1 < t)) + ((v2 < t) + (v3 < t));
        }
        for (uint j = 32 * whole; j < n; ++j) count += e[j] < t ? 1u : 0u;
    }
    const int4 fours = lanes.lo + lanes.hi;
    const int2 twos = fours.lo + fours.hi;
    return count + (uint)(twos.x + twos.y);
}

/* ql_move_error, each run of eight errors tested at once and only a run
   that holds the error searched lane by lane: the same first error moved. */
void moveErrorByEights(__global float *e, uint n, uint key, uint to, uint skip) {
    const bool nan = key > 0x7f800000u;
    const float v = as_float(key);
    for (uint j0 = 0; j0 < n; j0 += 8) {
        if (j0 + 8 <= n) {
            const float8 x = vload8(j0 / 8, e);
            if (!any(nan ? x != x : x == v)) continue;
        }
        for (uint j = j0; j < min(j0 + 8, n); ++j) {
            if (j == skip || !(nan ? e[j] != e[j] : e[j] == v)) continue;
            const float t = e[j];
            e[j] = e[to];
            e[to] = t;
            return;
        }
    }
}

/* ql_place_median with its counts and moves by the functions above and the
   largest error below the median's taken eight lanes at a time (errors are
   never negative and the ones taken never NaN, so fmax picks what the
   rules' comparison picks). */
void placeMedianByEights(__global float *e, uint n) {
    const uint k = n / 2;
    uint key = 0;
    for (int b = 31; b >= 0; --b) {
        const uint trial = key | (1u << b);
        if (errorsBelowByEights(e, n, trial) <= k) key = trial;
    }
    if (key > 0x7f800000u) key = 0xffffffffu;
    moveErrorByEights(e, n, key, k, n);
    if (n % 2 != 0) return;
    uint lower = key;
    if (errorsBelowByEights(e, n, key) == k) {
        const float v = as_float(key);
        const bool nan = key > 0x7f800000u;
        float8 lanes = (float8)0.0f;
        const uint whole = n / 8;
        for (uint b = 0; b < whole; ++b) {
            const float8 x = vload8(b, e);
            lanes = fmax(lanes, select((float8)0.0f, x, nan ? x == x : x < v));
        }
        float m = 0.0f;
        for (uint j = 8 * whole; j < n; ++j) {
            const float x = e[j];
            m = (nan ? x == x : x < v) && x > m ? x : m;
        }
        const float4 fours = fmax(lanes.lo, lanes.hi);
        const float2 twos = fmax(fours.lo, fours.hi);
        m = fmax(m, fmax(twos.x, twos.y));
        lower = as_uint(m);
    }
    moveErrorByEights(e, n, lower, k - 1, k);
}

/* The CPU form of transferErrors: the same errors, their median's values
   placed by counts read eight errors at a time. */
__kernel void transferErrorsEach(__global float *err, KParam eInfo, __global const T *H,
                                 KParam hInfo, __global const float *xsData, KParam xsInfo,
                                 __global const float *ysData, KParam ysInfo,
                                 __global const float *xdData, KParam xdInfo,
                                 __global const float *ydData, KParam ydInfo, uint iterations,
                                 uint nsamples) {
    __global float *col = errorColumn(err, eInfo, H, hInfo, xsData, xsInfo, ysData, ysInfo, xdData,
                                      xdInfo, ydData, ydInfo, iterations, nsamples);
    if (col) placeMedianByEights(col, nsamples);
}

/* LMedS: per group of BLOCK candidates, the least of their medians (read
   from the middle of each column of err) and its candidate, by a tree in
   which a slot takes its partner's pair only for a strictly earlier median
   in the order of the shared rules: a NaN gives way to any number. */
__kernel void leastMedian(__global float *median, KParam mInfo, __global uint *best, KParam bInfo,
                          __global const float *err, KParam eInfo, uint iterations) {
    __local float sMedian[BLOCK];
    __local uint sIdx[BLOCK];
    const uint t = get_local_id(0), i = get_group_id(0) * BLOCK + t;
    sMedian[t] = FLT_MAX;
    sIdx[t] = 0;
    if (i < iterations) {
        const uint n = (uint)eInfo.dims[0];
        __global const float *col = err + eInfo.offset + (size_t)eInfo.strides[1] * i;
        float m = col[n / 2];
        if (n % 2 == 0) m = (m + col[n / 2 - 1]) * 0.5f;
        sMedian[t] = m;
        sIdx[t] = i;
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint stride = BLOCK / 2; stride > 0; stride /= 2) {
        if (t < stride && ql_error_before(sMedian[t + stride], sMedian[t])) {
            sMedian[t] = sMedian[t + stride];
            sIdx[t] = sIdx[t + stride];
        }
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (t == 0) {
        median[mInfo.offset + get_group_id(0)] = sMedian[0];
        best[bInfo.offset + get_group_id(0)] = sIdx[0];
    }
}

__kernel void lmedsInliers(__global uint *counts, KParam cInfo, __global const T *bestData,
                           KParam hInfo, __global const float *xsData, KParam xsInfo,
                           __global const float *ysData, KParam ysInfo,
                           __global const float *xdData, KParam xdInfo,
                           __global const float *ydData, KParam ydInfo, float minMedian,
                           uint nsamples) {
    __local uint sCount[BLOCK];
    __local T sH[9];
    __global const float *xs = xsData + xsInfo.offset;
    __global const float *ys = ysData + ysInfo.offset;
    __global const float *xd = xdData + xdInfo.offset;
    __global const float *yd = ydData + ydInfo.offset;
    const uint t = get_local_id(0), j = get_group_id(0) * BLOCK + t;
    if (t < 9) sH[t] = bestData[hInfo.offset + t];
    barrier(CLK_LOCAL_MEM_FENCE);
    const float limit = ql_lmeds_limit(minMedian, nsamples);
    sCount[t] = j < nsamples && QL_ERROR_OF(sH, j) <= limit ? 1u : 0u;
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint stride = BLOCK / 2; stride > 0; stride /= 2) {
        if (t < stride) sCount[t] += sCount[t + stride];
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (t == 0) counts[cInfo.offset + get_group_id(0)] = sCount[0];
}

/* RANSAC's whole choice in one group of BLOCK work-items: block by block
   of BLOCK candidates mostInliers's tree, then across the blocks the
   largest count, equal counts to the earliest block; the winner's column
   is copied to out and its count to inliers[0]. */
__kernel void ransacBest(__global T *out, KParam oInfo, __global uint *inliers, KParam iInfo,
                         __global const T *H, KParam hInfo, __global const uint *counts,
                         KParam cInfo, uint iterations) {
    __local uint sCount[BLOCK];
    __local uint sIdx[BLOCK];
    __local uint winner[2];
    const uint t = get_local_id(0);
    for (uint first = 0; first < iterations; first += BLOCK) {
        const uint i = first + t;
        sCount[t] = i < iterations ? counts[cInfo.offset + i] : 0u;
        sIdx[t] = i < iterations ? i : 0;
        mostOfBlock(sCount, sIdx, t);
        if (t == 0 && (first == 0 || sCount[0] > winner[1])) {
            winner[0] = sIdx[0];
            winner[1] = sCount[0];
        }
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (t < 9) out[oInfo.offset + t] = H[hInfo.offset + (size_t)hInfo.strides[1] * winner[0] + t];
    if (t == 0) inliers[iInfo.offset] = winner[1];
}

/* LMedS's choice and count in one group of BLOCK work-items: the slots of
   medians and candidates that leastMedian left, run by run of run
   candidates (each run's blocks counted from its first), taken in order,
   only a strictly earlier median replacing the one held; the winner's
   column is copied to out and the pairs it maps within lmedsInliers's
   bound counted into inliers[0]. */
__kernel void lmedsBest(__global T *out, KParam oInfo, __global uint *inliers, KParam iInfo,
                        __global const T *H, KParam hInfo, __global const float *medians,
                        KParam mInfo, __global const uint *picks, KParam pInfo,
                        __global const float *xsData, KParam xsInfo, __global const float *ysData,
                        KParam ysInfo, __global const float *xdData, KParam xdInfo,
                        __global const float *ydData, KParam ydInfo, uint iterations, uint run,
                        uint nsamples) {
    __local uint sCount[BLOCK];
    __local T sH[9];
    __local uint sWinner;
    __local float sMedian;
    __global const float *xs = xsData + xsInfo.offset;
    __global const float *ys = ysData + ysInfo.offset;
    __global const float *xd = xdData + xdInfo.offset;
    __global const float *yd = ydData + ydInfo.offset;
    const uint t = get_local_id(0);
    if (t == 0) {
        uint slot = 0, winner = 0;
        float least = 0.0f;
        for (uint first = 0; first < iterations; first += run) {
            const uint blocks = (min(run, iterations - first) + BLOCK - 1) / BLOCK;
            for (uint b = 0; b < blocks; ++b, ++slot) {
                const float m = medians[mInfo.offset + slot];
                if (slot == 0 || ql_error_before(m, least)) {
                    least = m;
                    winner = first + picks[pInfo.offset + slot];
                }
            }
        }
        sWinner = winner;
        sMedian = least;
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (t < 9) sH[t] = H[hInfo.offset + (size_t)hInfo.strides[1] * sWinner + t];
    barrier(CLK_LOCAL_MEM_FENCE);
    if (t < 9) out[oInfo.offset + t] = sH[t];
    const float limit = ql_lmeds_limit(sMedian, nsamples);
    uint count = 0;
    for (uint j = t; j < nsamples; j += BLOCK) count += QL_ERROR_OF(sH, j) <= limit ? 1u : 0u;
    sCount[t] = count;
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint stride = BLOCK / 2; stride > 0; stride /= 2) {
        if (t < stride) sCount[t] += sCount[t + stride];
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (t == 0) inliers[iInfo.offset] = sCount[0];
}
