/* Circular shift: output index o reads input index o + dk, wrapped once
   (dk lies in 0..extent). Each group covers 128 x 32 output elements of one
   matrix. */
long wrapOnce(long i, long n) { return i < n ? i : i - n; }

__kernel void shift_kernel(__global T *d_out, const KParam op, __global const T *d_in,
                           const KParam ip, const long d0, const long d1, const long d2,
                           const long d3, const int blocksPerMatX, const int blocksPerMatY) {
    const BatchBlock b = batchBlock(blocksPerMatX, blocksPerMatY);
    if (!inside(op, b.x, b.y, b.z, b.w)) return;
    const long iz = wrapOnce(b.z + d2, op.dims[2]);
    const long iw = wrapOnce(b.w + d3, op.dims[3]);
    for (long oy = b.y; oy < op.dims[1]; oy += b.incy) {
        const long iy = wrapOnce(oy + d1, op.dims[1]);
        for (long ox = b.x; ox < op.dims[0]; ox += b.incx) {
            const long ix = wrapOnce(ox + d0, op.dims[0]);
            d_out[elementOffset(op, ox, oy, b.z, b.w)] = d_in[elementOffset(ip, ix, iy, iz, iw)];
        }
    }
}
