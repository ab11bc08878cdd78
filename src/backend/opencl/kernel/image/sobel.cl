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
