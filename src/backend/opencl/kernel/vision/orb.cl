/*
 * The per-feature kernels of the oriented binary feature detector: the
 * corner response, the gather of the ranked features, the orientation by the
 * intensity centroid and the descriptor. The sampling pattern
 * (vision/orb_pattern.h) is embedded in front of this source. The three image
 * kernels give each feature one row of a 16 x 16 work-group: feature
 * get_global_id(0), lane get_local_id(1); the lanes' parts are summed by a
 * fixed tree in local memory. Images are dense: column c, row r at element
 * c * dims[0] + r from the record's offset.
 */
#define LANES 16

__constant int ref_pat[QL_ORB_PATTERN_LENGTH] = {QL_ORB_PATTERN_VALUES};

/* A feature coordinate as a pixel index: rounded, halves away from zero; a
   negative value or NaN gives 0. */
inline uint pixel_index(float v) {
    const float r = round(v);
    return r >= 0.0f ? (uint)r : 0u;
}

inline uint half_diagonal(float side) { return (uint)ceil(side * sqrt(2.0f) * 0.5f); }

inline bool inside(uint x, uint y, long r, KParam info) {
    return x >= r && y >= r && (long)x < info.dims[1] - r && (long)y < info.dims[0] - r;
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

__kernel void harris_response(__global float *score, KParam sInfo, __global const float *xs,
                              KParam xInfo, __global const float *ys, KParam yInfo, uint n,
                              __global const T *image, KParam iInfo, uint block, float k,
                              uint patch) {
    __local float table[LANES * LANES];
    const uint f = get_global_id(0);
    float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    bool scored = false;
    if (f < n) {
        const uint x = pixel_index(xs[xInfo.offset + f]);
        const uint y = pixel_index(ys[yInfo.offset + f]);
        const uint r = half_diagonal(2.0f * floor((float)patch * 0.5f) + 1.0f);
        scored = inside(x, y, r, iInfo);
        if (scored) {
            const long d0 = iInfo.dims[0];
            __global const T *data = image + iInfo.offset;
            const int h = (int)(block / 2);
            for (uint p = get_local_id(1); p < block * block; p += LANES) {
                const long c = (long)x + (int)(p / block) - h;
                const long rr = (long)y + (int)(p % block) - h;
                const float ix = (float)(data[(c + 1) * d0 + rr] - data[(c - 1) * d0 + rr]);
                const float iy = (float)(data[c * d0 + rr + 1] - data[c * d0 + rr - 1]);
                sxx = fma(ix, ix, sxx);
                syy = fma(iy, iy, syy);
                sxy = fma(ix, iy, sxy);
            }
        }
    }
    sxx = lane_sum(table, sxx);
    syy = lane_sum(table, syy);
    sxy = lane_sum(table, sxy);
    if (f < n && get_local_id(1) == 0) {
        float resp = 0.0f;
        if (scored) {
            const float tr = sxx + syy;
            const float det = sxx * syy - sxy * sxy;
            resp = det - (tr * tr) * k;
        }
        const float c = 0.001f;
        score[sInfo.offset + f] = resp * (c * c * c * c);
    }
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
    const uint x = pixel_index(xs[xInfo.offset + f]);
    const uint y = pixel_index(ys[yInfo.offset + f]);
    const uint r = half_diagonal(2.0f * floor((float)patch * 0.5f) + 1.0f);
    const bool scored = inside(x, y, r, iInfo);
    if (scored) {
        const long d0 = iInfo.dims[0];
        __global const T *data = image + iInfo.offset;
        const int h = (int)(block / 2);
        for (uint p = 0; p < block * block; ++p) {
            const int l = (int)(p % LANES);
            const long c = (long)x + (int)(p / block) - h;
            const long rr = (long)y + (int)(p % block) - h;
            const float ix = (float)(data[(c + 1) * d0 + rr] - data[(c - 1) * d0 + rr]);
            const float iy = (float)(data[c * d0 + rr + 1] - data[c * d0 + rr - 1]);
            sxx[l] = fma(ix, ix, sxx[l]);
            syy[l] = fma(iy, iy, syy[l]);
            sxy[l] = fma(ix, iy, sxy[l]);
        }
    }
    const float txx = parts_sum(sxx), tyy = parts_sum(syy), txy = parts_sum(sxy);
    float resp = 0.0f;
    if (scored) {
        const float tr = txx + tyy;
        const float det = txx * tyy - txy * txy;
        resp = det - (tr * tr) * k;
    }
    const float c = 0.001f;
    score[sInfo.offset + f] = resp * (c * c * c * c);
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

__kernel void centroid_angle(__global float *orientation, KParam oInfo, __global const float *xs,
                             KParam xInfo, __global const float *ys, KParam yInfo, uint n,
                             __global const T *image, KParam iInfo, uint patch) {
    __local float table[LANES * LANES];
    const uint f = get_global_id(0);
    T m01 = (T)0, m10 = (T)0;
    bool fits = false;
    if (f < n) {
        const uint x = pixel_index(xs[xInfo.offset + f]);
        const uint y = pixel_index(ys[yInfo.offset + f]);
        const uint r = patch / 2;
        const long far = (long)patch - 1 - r;
        fits = x >= r && y >= r && (long)x + far < iInfo.dims[1] && (long)y + far < iInfo.dims[0];
        if (fits) {
            const long d0 = iInfo.dims[0];
            __global const T *data = image + iInfo.offset;
            for (uint p = get_local_id(1); p < patch * patch; p += LANES) {
                const int a = (int)(p / patch) - (int)r, b = (int)(p % patch) - (int)r;
                const T v = data[((long)x + a) * d0 + (long)y + b];
                m01 += (T)b * v;
                m10 += (T)a * v;
            }
        }
    }
    const float s01 = lane_sum(table, (float)m01);
    const float s10 = lane_sum(table, (float)m10);
    if (f < n && get_local_id(1) == 0)
        orientation[oInfo.offset + f] = fits ? atan2(s01, s10) : 0.0f;
}

/* One pattern point turned by the angle whose sine and cosine are given, and
   the pixel there; a non-finite angle gives the image's first pixel. */
inline T turned_pixel(__global const T *data, long d0, uint x, uint y, int dx, int dy, float sn,
                      float cs) {
    const float ox = round((float)dx * cs - (float)dy * sn);
    const float oy = round((float)dx * sn + (float)dy * cs);
    if (isnan(ox) || isnan(oy)) return data[0];
    return data[((long)x + (int)ox) * d0 + (long)y + (int)oy];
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
        x = pixel_index(xs[xInfo.offset + f]);
        y = pixel_index(ys[yInfo.offset + f]);
    }
    barrier(CLK_GLOBAL_MEM_FENCE);
    if (f < n && w < 8) {
        uint word = 0;
        if (inside(x, y, half_diagonal((float)patch), iInfo)) {
            float cs;
            const float sn = sincos(orientation[oInfo.offset + f], &cs);
            __global const T *data = image + iInfo.offset;
            const long d0 = iInfo.dims[0];
            for (uint j = 0; j < 32; ++j) {
                const int p = 4 * (int)(32 * w + j);
                const T p1 = turned_pixel(data, d0, x, y, ref_pat[p], ref_pat[p + 1], sn, cs);
                const T p2 = turned_pixel(data, d0, x, y, ref_pat[p + 2], ref_pat[p + 3], sn, cs);
                word |= (p1 < p2 ? 1u : 0u) << j;
            }
        }
        desc[dInfo.offset + 8 * (long)f + w] = word;
    }
    /* Every lane has read the position before lane 0 rewrites it. */
    barrier(CLK_GLOBAL_MEM_FENCE);
    if (f < n && w == 0) {
        xs[xInfo.offset + f] = round((float)x * scale);
        ys[yInfo.offset + f] = round((float)y * scale);
        size[zInfo.offset + f] = (float)patch * scale;
    }
}
