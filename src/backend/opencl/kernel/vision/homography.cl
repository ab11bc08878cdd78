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
    ql_fit_homography(H + hInfo.offset + (size_t)hInfo.dims[0] * i, wanted < iterations, V, A, d,
                      q1, q2, tx, xs, ys, xd, yd, col, nsamples, (T)EPS);
}

/* The squared transfer error of pair j under the transform h (embedded
   rules). */
#define QL_ERROR_OF(h, j)                                                                       \
    ql_squared_error(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], xs[j], ys[j], xd[j], \
                     yd[j])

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
