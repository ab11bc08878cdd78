/*
 * The steps of a sort along lines around the device library's stable sorts,
 * in one program per element size: the positions 0..n-1, the line of each
 * sorted position and its place in its line (the line length is an
 * argument, so one program serves every length), and the gather of elements
 * by their bits (B, the unsigned type of the element's size). Offsets are in
 * elements.
 */
__kernel void sort_positions(__global uint *out, ulong outOffset, ulong n) {
    const ulong i = get_global_id(0);
    if (i < n) out[outOffset + i] = (uint)i;
}

__kernel void sort_line_of(__global uint *out, ulong outOffset, __global const uint *perm,
                           ulong permOffset, ulong n, uint len) {
    const ulong i = get_global_id(0);
    if (i < n) out[outOffset + i] = perm[permOffset + i] / len;
}

__kernel void sort_place_in_line(__global uint *out, ulong outOffset, __global const uint *perm,
                                 ulong permOffset, ulong n, uint len) {
    const ulong i = get_global_id(0);
    if (i < n) out[outOffset + i] = perm[permOffset + i] % len;
}

__kernel void sort_gather(__global B *out, ulong outOffset, __global const B *in, ulong inOffset,
                          __global const uint *map, ulong mapOffset, ulong n) {
    const ulong i = get_global_id(0);
    if (i < n) out[outOffset + i] = in[inOffset + map[mapOffset + i]];
}
