/*
 * HSV to RGB (isHSV2RGB defined) or RGB to HSV, one work-item per pixel of a
 * 16 x 16 tile; the images of the batch lie side by side along range
 * dimension 0, nBBS work-groups each. The rules are image_rules.h, embedded
 * in front of this source.
 */
#define TO_INT(x) convert_int_sat_rtz(x)
QL_DEFINE_HSV_RULES(T, , TO_INT)

__kernel void convert(__global T *out, KParam oInfo, __global const T *in, KParam iInfo, int nBBS) {
    const int batchId = get_group_id(0) / nBBS;
    const dim_t x = get_local_id(0) + (dim_t)(get_group_id(0) - batchId * nBBS) * get_local_size(0);
    const dim_t y = get_global_id(1);
    if (x >= oInfo.dims[0] || y >= oInfo.dims[1]) return;
    const dim_t i0 =
        iInfo.offset + x * iInfo.strides[0] + y * iInfo.strides[1] + batchId * iInfo.strides[3];
    const dim_t o0 = oInfo.offset + x + y * oInfo.strides[1] + batchId * oInfo.strides[3];
    const T a0 = in[i0];
    const T a1 = in[i0 + iInfo.strides[2]];
    const T a2 = in[i0 + 2 * iInfo.strides[2]];
    T c0, c1, c2;
#ifdef isHSV2RGB
    ql_hsv_to_rgb(a0, a1, a2, &c0, &c1, &c2);
#else
    ql_rgb_to_hsv(a0, a1, a2, &c0, &c1, &c2);
#endif
    out[o0] = c0;
    out[o0 + oInfo.strides[2]] = c1;
    out[o0 + 2 * oInfo.strides[2]] = c2;
}
