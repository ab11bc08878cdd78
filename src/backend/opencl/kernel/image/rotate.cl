/*
 * Rotation of every plane by one matrix (output pixel to input position):
 * one work-item per output pixel of an image set of up to nimages images of
 * dimension 2; axis 0 holds blocksXPerImage groups per image set, axis 1
 * blocksYPerImage groups per image of dimension 3.
 */
typedef struct {
    float tmat[6];
} tmat_t;

__kernel void rotate_kernel(__global T *d_out, KParam out, __global const T *d_in, KParam in,
                            tmat_t t, int nimages, int blocksXPerImage, int blocksYPerImage) {
    const int setId = get_group_id(0) / blocksXPerImage;
    const int blockIdx_x = get_group_id(0) - setId * blocksXPerImage;
    const int batch = get_group_id(1) / blocksYPerImage;
    const int blockIdx_y = get_group_id(1) - batch * blocksYPerImage;
    const int xx = get_local_id(0) + blockIdx_x * get_local_size(0);
    const int yy = get_local_id(1) + blockIdx_y * get_local_size(1);
    if (xx >= out.dims[0] || yy >= out.dims[1]) return;
    const long first = (long)setId * nimages;
    const int limages = (int)(out.dims[2] - first < nimages ? out.dims[2] - first : nimages);
    __global T *optr = d_out + out.offset + first * out.strides[2] + batch * out.strides[3];
    __global const T *iptr = d_in + in.offset + first * in.strides[2] + batch * in.strides[3];
    float m[6];
    for (int k = 0; k < 6; ++k) m[k] = t.tmat[k];
    sample_pixel(optr, out, iptr, in, m, xx, yy, limages, 0);
}

/* The same rotation for a CPU device, which runs a work-group as a loop over
   its work-items: one work-item per piece of up to piece pixels of an output
   row (axis 0: the pieces of row 0, then of row 1, ...) of one image
   (axis 1, the images of dimensions 2 and 3 one after another), its pixels
   in a loop along the row. */
__kernel void rotate_rows(__global T *QL_RESTRICT d_out, KParam out,
                          __global const T *QL_RESTRICT d_in, KParam in, tmat_t t, int piece) {
    const long pieces = (out.dims[0] + piece - 1) / piece;
    const long id = get_global_id(0);
    if (id >= out.dims[1] * pieces) return;
    const long y = id / pieces;
    const int x0 = (int)(id - y * pieces) * piece;
    const int x1 = (int)min((long)x0 + piece, out.dims[0]);
    const long b = get_global_id(1);
    const long b2 = b % out.dims[2], b3 = b / out.dims[2];
    __global T *orow =
        d_out + out.offset + b2 * out.strides[2] + b3 * out.strides[3] + y * out.strides[1];
    __global const T *src = d_in + in.offset + b2 * in.strides[2] + b3 * in.strides[3];
    sample_row(orow, x0, x1, src, in, t.tmat[0], t.tmat[1], t.tmat[2], t.tmat[3], t.tmat[4],
               t.tmat[5], (int)y);
}
