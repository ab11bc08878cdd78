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
