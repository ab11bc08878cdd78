/*
 * The means along dimension DIM from their sums, one work-item per line
 * (array/statistics_means.hpp), each as lineMean gives it
 * (statistics_means_line.cl, embedded in front after the rules it uses).
 */

/* The sums are dense, as out is: a line's sum is at its own index, and only
   a line taken again finds its elements in the input. */
__kernel void rescuedMeans(__global T *out, KParam oInfo, __global const T *sums, KParam sInfo,
                           __global const T *in, KParam iInfo) {
    const long line = get_global_id(0);
    const long d0 = oInfo.dims[0], d1 = oInfo.dims[1], d2 = oInfo.dims[2];
    if (line >= d0 * d1 * d2 * oInfo.dims[3]) return;
    const T s = sums[sInfo.offset + line];
    const long n = iInfo.dims[DIM];
    global T *o = out + oInfo.offset + line;
    if (finiteSum(s)) {
        *o = finiteMean(s, n);
        return;
    }
    /* Only a line taken again works out where its elements are. */
    const long i0 = line % d0, i1 = line / d0 % d1, i2 = line / (d0 * d1) % d2,
               i3 = line / (d0 * d1 * d2);
    __global const T *x = in + iInfo.offset + i0 * iInfo.strides[0] + i1 * iInfo.strides[1] +
                          i2 * iInfo.strides[2] + i3 * iInfo.strides[3];
    *o = rescuedLineMean(x, n, iInfo.strides[DIM]);
}
