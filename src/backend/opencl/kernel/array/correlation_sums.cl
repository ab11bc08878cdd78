/*
 * The four sums of the correlation coefficient in one reduction pass along
 * the columns x and y (each n x 1): sum dx^2, sum dy^2, sum dx dy and sum
 * e^2 for e = dy - dx b, of the deviations dx = ((x fx) - x0) - mx and
 * dy = ((y fy) - y0) - my (fx, x0, mx, fy, y0, my and b the one elements of
 * their pieces), into o0 to o3 at position groupId_x. Each sum is the pass reduce_first.cl makes
 * (not chunked) over the column of its products, as the evaluation of the product's expression
 * gives them: a work-group of DIMX work-items folds DIMX * repeat elements (each work-item every
 * DIMX-th one, element first, from 0), then halves its DIMX values to one. The values are taken one
 * operation a statement and never contracted, as the evaluated expression
 * stores each product before the sum adds it.
 */
#pragma OPENCL FP_CONTRACT OFF

/* The one element of a 1 x 1 piece. */
#define PIECE(name) const W name = name##Data[name##Info.offset]

kernel void correlation_sums_kernel(global W *o0, global W *o1, global W *o2, global W *o3,
                                    KParam oInfo, const global W *xData, KParam xInfo,
                                    const global W *yData, KParam yInfo, const global W *fxData,
                                    KParam fxInfo, const global W *x0Data, KParam x0Info,
                                    const global W *mxData, KParam mxInfo, const global W *fyData,
                                    KParam fyInfo, const global W *y0Data, KParam y0Info,
                                    const global W *myData, KParam myInfo, const global W *bData,
                                    KParam bInfo, uint repeat) {
    const uint lidx = get_local_id(0);
    const uint groupId_x = get_group_id(0);
    const long xid = (long)groupId_x * DIMX * repeat + lidx;
    xData += xInfo.offset;
    yData += yInfo.offset;
    PIECE(fx);
    PIECE(x0);
    PIECE(mx);
    PIECE(fy);
    PIECE(y0);
    PIECE(my);
    PIECE(b);

    local W s0[DIMX], s1[DIMX], s2[DIMX], s3[DIMX];

    const long lim = min(xid + (long)repeat * DIMX, (long)xInfo.dims[0]);
    W a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    for (long id = xid; id < lim; id += DIMX) {
        const W xf = xData[id] * fx;
        const W yf = yData[id] * fy;
        const W xd = xf - x0;
        const W yd = yf - y0;
        const W dx = xd - mx;
        const W dy = yd - my;
        const W xx = dx * dx;
        const W yy = dy * dy;
        const W xy = dx * dy;
        const W xb = dx * b;
        const W e = dy - xb;
        const W ee = e * e;
        a0 = xx + a0;
        a1 = yy + a1;
        a2 = xy + a2;
        a3 = ee + a3;
    }
    s0[lidx] = a0;
    s1[lidx] = a1;
    s2[lidx] = a2;
    s3[lidx] = a3;
    barrier(CLK_LOCAL_MEM_FENCE);

/* One halving step of the four sums' values, as reduce_first.cl halves one. */
#define HALVE(half)                                \
    {                                              \
        if (lidx < half) {                         \
            s0[lidx] = s0[lidx] + s0[lidx + half]; \
            s1[lidx] = s1[lidx] + s1[lidx + half]; \
            s2[lidx] = s2[lidx] + s2[lidx + half]; \
            s3[lidx] = s3[lidx] + s3[lidx + half]; \
        }                                          \
        barrier(CLK_LOCAL_MEM_FENCE);              \
    }

    if (DIMX == 256) HALVE(128)
    if (DIMX >= 128) HALVE(64)
    if (DIMX >= 64) HALVE(32)
    HALVE(16)
    HALVE(8)
    HALVE(4)
    HALVE(2)
    HALVE(1)
#undef HALVE

    if (lidx == 0) {
        o0[oInfo.offset + groupId_x] = s0[0];
        o1[oInfo.offset + groupId_x] = s1[0];
        o2[oInfo.offset + groupId_x] = s2[0];
        o3[oInfo.offset + groupId_x] = s3[0];
    }
}
