/*
 * The template-matching map: one work-item per output element of a 16 x 16
 * tile, the slices along dimensions 2 and 3 folded into range dimensions 0
 * and 1. The term of each measure is the rule of image_rules.h, embedded in
 * front of this source; every element is read as outType.
 */
QL_DEFINE_MATCH_RULE(outType, , fabs)

/* The sums of the scale of LSAD and LSSD are in SumType: the map's type
   for floating input, compensated, and long for integer input, exact. */
QL_DEFINE_MATCH_SUM_RULE(SumType, )
QL_DEFINE_MATCH_SCALE_RULE(outType, )

/* The scale's sum of the n0 x n1 elements from p (steps s0 and s1), the
   window's and the template's alike: the same steps in the same order, so
   that a window equal to the template has its sum, a scale of exactly 1 and
   a map of exactly 0. */
outType scaleSum(__global const inType *p, dim_t s0, dim_t s1, dim_t n0, dim_t n1) {
    SumType hi = 0, lo = 0;
    for (dim_t j = 0; j < n1; ++j)
        for (dim_t i = 0; i < n0; ++i) ql_match_sum_add(&hi, &lo, (SumType)p[i * s0 + j * s1]);
    return (outType)ql_match_sum_of(hi, lo);
}

/* Floating input: whether the template's values sum to exactly 0. */
#ifdef EXACT_ZERO
#ifdef USE_DOUBLE
QL_DEFINE_MATCH_ZERO_RULE(double, , long, 66, 53, -1074)
#else
QL_DEFINE_MATCH_ZERO_RULE(float, , long, 10, 24, -149)
#endif
#endif

/* The template's sum for the scale: 0 where its values sum to exactly 0
   (so that it is compared unscaled), else scaleSum's. */
outType templateScaleSum(__global const inType *p, dim_t s0, dim_t s1, dim_t n0, dim_t n1) {
#ifdef EXACT_ZERO
    ql_match_exact exact;
    for (int k = 0; k < (int)(sizeof(exact.limb) / sizeof(exact.limb[0])); ++k) exact.limb[k] = 0;
    exact.finite = 1;
    for (dim_t j = 0; j < n1; ++j)
        for (dim_t i = 0; i < n0; ++i) ql_match_exact_add(&exact, p[i * s0 + j * s1]);
    if (ql_match_exact_zero(&exact)) return 0;
#endif
    return scaleSum(p, s0, s1, n0, n1);
}

/* The template's sum for the scale, once per call (one work-item). */
__kernel void templateSum(__global outType *sum, __global const inType *tData, KParam tInfo) {
    *sum = templateScaleSum(tData + tInfo.offset, tInfo.strides[0], tInfo.strides[1], tInfo.dims[0],
                            tInfo.dims[1]);
}

__kernel void matchTemplate(__global outType *out, KParam oInfo, __global const inType *sData,
                            KParam sInfo, __global const inType *tData, KParam tInfo,
                            __global const outType *tSum, int mType, int needMean, int scaled,
                            int nBBS0, int nBBS1) {
    const int b2 = get_group_id(0) / nBBS0;
    const int b3 = get_group_id(1) / nBBS1;
    const dim_t gx = get_local_id(0) + (dim_t)(get_group_id(0) - b2 * nBBS0) * get_local_size(0);
    const dim_t gy = get_local_id(1) + (dim_t)(get_group_id(1) - b3 * nBBS1) * get_local_size(1);
    if (gx >= sInfo.dims[0] || gy >= sInfo.dims[1]) return;
    const dim_t tDim0 = tInfo.dims[0], tDim1 = tInfo.dims[1];
    const dim_t sDim0 = sInfo.dims[0], sDim1 = sInfo.dims[1];
    __global const inType *s = sData + sInfo.offset + b2 * sInfo.strides[2] + b3 * sInfo.strides[3];
    __global const inType *t = tData + tInfo.offset;
    const outType area = (outType)(tDim0 * tDim1);
    /* LSAD and LSSD: r = the window's sum over the template's (tSum), the
       window's elements beyond the image skipped as the zeros they stand
       for. The zero-mean measures: both rounded means. */
    outType tMean = 0, wMean = 0, r = 1;
    if (scaled) {
        const dim_t n0 = min(tDim0, sDim0 - gx), n1 = min(tDim1, sDim1 - gy);
        r = ql_match_scale(scaleSum(s + gx * sInfo.strides[0] + gy * sInfo.strides[1],
                                    sInfo.strides[0], sInfo.strides[1], n0, n1),
                           *tSum);
    } else if (needMean) {
        for (dim_t j = 0; j < tDim1; ++j)
            for (dim_t i = 0; i < tDim0; ++i)
                tMean += (outType)t[i * tInfo.strides[0] + j * tInfo.strides[1]];
        tMean /= area;
        for (dim_t j = 0; j < tDim1; ++j)
            for (dim_t i = 0; i < tDim0; ++i)
                if (gx + i < sDim0 && gy + j < sDim1)
                    wMean += (outType)s[(gx + i) * sInfo.strides[0] + (gy + j) * sInfo.strides[1]];
        wMean /= area;
    }
    outType disparity = 0;
    if (mType <= 5) {
        for (dim_t j = 0; j < tDim1; ++j)
            for (dim_t i = 0; i < tDim0; ++i) {
                const outType sv =
                    gx + i < sDim0 && gy + j < sDim1
                        ? (outType)s[(gx + i) * sInfo.strides[0] + (gy + j) * sInfo.strides[1]]
                        : (outType)0;
                const outType tv = (outType)t[i * tInfo.strides[0] + j * tInfo.strides[1]];
                disparity += ql_match_term(mType, sv, tv, wMean, tMean, r);
            }
    }
    out[oInfo.offset + b2 * oInfo.strides[2] + b3 * oInfo.strides[3] + gy * oInfo.strides[1] + gx] =
        disparity;
}

#ifdef MTYPE
/* The same map for a CPU device, which runs a work-group as a loop over its
   work-items: one work-item per output row gy (axis 0) of slice b (axis 1),
   in runs of RUN outputs whose sums gather the terms in the order above, so
   every output gets the same sum; the measure MTYPE is a build option and
   runs whose windows lie inside the image skip the bounds tests, so that
   the loop over a run vectorises. */
#define RUN 32
__kernel void matchRows(__global outType *out, KParam oInfo, __global const inType *sData,
                        KParam sInfo, __global const inType *tData, KParam tInfo, int needMean,
                        int scaled) {
    const dim_t gy = get_global_id(0), b = get_global_id(1);
    const dim_t sDim0 = sInfo.dims[0], sDim1 = sInfo.dims[1];
    if (gy >= sDim1) return;
    const dim_t b2 = b % sInfo.dims[2], b3 = b / sInfo.dims[2];
    const dim_t tDim0 = tInfo.dims[0], tDim1 = tInfo.dims[1];
    const dim_t s0 = sInfo.strides[0], s1 = sInfo.strides[1];
    const dim_t t0 = tInfo.strides[0], t1 = tInfo.strides[1];
    __global const inType *s = sData + sInfo.offset + b2 * sInfo.strides[2] + b3 * sInfo.strides[3];
    __global const inType *t = tData + tInfo.offset;
    __global outType *o =
        out + oInfo.offset + b2 * oInfo.strides[2] + b3 * oInfo.strides[3] + gy * oInfo.strides[1];
    const outType area = (outType)(tDim0 * tDim1);
    /* The template's sum for the scale, once per work-item: a row of
       windows amortises it. */
    outType tMean = 0;
    const outType tSum = scaled ? templateScaleSum(t, t0, t1, tDim0, tDim1) : 0;
    if (needMean && !scaled) {
        for (dim_t j = 0; j < tDim1; ++j)
            for (dim_t i = 0; i < tDim0; ++i) tMean += (outType)t[i * t0 + j * t1];
        tMean /= area;
    }
    const bool rowsInside = gy + tDim1 <= sDim1;
    for (dim_t x0 = 0; x0 < sDim0; x0 += RUN) {
        const bool inside = rowsInside && x0 + RUN - 1 + tDim0 <= sDim0;
        outType wMean[RUN], r[RUN], acc[RUN];
        SumType hi[RUN], lo[RUN];
        for (int k = 0; k < RUN; ++k) {
            wMean[k] = 0;
            r[k] = 1;
            acc[k] = 0;
            hi[k] = 0;
            lo[k] = 0;
        }
        /* The scale's window sums in the steps of scaleSum, those of a run
           side by side; elements beyond the image are skipped. */
        if (scaled) {
            for (dim_t j = 0; j < tDim1; ++j)
                for (dim_t i = 0; i < tDim0; ++i) {
                    __global const inType *at = s + (x0 + i) * s0 + (gy + j) * s1;
                    if (inside) {
                        for (int k = 0; k < RUN; ++k)
                            ql_match_sum_add(&hi[k], &lo[k], (SumType)at[k * s0]);
                    } else {
                        for (int k = 0; k < RUN; ++k)
                            if (x0 + k + i < sDim0 && gy + j < sDim1)
                                ql_match_sum_add(&hi[k], &lo[k], (SumType)at[k * s0]);
                    }
                }
            for (int k = 0; k < RUN; ++k)
                r[k] = ql_match_scale((outType)ql_match_sum_of(hi[k], lo[k]), tSum);
        } else if (needMean) {
            for (dim_t j = 0; j < tDim1; ++j)
                for (dim_t i = 0; i < tDim0; ++i)
                    for (int k = 0; k < RUN; ++k)
                        if (x0 + k + i < sDim0 && gy + j < sDim1)
                            wMean[k] += (outType)s[(x0 + k + i) * s0 + (gy + j) * s1];
            for (int k = 0; k < RUN; ++k) wMean[k] /= area;
        }
        for (dim_t j = 0; j < tDim1; ++j) {
            __global const inType *line = s + (gy + j) * s1;
            const bool row = gy + j < sDim1;
            for (dim_t i = 0; i < tDim0; ++i) {
                const outType tv = (outType)t[i * t0 + j * t1];
                __global const inType *at = line + (x0 + i) * s0;
                if (inside) {
                    for (int k = 0; k < RUN; ++k)
                        acc[k] +=
                            ql_match_term(MTYPE, (outType)at[k * s0], tv, wMean[k], tMean, r[k]);
                } else {
                    for (int k = 0; k < RUN; ++k) {
                        const outType sv =
                            row && x0 + k + i < sDim0 ? (outType)at[k * s0] : (outType)0;
                        acc[k] += ql_match_term(MTYPE, sv, tv, wMean[k], tMean, r[k]);
                    }
                }
            }
        }
        const int m = (int)min((dim_t)RUN, sDim0 - x0);
        for (int k = 0; k < m; ++k) o[x0 + k] = acc[k];
    }
}
#endif
