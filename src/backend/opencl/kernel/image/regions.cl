/*
 * Connected-component labelling of one d0 x d1 slice, labels of type T.
 * Work-groups of 16 x 16 cover tiles of 32 x 32 pixels: every work-item owns
 * the four pixels (lx + 16 i, ly + 16 j) of its tile, slot s = 2 i + j.
 * NO_LABEL is the value a background label (0) takes in a minimum, so that
 * it never wins; FULL_CONN joins the diagonal neighbours as well.
 */
#define BLOCK 16
#define TILE 32

inline T relabel(T a, T b) {
    const T za = a == (T)0 ? (T)NO_LABEL : a;
    const T zb = b == (T)0 ? (T)NO_LABEL : b;
    return zb < za ? zb : za;
}

/* The smallest of best and the labels around (x, y) in a w x h region read
   through AT(u, v), coordinates clamped into the region (a missing
   neighbour is the pixel itself). */
#ifdef FULL_CONN
#define CORNERS(AT)                        \
    best = relabel(best, AT(west, north)); \
    best = relabel(best, AT(east, north)); \
    best = relabel(best, AT(west, south)); \
    best = relabel(best, AT(east, south));
#else
#define CORNERS(AT)
#endif
#define LOWEST_AROUND(AT, x, y, w, h)                                   \
    {                                                                   \
        const int north = max((y), 1) - 1, south = min((y), (h)-2) + 1; \
        const int west = max((x), 1) - 1, east = min((x), (w)-2) + 1;   \
        best = relabel(best, AT((x), south));                           \
        best = relabel(best, AT(east, (y)));                            \
        best = relabel(best, AT(west, (y)));                            \
        best = relabel(best, AT((x), north));                           \
        CORNERS(AT)                                                     \
    }

/* Provisional labels: linear index + 1 for every foreground pixel, else 0. */
__kernel void initial_label(__global T *equiv, KParam eInfo, __global const char *bin,
                            KParam bInfo) {
    __global T *map = equiv + eInfo.offset;
    __global const char *img = bin + bInfo.offset;
    const long d0 = bInfo.dims[0], d1 = bInfo.dims[1];
    const long x0 = (long)get_group_id(0) * TILE + get_local_id(0);
    const long y0 = (long)get_group_id(1) * TILE + get_local_id(1);
    for (int s = 0; s < 4; ++s) {
        const long x = x0 + (s >> 1) * BLOCK, y = y0 + (s & 1) * BLOCK;
        if (x < d0 && y < d1) {
            const int n = (int)(y * d0 + x);
            map[n] = img[n] != 0 ? (T)(n + 1) : (T)0;
        }
    }
}

/* The work-group's vote: 1 when any work-item passes a non-zero flag. */
#define VOTE(flag, result)        \
    if (lid == 0) vote[0] = 0;    \
    barrier(CLK_LOCAL_MEM_FENCE); \
    if (flag) atomic_or(vote, 1); \
    barrier(CLK_LOCAL_MEM_FENCE); \
    result = vote[0];             \
    barrier(CLK_LOCAL_MEM_FENCE);

#define AT_MAP(u, v) map[(long)(v)*width + (u)]
#define AT_TILE(u, v) tile[(v)*TILE + (u)]

/* One propagation pass: every label is lowered to the smallest label around
   it in the image (and along the chain of labels that one names), then the
   tile settles in local memory. Stores 1 into changed[0] when it lowers any
   label; a pass that stores nothing leaves every region with one label, one
   plus the smallest linear index among its pixels. */
__kernel void update_equiv(__global T *equiv, KParam eInfo, __global int *changed) {
    __local T tile[TILE * TILE];
    __local int vote[1];
    __global T *map = equiv + eInfo.offset;
    const int width = (int)eInfo.dims[0], height = (int)eInfo.dims[1];
    const int lx = get_local_id(0), ly = get_local_id(1);
    const int lid = ly * BLOCK + lx;
    const long x0 = (long)get_group_id(0) * TILE, y0 = (long)get_group_id(1) * TILE;
    T labels[4];
    int write[4];
    int lowered = 0;
    for (int s = 0; s < 4; ++s) {
        const int cx = (s >> 1) * BLOCK + lx, cy = (s & 1) * BLOCK + ly;
        const long x = x0 + cx, y = y0 + cy;
        const T orig = (x < width && y < height) ? map[y * width + x] : (T)0;
        tile[cy * TILE + cx] = orig;
        T best = orig;
        write[s] = 0;
        if (orig != (T)0) {
            LOWEST_AROUND(AT_MAP, (int)x, (int)y, width, height)
            /* Follow the labels while they keep falling: entry L - 1 holds
               the current label of the pixel whose provisional label was L. */
            T last = orig;
            while (best < last) {
                last = best;
                best = map[(int)best - 1];
            }
            if (best != orig) {
                tile[cy * TILE + cx] = best;
                write[s] = 1;
                lowered = 1;
            }
        }
        labels[s] = best;
    }
    int again;
    VOTE(lowered, again)
    while (again) {
        lowered = 0;
        for (int s = 0; s < 4; ++s) {
            if (labels[s] != (T)0) {
                const int cx = (s >> 1) * BLOCK + lx, cy = (s & 1) * BLOCK + ly;
                T best = labels[s];
                LOWEST_AROUND(AT_TILE, cx, cy, TILE, TILE)
                if (best != labels[s]) {
                    labels[s] = best;
                    write[s] = 1;
                    lowered = 1;
                }
            }
        }
        VOTE(lowered, again)
        if (again) {
            for (int s = 0; s < 4; ++s) {
                const int cx = (s >> 1) * BLOCK + lx, cy = (s & 1) * BLOCK + ly;
                tile[cy * TILE + cx] = labels[s];
            }
            barrier(CLK_LOCAL_MEM_FENCE);
        }
    }
    for (int s = 0; s < 4; ++s) {
        if (write[s]) {
            const long x = x0 + (s >> 1) * BLOCK + lx, y = y0 + (s & 1) * BLOCK + ly;
            map[y * width + x] = labels[s];
            changed[0] = 1;
        }
    }
}

/* presence[v] for the label values v below entries, from the converged
   labels sorted ascending: 1 when v occurs, else 0; the background value 0
   counts always, so that an image without background numbers its one
   region 1 as well. */
inline int countUpTo(__global const T *sorted, int n, T v) {
    int start = 0;
    while (start < n) {
        const int i = start + (n - start) / 2;
        if (v < sorted[i])
            n = i;
        else
            start = i + 1;
    }
    return start;
}

__kernel void label_presence(__global T *presence, __global const T *sorted, int pixels,
                             int entries) {
    const int v = get_global_id(0);
    if (v >= entries) return;
    if (v == 0) {
        presence[0] = (T)1;
        return;
    }
    const int upTo = countUpTo(sorted, pixels, (T)v);
    const int below = countUpTo(sorted, pixels, (T)(v - 1));
    presence[v] = upTo > below ? (T)1 : (T)0;
}

/* Final numbers: table[L] for a foreground pixel of converged label L, 0 for
   background. */
__kernel void final_relabel(__global T *equiv, KParam eInfo, __global const char *bin, KParam bInfo,
                            __global const T *table) {
    __global T *map = equiv + eInfo.offset;
    __global const char *img = bin + bInfo.offset;
    const long d0 = bInfo.dims[0], d1 = bInfo.dims[1];
    const long x0 = (long)get_group_id(0) * TILE + get_local_id(0);
    const long y0 = (long)get_group_id(1) * TILE + get_local_id(1);
    for (int s = 0; s < 4; ++s) {
        const long x = x0 + (s >> 1) * BLOCK, y = y0 + (s & 1) * BLOCK;
        if (x < d0 && y < d1) {
            const int n = (int)(y * d0 + x);
            map[n] = img[n] != 0 ? table[(int)map[n]] : (T)0;
        }
    }
}
