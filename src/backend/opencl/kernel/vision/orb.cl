/*
 * The per-feature kernels of the oriented binary feature detector: the
 * corner response, the rank keys, the ranking by counting and the gather of
 * the ranked features, the orientation by the intensity centroid and the
 * descriptor. The sampling pattern
 * (vision/orb_pattern.h) and the per-feature steps both libraries share
 * (vision/orb_rules.h) are embedded in front of this source. The three image
 * kernels give each feature one row of a 16 x 16 work-group: feature
 * get_global_id(0), lane get_local_id(1); the lanes' parts are summed by a
 * fixed tree in local memory. Images are dense: column c, row r at element
 * c * dims[0] + r from the record's offset.
 */
#define LANES 16

__constant int ref_pat[QL_ORB_PATTERN_LENGTH] = {QL_ORB_PATTERN_VALUES};

inline bool inside(uint x, uint y, long r, KParam info) {
    return ql_orb_inside(x, y, r, info.dims[0], info.dims[1]);
}

/* The sum of the 16 lanes' values of each feature of the group, returned to
   every lane; every work-item of the group must take part. */
inline float lane_sum(__local float *table, float v) {
    const int row = get_local_id(0) * LANES;
    const int lane = get_local_id(1);
    table[row + lane] = v;
    barrier(CLK_LOCAL_MEM_FENCE);
    for (int s = LANES / 2; s > 0; s >>= 1) {
        if (lane < s) table[row + lane] += table[row + lane + s];
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    const float sum = table[row];
    barrier(CLK_LOCAL_MEM_FENCE);
    return sum;
}

/* How far from every side a feature must lie to be scored. */
inline uint scored_reach(uint patch) {
    return ql_orb_half_diagonal(2.0f * floor((float)patch * 0.5f) + 1.0f);
}

/* Adds the derivatives' products at column a, row b of the block x block
   window around (x, y) (h = block / 2) to the sums. */
inline void block_gradient(__global const T *image, KParam iInfo, uint x, uint y, uint a, uint b,
                           int h, float *sxx, float *syy, float *sxy) {
    const long c = (long)x + (int)a - h;
    const long rr = (long)y + (int)b - h;
    ql_orb_gradient(image + iInfo.offset, iInfo.dims[0], c, rr, sxx, syy, sxy);
}

/* Moves column a, row b of a column-major window of side rows on by LANES
   positions: the next position of the same lane, without a division. */
inline void next_of_lane(uint *a, uint *b, uint rows) {
    *b += LANES;
    while (*b >= rows) {
        *b -= rows;
        ++*a;
    }
}

__kernel void harris_response(__global float *score, KParam sInfo, __global const float *xs,
                              KParam xInfo, __global const float *ys, KParam yInfo, uint n,
                              __global const T *image, KParam iInfo, uint block, float k,
                              uint patch) {
    __local float table[LANES * LANES];
    const uint f = get_global_id(0);
    float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    bool scored = false;
    if (f < n) {
        const uint x = ql_orb_pixel(xs[xInfo.offset + f]);
        const uint y = ql_orb_pixel(ys[yInfo.offset + f]);
        scored = inside(x, y, scored_reach(patch), iInfo);
        if (scored) {
            const int h = (int)(block / 2);
            for (uint p = get_local_id(1); p < block * block; p += LANES)
                block_gradient(image, iInfo, x, y, p / block, p % block, h, &sxx, &syy, &sxy);
        }
    }
    sxx = lane_sum(table, sxx);
    syy = lane_sum(table, syy);
    sxy = lane_sum(table, sxy);
    if (f < n && get_local_id(1) == 0)
        score[sInfo.offset + f] = ql_orb_response(sxx, syy, sxy, k, scored);
}

/* The tree of lane_sum over the 16 parts of one work-item. */
inline float parts_sum(float *t) {
    for (int s = LANES / 2; s > 0; s >>= 1)
        for (int l = 0; l < s; ++l) t[l] += t[l + s];
    return t[0];
}

/* harris_response for a CPU device, which runs barriers as loops over the
   work-items: one work-item per feature keeps the 16 lanes' parts itself,
   each gathering the same terms in the same order, and adds them by the
   same tree, so the responses are the same. */
__kernel void harris_response_items(__global float *score, KParam sInfo, __global const float *xs,
                                    KParam xInfo, __global const float *ys, KParam yInfo, uint n,
                                    __global const T *image, KParam iInfo, uint block, float k,
                                    uint patch) {
    const uint f = get_global_id(0);
    if (f >= n) return;
    float sxx[LANES], syy[LANES], sxy[LANES];
    for (int l = 0; l < LANES; ++l) sxx[l] = syy[l] = sxy[l] = 0.0f;
    const uint x = ql_orb_pixel(xs[xInfo.offset + f]);
    const uint y = ql_orb_pixel(ys[yInfo.offset + f]);
    const bool scored = inside(x, y, scored_reach(patch), iInfo);
    if (scored) {
        const int h = (int)(block / 2);
        /* Lane by lane, each lane's positions in order: the array's index
           is then fixed once the lanes are unrolled. */
        for (int l = 0; l < LANES; ++l) {
            uint a = l / block, b = l % block;
            for (uint p = l; p < block * block; p += LANES) {
                block_gradient(image, iInfo, x, y, a, b, h, &sxx[l], &syy[l], &sxy[l]);
                next_of_lane(&a, &b, block);
            }
        }
    }
    const float txx = parts_sum(sxx), tyy = parts_sum(syy), txy = parts_sum(sxy);
    score[sInfo.offset + f] = ql_orb_response(txx, tyy, txy, k, scored);
}

__kernel void keep_features(__global float *xOut, KParam xoInfo, __global float *yOut,
                            KParam yoInfo, __global const float *xIn, KParam xiInfo,
                            __global const float *yIn, KParam yiInfo, __global const uint *order,
                            KParam oInfo, uint n) {
    const uint f = get_global_id(0);
    if (f >= n) return;
    const uint i = order[oInfo.offset + f];
    xOut[xoInfo.offset + f] = xIn[xiInfo.offset + i];
    yOut[yoInfo.offset + f] = yIn[yiInfo.offset + i];
}

/* The rank key of each of the n corners of a level of d0 rows, a work-item
   per corner. */
__kernel void rank_keys(__global ulong *key, KParam kInfo, __global const float *response,
                        KParam rInfo, __global const float *xs, KParam xInfo,
                        __global const float *ys, KParam yInfo, uint n, uint d0) {
    const uint f = get_global_id(0);
    if (f >= n) return;
    const uint p = ql_orb_position(xs[xInfo.offset + f], ys[yInfo.offset + f], d0);
    key[kInfo.offset + f] = ql_orb_rank_key(response[rInfo.offset + f], p);
}

/* The features of rank below n among the found ones, each work-item one
   feature: its rank is how many keys are below its own (counted until n),
   and the feature of rank r lands at r in the score and the positions. */
__kernel void rank_features(__global float *score, KParam sInfo, __global float *xOut,
                            KParam xoInfo, __global float *yOut, KParam yoInfo,
                            __global const float *response, KParam rInfo, __global const ulong *key,
                            KParam kInfo, __global const float *xIn, KParam xiInfo,
                            __global const float *yIn, KParam yiInfo, uint found, uint n) {
    const uint i = get_global_id(0);
    if (i >= found) return;
    __global const ulong *keys = key + kInfo.offset;
    const ulong own = keys[i];
    uint rank = 0;
    /* A feature with n before it is not kept: no need to count on. */
    for (uint j = 0; j < found && rank < n; ++j) rank += keys[j] < own ? 1u : 0u;
    if (rank >= n) return;
    score[sInfo.offset + rank] = response[rInfo.offset + i];
    xOut[xoInfo.offset + rank] = xIn[xiInfo.offset + i];
    yOut[yoInfo.offset + rank] = yIn[yiInfo.offset + i];
}

/* rank_features for a CPU device and any number of corners, as one
   work-item (order_corners, corner_order.cl). */
__kernel void rank_sorted(__global float *score, KParam sInfo, __global float *xOut, KParam xoInfo,
                          __global float *yOut, KParam yoInfo, __global const float *response,
                          KParam rInfo, __global const float *xIn, KParam xiInfo,
                          __global const float *yIn, KParam yiInfo, uint found, uint n, uint d0,
                          __global ulong *keys, __global uint *order) {
    if (get_global_id(0) != 0) return;
    order_corners(score + sInfo.offset, xOut + xoInfo.offset, yOut + yoInfo.offset,
                  response + rInfo.offset, xIn + xiInfo.offset, yIn + yiInfo.offset, found, n, d0,
                  keys, order);
}

/* Whether the patch around (x, y) lies in the image. */
inline bool patch_fits(uint x, uint y, uint patch, KParam iInfo) {
    const uint r = patch / 2;
    const long far = (long)patch - 1 - r;
    return x >= r && y >= r && (long)x + far < iInfo.dims[1] && (long)y + far < iInfo.dims[0];
}

/* Adds the pixel at column a, row b of the patch around (x, y) to the
   moments. */
inline void patch_moments(__global const T *image, KParam iInfo, uint x, uint y, uint a, uint b,
                          uint patch, T *m01, T *m10) {
    const int r = (int)(patch / 2);
    ql_orb_moments(image + iInfo.offset, iInfo.dims[0], x, y, (int)a - r, (int)b - r, m01, m10);
}

__kernel void centroid_angle(__global float *orientation, KParam oInfo, __global const float *xs,
                             KParam xInfo, __global const float *ys, KParam yInfo, uint n,
                             __global const T *image, KParam iInfo, uint patch) {
    __local float table[LANES * LANES];
    const uint f = get_global_id(0);
    T m01 = (T)0, m10 = (T)0;
    bool fits = false;
    if (f < n) {
        const uint x = ql_orb_pixel(xs[xInfo.offset + f]);
        const uint y = ql_orb_pixel(ys[yInfo.offset + f]);
        fits = patch_fits(x, y, patch, iInfo);
        if (fits) {
            for (uint p = get_local_id(1); p < patch * patch; p += LANES)
                patch_moments(image, iInfo, x, y, p / patch, p % patch, patch, &m01, &m10);
        }
    }
    const float s01 = lane_sum(table, (float)m01);
    const float s10 = lane_sum(table, (float)m10);
    if (f < n && get_local_id(1) == 0)
        orientation[oInfo.offset + f] = fits ? atan2(s01, s10) : 0.0f;
}

/* centroid_angle for a CPU device: one work-item per feature keeps the 16
   lanes' moments itself and adds them by the same tree. */
/* The angle of centroid_angle_items of the feature at (x, y). */
inline float item_angle(uint x, uint y, __global const T *image, KParam iInfo, uint patch) {
    if (!patch_fits(x, y, patch, iInfo)) return 0.0f;
    float s01[LANES], s10[LANES];
    for (int l = 0; l < LANES; ++l) {
        T m01 = (T)0, m10 = (T)0;
        uint a = l / patch, b = l % patch;
        for (uint p = l; p < patch * patch; p += LANES) {
            patch_moments(image, iInfo, x, y, a, b, patch, &m01, &m10);
            next_of_lane(&a, &b, patch);
        }
        s01[l] = (float)m01;
        s10[l] = (float)m10;
    }
    const float t01 = parts_sum(s01);
    return atan2(t01, parts_sum(s10));
}

__kernel void centroid_angle_items(__global float *orientation, KParam oInfo,
                                   __global const float *xs, KParam xInfo, __global const float *ys,
                                   KParam yInfo, uint n, __global const T *image, KParam iInfo,
                                   uint patch) {
    const uint f = get_global_id(0);
    if (f >= n) return;
    const uint x = ql_orb_pixel(xs[xInfo.offset + f]);
    const uint y = ql_orb_pixel(ys[yInfo.offset + f]);
    orientation[oInfo.offset + f] = item_angle(x, y, image, iInfo, patch);
}

/* The descriptor of a feature whose patch turned by its angle stays in the
   image (0 otherwise): word w, or every word when w is 8. */
inline void describe(__global uint *desc, uint x, uint y, float angle, __global const T *image,
                     KParam iInfo, uint patch, uint first, uint end) {
    const bool fits = inside(x, y, ql_orb_half_diagonal((float)patch), iInfo);
    float cs = 0.0f, sn = 0.0f;
    if (fits) sn = sincos(angle, &cs);
    for (uint w = first; w < end; ++w)
        desc[w] =
            fits ? ql_orb_word(image + iInfo.offset, iInfo.dims[0], x, y, ref_pat, w, sn, cs) : 0u;
}

/* The position and size of a described feature at the input's scale. */
inline void rescale(__global float *xs, __global float *ys, __global float *size, uint x, uint y,
                    float scale, uint patch) {
    *xs = round((float)x * scale);
    *ys = round((float)y * scale);
    *size = (float)patch * scale;
}

/* Lane w < 8 of each feature makes descriptor word w from pairs 32 w ... 32 w
   + 31 (bit j from pair 32 w + j), so that no word is shared between lanes. */
__kernel void extract_orb(__global uint *desc, KParam dInfo, __global float *xs, KParam xInfo,
                          __global float *ys, KParam yInfo, __global const float *orientation,
                          KParam oInfo, __global float *size, KParam zInfo, uint n,
                          __global const T *image, KParam iInfo, float scale, uint patch) {
    const uint f = get_global_id(0);
    const uint w = get_local_id(1);
    uint x = 0, y = 0;
    if (f < n) {
        x = ql_orb_pixel(xs[xInfo.offset + f]);
        y = ql_orb_pixel(ys[yInfo.offset + f]);
    }
    barrier(CLK_GLOBAL_MEM_FENCE);
    if (f < n && w < 8)
        describe(desc + dInfo.offset + 8 * (long)f, x, y, orientation[oInfo.offset + f], image,
                 iInfo, patch, w, w + 1);
    /* Every lane has read the position before lane 0 rewrites it. */
    barrier(CLK_GLOBAL_MEM_FENCE);
    if (f < n && w == 0)
        rescale(xs + xInfo.offset + f, ys + yInfo.offset + f, size + zInfo.offset + f, x, y, scale,
                patch);
}

/* extract_orb for a CPU device: one work-item per feature makes its eight
   words, then rewrites its position. */
__kernel void extract_orb_items(__global uint *desc, KParam dInfo, __global float *xs, KParam xInfo,
                                __global float *ys, KParam yInfo, __global const float *orientation,
                                KParam oInfo, __global float *size, KParam zInfo, uint n,
                                __global const T *image, KParam iInfo, float scale, uint patch) {
    const uint f = get_global_id(0);
    if (f >= n) return;
    const uint x = ql_orb_pixel(xs[xInfo.offset + f]);
    const uint y = ql_orb_pixel(ys[yInfo.offset + f]);
    describe(desc + dInfo.offset + 8 * (long)f, x, y, orientation[oInfo.offset + f], image, iInfo,
             patch, 0, 8);
    rescale(xs + xInfo.offset + f, ys + yInfo.offset + f, size + zInfo.offset + f, x, y, scale,
            patch);
}

/* centroid_angle_items on image, then extract_orb_items on described, for a
   CPU device, one work-item per feature: one launch instead of two, the
   same steps in the same order for each feature. */
__kernel void angle_describe_items(__global float *orientation, KParam oInfo, __global uint *desc,
                                   KParam dInfo, __global float *xs, KParam xInfo,
                                   __global float *ys, KParam yInfo, __global float *size,
                                   KParam zInfo, uint n, __global const T *image, KParam iInfo,
                                   __global const T *described, KParam bInfo, float scale,
                                   uint patch) {
    const uint f = get_global_id(0);
    if (f >= n) return;
    const uint x = ql_orb_pixel(xs[xInfo.offset + f]);
    const uint y = ql_orb_pixel(ys[yInfo.offset + f]);
    const float angle = item_angle(x, y, image, iInfo, patch);
    orientation[oInfo.offset + f] = angle;
    describe(desc + dInfo.offset + 8 * (long)f, x, y, angle, described, bInfo, patch, 0, 8);
    rescale(xs + xInfo.offset + f, ys + yInfo.offset + f, size + zInfo.offset + f, x, y, scale,
            patch);
}
