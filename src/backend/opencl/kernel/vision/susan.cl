/*
 * SUSAN corners of a dense idim0 x idim1 image of T. susan_responses gives
 * every pixel at [edge, d - edge) the response g - (summed similarity of the
 * pixels of the circle of radius RADIUS around it) when that sum is below g,
 * else 0, from a local tile of the 16 x 16 group and its apron;
 * non_maximal keeps the strict maxima of the 3 x 3 neighbourhood at
 * [edge + 1, d - edge - 2] (the neighbour maximum of vision/neighbour_rules.h,
 * embedded in front of this text), each claiming a slot of the counter.
 */
#define BLOCK 16

__kernel void susan_responses(__global T *out, __global const T *in, unsigned in_off,
                              unsigned idim0, unsigned idim1, float t, float g, unsigned edge,
                              __local T *tile) {
    const unsigned side = BLOCK + 2 * RADIUS;
    const unsigned tx = get_local_id(0), ty = get_local_id(1);
    const unsigned x0 = get_group_id(0) * BLOCK + edge, y0 = get_group_id(1) * BLOCK + edge;
    const unsigned x = x0 + tx, y = y0 + ty;
    __global const T *img = in + in_off;
    const T m0 = (x < idim0 && y < idim1) ? img[y * idim0 + x] : (T)0;
    for (unsigned b = ty; b < side; b += BLOCK) {
        const unsigned py = y0 - RADIUS + b;
        for (unsigned a = tx; a < side; a += BLOCK) {
            const unsigned px = x0 - RADIUS + a;
            tile[b * side + a] = (px < idim0 && py < idim1) ? img[py * idim0 + px] : m0;
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (x >= idim0 - edge || y >= idim1 - edge) return;
    const float c = (float)m0;
    const int r = RADIUS;
    float sum = 0.0f;
    for (int i = -r; i <= r; ++i) {
        for (int j = -r; j <= r; ++j) {
            if (i * i + j * j >= r * r) continue;
            const float m = (float)tile[((int)ty + r + j) * (int)side + (int)tx + r + i];
            sum += exp(-pown((m - c) / t, 6));
        }
    }
    const float resp = sum < g ? g - sum : 0.0f;
    out[y * idim0 + x] = (T)resp;
}

__kernel void non_maximal(__global float *x_out, __global float *y_out, __global float *resp_out,
                          __global unsigned *count, unsigned idim0, unsigned idim1,
                          __global const T *resp_in, unsigned edge, unsigned max_corners) {
    const unsigned r = edge + 1;
    const unsigned x = get_global_id(0) + r, y = get_global_id(1) + r;
    if (x >= idim0 - r || y >= idim1 - r) return;
    const T v = resp_in[y * idim0 + x];
    const T m = ql_neighbour_max(resp_in, idim0, x, y);
    if (!(v > m)) return;
    const unsigned slot = atomic_inc(count);
    if (slot < max_corners) {
        x_out[slot] = (float)x;
        y_out[slot] = (float)y;
        resp_out[slot] = (float)v;
    }
}
