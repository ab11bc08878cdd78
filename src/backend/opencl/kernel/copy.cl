/*
 * Converting copy: writes every element of the output region from the input
 * element at the same four coordinates, scaled by a factor and converted from
 * inType to outType; with SAME_DIMS 0, elements outside the target region
 * trgt take default_value instead. Each work-item walks part of one output
 * row, loop_offset elements apart, and reads only the input elements at the
 * positions it writes, so input and output may be the same buffer.
 *
 * The conversion is the one every conversion of the library makes (see
 * kernel/convert.cl, built into this program ahead of this text).
 *
 * A factor of exactly 1 leaves the value untouched, so integers never pass
 * through single precision on a plain copy. The factor is a double for double
 * and double-complex inputs and a float otherwise (factorType).
 */
typedef struct {
    dim_t dim[4];
} dims_t;

#if defined(inType_double) || defined(inType_double2)
#define factorType double
#else
#define factorType float
#endif

inType scale(inType value, factorType factor) {
#if defined(inType_float2) || defined(inType_double2)
    return (inType)(value.x * factor, value.y * factor);
#elif defined(inType_float) || defined(inType_double)
    return value * factor;
#else
    return (inType)((float)value * factor);
#endif
}

// The conversion of kernel/convert.cl that the host names for this pair
// (CONVERT_FN), the one the fused kernels' conversion nodes call; the C
// conversion where none is named (the same type, or integer to integer).
#if defined(CONVERT_FN)
#define CONVERT(value) CONVERT_FN(value)
#else
#define CONVERT(value) ((outType)(value))
#endif

__kernel void copy(__global outType *dst, KParam oInfo, __global const inType *src, KParam iInfo,
                   outType default_value, factorType factor, dims_t trgt, int blk_x, int blk_y) {
    const uint lx = get_local_id(0);
    const uint ly = get_local_id(1);

    const uint gz = get_group_id(0) / blk_x;
    const uint gw = get_group_id(1) / blk_y;
    const uint blockIdx_x = get_group_id(0) - blk_x * gz;
    const uint blockIdx_y = get_group_id(1) - blk_y * gw;
    const uint gx = blockIdx_x * get_local_size(0) + lx;
    const uint gy = blockIdx_y * get_local_size(1) + ly;

    if (gy >= oInfo.dims[1] || gz >= oInfo.dims[2] || gw >= oInfo.dims[3]) return;

    src += gw * iInfo.strides[3] + gz * iInfo.strides[2] + gy * iInfo.strides[1] + iInfo.offset;
    dst += gw * oInfo.strides[3] + gz * oInfo.strides[2] + gy * oInfo.strides[1] + oInfo.offset;
    const dim_t istride0 = iInfo.strides[0];
    const dim_t ostride0 = oInfo.strides[0];

    const int loop_offset = get_local_size(0) * blk_x;
    const bool unscaled = factor == (factorType)1;
#if SAME_DIMS == 0
    const bool cond = gy < trgt.dim[1] && gz < trgt.dim[2] && gw < trgt.dim[3];
#endif

    for (int rep = gx; rep < oInfo.dims[0]; rep += loop_offset) {
        outType value = default_value;
#if SAME_DIMS == 0
        if (rep < trgt.dim[0] && cond)
#endif
        {
            const inType in = src[rep * istride0];
            value = unscaled ? CONVERT(in) : CONVERT(scale(in, factor));
        }
        dst[rep * ostride0] = value;
    }
}
