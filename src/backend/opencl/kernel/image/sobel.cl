/*
 * The 3 x 3 Sobel derivatives of every slice (dims 2 and 3 a batch): each
 * 16 x 16 work-group stages its pixels with a one-pixel border, zero
 * outside the slice, in local memory; the derivatives are formed in single
 * precision and stored through STORE (integers truncated toward zero and
 * limited to the s32 range).
 */

Ti load2LocalMem(__global const Ti *in, long dim0, long dim1, long gx, long gy, long inStride1,
                 long inStride0) {
    if (gx < 0 || gx >= dim0 || gy < 0 || gy >= dim1) return (Ti)0;
    return in[gx * inStride0 + gy * inStride1];
}

/* Axis 0 holds nBBS0 groups per slice of dim 2, axis 1 nBBS1 per slice of
   dim 3. */
__kernel void sobel3x3(__global To *dx, KParam dxInfo, __global To *dy, KParam dyInfo,
                       __global const Ti *in, KParam iInfo, __local Ti *localMem, int nBBS0,
                       int nBBS1) {
    const int lx = get_local_id(0), ly = get_local_id(1);
    const int side = get_local_size(0) + 2;
    const long b2 = get_group_id(0) / nBBS0, b3 = get_group_id(1) / nBBS1;
    const long x = (get_group_id(0) - b2 * nBBS0) * get_local_size(0) + lx;
    const long y = (get_group_id(1) - b3 * nBBS1) * get_local_size(1) + ly;
    in += iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    dx += b2 * dxInfo.strides[2] + b3 * dxInfo.strides[3];
    dy += b2 * dyInfo.strides[2] + b3 * dyInfo.strides[3];
    const long d0 = iInfo.dims[0], d1 = iInfo.dims[1];
    for (int b = ly; b < side; b += get_local_size(1))
        for (int a = lx; a < side; a += get_local_size(0))
            localMem[a + side * b] = load2LocalMem(in, d0, d1, x + a - lx - 1, y + b - ly - 1,
                                                   iInfo.strides[1], iInfo.strides[0]);
    barrier(CLK_LOCAL_MEM_FENCE);
    if (x >= d0 || y >= d1) return;
    __local const Ti *c = localMem + (lx + 1) + side * (ly + 1);
#define I(p, q) ((float)c[(p) + side * (q)])
    const float NW = I(-1, -1), SW = I(1, -1), NE = I(-1, 1), SE = I(1, 1);
    const float W = I(0, -1), E = I(0, 1), N = I(-1, 0), S = I(1, 0);
#undef I
    const float gx = ((NW + SW) - (NE + SE)) + 2.f * (W - E);
    const float gy = ((NW + NE) - (SW + SE)) + 2.f * (N - S);
    dx[y * dxInfo.strides[1] + x] = STORE(gx);
    dy[y * dyInfo.strides[1] + x] = STORE(gy);
}

/* The same derivatives at (x, y) of one slice, each value read through the
   slice's strides and zero outside it: the border pixels of the row form. */
void sobelAt(__global To *dx, __global To *dy, __global const Ti *in, long d0, long d1, long s0,
             long s1, long x, long y) {
#define I(p, q) ((float)load2LocalMem(in, d0, d1, x + (p), y + (q), s1, s0))
    const float NW = I(-1, -1), SW = I(1, -1), NE = I(-1, 1), SE = I(1, 1);
    const float W = I(0, -1), E = I(0, 1), N = I(-1, 0), S = I(1, 0);
#undef I
    const float gx = ((NW + SW) - (NE + SE)) + 2.f * (W - E);
    const float gy = ((NW + NE) - (SW + SE)) + 2.f * (N - S);
    dx[x] = STORE(gx);
    dy[x] = STORE(gy);
}

/* The form for a CPU device, which runs a work-group as a loop over its
   work-items: one work-item per row y (axis 0) of the slice on axis 1
   (b2 + d2 b3). A row with rows on both sides in a slice of packed rows
   reads its three source rows directly between its first and last pixel,
   in a loop without tests that the compiler turns into vector lanes; the
   other pixels go through sobelAt. Each pixel adds the same values in the
   same order as sobel3x3, so both forms give the same bits. */
__kernel void sobelRows(__global To *dxData, KParam dxInfo, __global To *dyData, KParam dyInfo,
                        __global const Ti *inData, KParam iInfo) {
    const long y = get_global_id(0);
    const long d0 = iInfo.dims[0], d1 = iInfo.dims[1];
    if (y >= d1) return;
    const long b = get_global_id(1);
    const long b2 = b % iInfo.dims[2], b3 = b / iInfo.dims[2];
    __global const Ti *in = inData + iInfo.offset + b2 * iInfo.strides[2] + b3 * iInfo.strides[3];
    __global To *dx =
        dxData + b2 * dxInfo.strides[2] + b3 * dxInfo.strides[3] + y * dxInfo.strides[1];
    __global To *dy =
        dyData + b2 * dyInfo.strides[2] + b3 * dyInfo.strides[3] + y * dyInfo.strides[1];
    const long s0 = iInfo.strides[0], s1 = iInfo.strides[1];
    if (y == 0 || y + 1 >= d1 || s0 != 1 || d0 < 3) {
        for (long x = 0; x < d0; ++x) sobelAt(dx, dy, in, d0, d1, s0, s1, x, y);
        return;
    }
    sobelAt(dx, dy, in, d0, d1, s0, s1, 0, y);
    __global const Ti *QL_RESTRICT up = in + (y - 1) * s1;
    __global const Ti *QL_RESTRICT mid = in + y * s1;
    __global const Ti *QL_RESTRICT down = in + (y + 1) * s1;
    __global To *QL_RESTRICT gxOut = dx;
    __global To *QL_RESTRICT gyOut = dy;
    for (long x = 1; x + 1 < d0; ++x) {
        const float NW = (float)up[x - 1], SW = (float)up[x + 1];
        const float NE = (float)down[x - 1], SE = (float)down[x + 1];
        const float W = (float)up[x], E = (float)down[x];
        const float N = (float)mid[x - 1], S = (float)mid[x + 1];
        const float gx = ((NW + SW) - (NE + SE)) + 2.f * (W - E);
        const float gy = ((NW + NE) - (SW + SE)) + 2.f * (N - S);
        gxOut[x] = STORE(gx);
        gyOut[x] = STORE(gy);
    }
    sobelAt(dx, dy, in, d0, d1, s0, s1, d0 - 1, y);
}
