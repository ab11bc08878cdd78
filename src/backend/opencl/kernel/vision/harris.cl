/*
 * Harris corners of a dense d0 x d1 image of T: second_order_deriv forms the
 * products of the derivatives along both dimensions (centred inside,
 * one-sided at the ends); harris_responses the response det - k * trace^2 of
 * the smoothed products at [border, d - border); non_maximal keeps the
 * strict maxima of at least min_resp one pixel further in, each claiming a
 * candidate slot. The derivative, the products, the response
 * (vision/harris_rules.h) and the neighbour maximum (vision/neighbour_rules.h)
 * are the rules shared with the CUDA kernels, embedded in front of this text.
 */
__kernel void second_order_deriv(__global T *ixx_out, __global T *ixy_out, __global T *iyy_out,
                                 __global const T *in, unsigned in_off, unsigned d0, unsigned d1) {
    const unsigned i = get_global_id(0), j = get_global_id(1);
    if (i >= d0 || j >= d1) return;
    ql_harris_products(ixx_out, ixy_out, iyy_out, in + in_off, i, j, d0, d1);
}

__kernel void harris_responses(__global T *resp_out, unsigned idim0, unsigned idim1,
                               __global const T *ixx_in, __global const T *ixy_in,
                               __global const T *iyy_in, float k_thr, unsigned border_len) {
    const unsigned x = get_global_id(0) + border_len, y = get_global_id(1) + border_len;
    if (x >= idim1 - border_len || y >= idim0 - border_len) return;
    const unsigned at = x * idim0 + y;
    resp_out[at] = ql_harris_response(ixx_in[at], ixy_in[at], iyy_in[at], k_thr);
}

__kernel void non_maximal(__global float *x_out, __global float *y_out, __global float *resp_out,
                          __global unsigned *count, unsigned idim0, unsigned idim1,
                          __global const T *resp_in, float min_resp, unsigned border_len,
                          unsigned max_corners) {
    const unsigned r = border_len + 1;
    const unsigned x = get_global_id(0) + r, y = get_global_id(1) + r;
    if (x >= idim1 - r || y >= idim0 - r) return;
    const T v = resp_in[x * idim0 + y];
    const T m = ql_neighbour_max(resp_in, idim0, y, x);
    if (!(v > m && v >= (T)min_resp)) return;
    const unsigned slot = atomic_inc(count);
    if (slot < max_corners) {
        x_out[slot] = (float)x;
        y_out[slot] = (float)y;
        resp_out[slot] = (float)v;
    }
}
