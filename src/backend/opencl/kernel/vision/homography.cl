/*
 * The homography kernels: candidate fitting with a work-group-cooperative
 * one-sided Jacobi decomposition (16 candidates per work-group, one per row
 * of 16 work-items), RANSAC scoring, LMedS transfer errors, medians and
 * inlier counts. T is the element type of the transforms (float or double),
 * EPS its machine epsilon; BLOCK work-items per group of the scoring
 * kernels.
 */
#ifdef USE_DOUBLE
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
#endif

#define MODELS 16
#define LANES 16
#define SWEEPS 30

/* The four pairs of candidate i, normalised (vision/homography_rules.h,
   embedded in front of this text). */
QlNormalisation normalisation(__global const float *xs, __global const float *ys,
                              __global const float *xd, __global const float *yd,
                              __global const float *col, uint nsamples) {
    const uint r0 = ql_pick_of(col[0], nsamples), r1 = ql_pick_of(col[1], nsamples),
               r2 = ql_pick_of(col[2], nsamples), r3 = ql_pick_of(col[3], nsamples);
    const QlQuad ax = {xs[r0], xs[r1], xs[r2], xs[r3]};
    const QlQuad ay = {ys[r0], ys[r1], ys[r2], ys[r3]};
    const QlQuad bx = {xd[r0], xd[r1], xd[r2], xd[r3]};
    const QlQuad by = {yd[r0], yd[r1], yd[r2], yd[r3]};
    return ql_normalisation(ax, ay, bx, by);
}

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
    const QlNormalisation n = normalisation(xs, ys, xd, yd, col, nsamples);
    if (tx < 4) {
        const uint r = ql_pick_of(col[tx], nsamples);
        const float u = n.ss * (xs[r] - n.xs), v = n.ss * (ys[r] - n.ys);
        const float up = n.sd * (xd[r] - n.xd), vp = n.sd * (yd[r] - n.yd);
        const uint a = 2 * tx, b = 2 * tx + 1;
        A[a] = (T)0, A[9 + a] = (T)0, A[18 + a] = (T)0;
        A[27 + a] = (T)(-u), A[36 + a] = (T)(-v), A[45 + a] = (T)(-1);
        A[54 + a] = (T)(vp * u), A[63 + a] = (T)(vp * v), A[72 + a] = (T)vp;
        A[b] = (T)u, A[9 + b] = (T)v, A[18 + b] = (T)1;
        A[27 + b] = (T)0, A[36 + b] = (T)0, A[45 + b] = (T)0;
        A[54 + b] = (T)(-up * u), A[63 + b] = (T)(-up * v), A[72 + b] = (T)(-up);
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
    for (uint sweep = 0; sweep < SWEEPS; ++sweep) {
        for (uint ci = 0; ci < 8; ++ci) {
            for (uint cj = ci + 1; cj < 9; ++cj) {
                T gamma = (T)0;
                for (uint r = 0; r < 9; ++r) gamma += A[9 * ci + r] * A[9 * cj + r];
                const T di = d[ci], dj = d[cj];
                const bool rotate = fabs(gamma) > (T)EPS * sqrt(di * dj);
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
    if (tx != 0 || wanted >= iterations) return;
    /* The solution is column 8 of V, read as the normalised matrix by rows;
       undo the normalisation: H = Td^-1 * Hn * Ts. */
    __local const T *hn = V + 72;
    const T a = (T)n.ss, sd = (T)n.sd;
    const T axd = (T)(n.ss * n.xd), ayd = (T)(n.ss * n.yd), axs = (T)(n.ss * n.xs),
            ays = (T)(n.ss * n.ys);
    __global T *out = H + hInfo.offset + (size_t)hInfo.dims[0] * i;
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

/* The squared transfer error of pair j under the transform h. */
float squaredError(T h0, T h1, T h2, T h3, T h4, T h5, T h6, T h7, T h8, float xsj, float ysj,
                   float xdj, float ydj) {
    const T x = (T)xsj, y = (T)ysj;
    const float w = (float)(h6 * x + h7 * y + h8);
    const float px = (float)(h0 * x + h1 * y + h2) / w;
    const float py = (float)(h3 * x + h4 * y + h5) / w;
    const float ex = xdj - px, ey = ydj - py;
    return ex * ex + ey * ey;
}

#define QL_ERROR_OF(h, j) \
    squaredError(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], xs[j], ys[j], xd[j], yd[j])

/* One work-item per candidate; per group, a tree over strides BLOCK / 2 to 1
   in which a slot takes its partner's pair only for a strictly larger
   count. */
__kernel void ransacScores(__global uint *counts, KParam cInfo, __global uint *best, KParam bInfo,
                           __global const T *H, KParam hInfo, __global const float *xsData,
                           KParam xsInfo, __global const float *ysData, KParam ysInfo,
                           __global const float *xdData, KParam xdInfo,
                           __global const float *ydData, KParam ydInfo, uint iterations,
                           uint nsamples, float thr) {
    __local uint sCount[BLOCK];
    __local uint sIdx[BLOCK];
    __global const float *xs = xsData + xsInfo.offset;
    __global const float *ys = ysData + ysInfo.offset;
    __global const float *xd = xdData + xdInfo.offset;
    __global const float *yd = ydData + ydInfo.offset;
    const uint t = get_local_id(0), i = get_group_id(0) * BLOCK + t;
    uint inliers = 0;
    if (i < iterations) {
        __global const T *h = H + hInfo.offset + (size_t)hInfo.dims[0] * i;
        const float limit = thr * thr;
        for (uint j = 0; j < nsamples; ++j)
            if (QL_ERROR_OF(h, j) < limit) ++inliers;
    }
    sCount[t] = inliers;
    sIdx[t] = i < iterations ? i : 0;
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint stride = BLOCK / 2; stride > 0; stride /= 2) {
        if (t < stride && sCount[t + stride] > sCount[t]) {
            sCount[t] = sCount[t + stride];
            sIdx[t] = sIdx[t + stride];
        }
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (t == 0) {
        counts[cInfo.offset + get_group_id(0)] = sCount[0];
        best[bInfo.offset + get_group_id(0)] = sIdx[0];
    }
}

__kernel void transferErrors(__global float *err, KParam eInfo, __global const T *H, KParam hInfo,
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
    if (i >= iterations) return;
    __global const T *h = H + hInfo.offset + (size_t)hInfo.dims[0] * i;
    __global float *col = err + eInfo.offset + (size_t)eInfo.strides[1] * i;
    for (uint j = 0; j < nsamples; ++j) col[j] = sqrt(QL_ERROR_OF(h, j));
}

/* Strict order of medians: ascending, a NaN (a degenerate candidate) after
   every number, so that a NaN in a slot gives way to any real median. */
bool before(float a, float b) { return a < b || (b != b && a == a); }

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
        if (t < stride && before(sMedian[t + stride], sMedian[t])) {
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
    const float sigma = fmax(1.4826f * (1.0f + 5.0f / (float)(nsamples - 4)) * minMedian, 1e-6f);
    const float limit = (2.5f * sigma) * (2.5f * sigma);
    sCount[t] = j < nsamples && QL_ERROR_OF(sH, j) <= limit ? 1u : 0u;
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint stride = BLOCK / 2; stride > 0; stride /= 2) {
        if (t < stride) sCount[t] += sCount[t + stride];
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (t == 0) counts[cInfo.offset + get_group_id(0)] = sCount[0];
}
