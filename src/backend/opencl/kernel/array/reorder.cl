/* The output element (o0, o1, o2, o3) from the input element whose index
   along input dimension dk is ok. Each group covers 512 x 32 output elements
   of one matrix. */
__kernel void reorder_kernel(__global T *d_out, const KParam op, __global const T *d_in,
                             const KParam ip, const int d0, const int d1, const int d2,
                             const int d3, const int blocksPerMatX, const int blocksPerMatY) {
    const BatchBlock b = batchBlock(blocksPerMatX, blocksPerMatY);
    if (!inside(op, b.x, b.y, b.z, b.w)) return;
    long ids[4] = {0, 0, 0, 0};
    ids[d3] = b.w;
    ids[d2] = b.z;
    for (long oy = b.y; oy < op.dims[1]; oy += b.incy) {
        ids[d1] = oy;
        for (long ox = b.x; ox < op.dims[0]; ox += b.incx) {
            ids[d0] = ox;
            d_out[elementOffset(op, ox, oy, b.z, b.w)] =
                d_in[elementOffset(ip, ids[0], ids[1], ids[2], ids[3])];
        }
    }
}
