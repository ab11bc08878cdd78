/*
 * Every image under each of ntransforms matrices (TRANSF_LEN floats each,
 * PERSPECTIVE 1 for 3 x 3 ones): one work-item per output pixel of one
 * matrix and one image set. Axis 0 holds blocksXPerImage groups per image
 * set; axis 1 the rows of all matrices one after another. With INVERSE 1
 * the matrices map output pixels to input positions, otherwise each
 * work-item inverts its own.
 */
__kernel void transform_kernel(__global T *d_out, KParam out, __global const T *d_in, KParam in,
                               __global const float *c_tmat, KParam tf, int nimages,
                               int ntransforms, int blocksXPerImage) {
    const int setId = get_group_id(0) / blocksXPerImage;
    const int blockIdx_x = get_group_id(0) - setId * blocksXPerImage;
    const long xx = get_local_id(0) + (long)blockIdx_x * get_local_size(0);
    const long yy = get_global_id(1);
    const long rows = out.dims[1];
    if (xx >= out.dims[0] || yy >= rows * ntransforms) return;
    const long t = yy / rows;
    const int y = (int)(yy - t * rows);
    __global const float *tmat_ptr = c_tmat + tf.offset + t * TRANSF_LEN;
    float m[9];
#if INVERSE
    for (int k = 0; k < TRANSF_LEN; ++k) m[k] = tmat_ptr[k];
#else
    ql_invert_transform(m, tmat_ptr, PERSPECTIVE);
#endif
    const long images = in.dims[2];
    const long first = (long)setId * nimages;
    const int limages = (int)(images - first < nimages ? images - first : nimages);
    __global T *optr = d_out + out.offset + (t * images + first) * out.strides[2];
    __global const T *iptr = d_in + in.offset + first * in.strides[2];
    sample_pixel(optr, out, iptr, in, m, (int)xx, y, limages, PERSPECTIVE);
}
