/* One input copied into the output with its element (x, y, z, w) at
   (x + o0, y + o1, z + o2, w + o3). Each group covers 256 x 32 input
   elements of one matrix. */
__kernel void join_kernel(__global T *d_out, const KParam out, __global const T *d_in,
                          const KParam in, const long o0, const long o1, const long o2,
                          const long o3, const int blocksPerMatX, const int blocksPerMatY) {
    const BatchBlock b = batchBlock(blocksPerMatX, blocksPerMatY);
    if (b.z >= in.dims[2] || b.w >= in.dims[3]) return;
    for (long iy = b.y; iy < in.dims[1]; iy += b.incy) {
        for (long ix = b.x; ix < in.dims[0]; ix += b.incx) {
            d_out[elementOffset(out, ix + o0, iy + o1, b.z + o2, b.w + o3)] =
                d_in[elementOffset(in, ix, iy, b.z, b.w)];
        }
    }
}
