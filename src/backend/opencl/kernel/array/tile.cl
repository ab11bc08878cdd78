/* Every output element from the input element at its index modulo the
   input's extents. Each group covers 512 x 32 output elements of one
   matrix. */
__kernel void tile_kernel(__global T *d_out, const KParam op, __global const T *d_in,
                          const KParam ip, const int blocksPerMatX, const int blocksPerMatY) {
    const BatchBlock b = batchBlock(blocksPerMatX, blocksPerMatY);
    if (!inside(op, b.x, b.y, b.z, b.w)) return;
    const long iz = b.z % ip.dims[2];
    const long iw = b.w % ip.dims[3];
    for (long oy = b.y; oy < op.dims[1]; oy += b.incy) {
        const long iy = oy % ip.dims[1];
        for (long ox = b.x; ox < op.dims[0]; ox += b.incx) {
            d_out[elementOffset(op, ox, oy, b.z, b.w)] =
                d_in[elementOffset(ip, ox % ip.dims[0], iy, iz, iw)];
        }
    }
}
