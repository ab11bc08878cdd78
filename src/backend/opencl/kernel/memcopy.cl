/*
 * Strided copy: gathers the elements of an array of any layout (a view with
 * an offset and arbitrary, possibly negative, strides) into a buffer that is
 * dense along dimension 0, one work-item per element.
 *
 * Dimensions 2 and 3 are folded into the group ids: along NDRange dimension 0
 * there are groups_0 groups for each index of dimension 2, along dimension 1
 * groups_1 groups for each index of dimension 3.
 */
typedef struct {
    dim_t dim[4];
} dims_t;

__kernel void memcopy_kernel(__global T *out, dims_t ostrides, __global const T *in, dims_t idims,
                             dims_t istrides, dim_t offset, int groups_0, int groups_1) {
    const int lid0 = get_local_id(0);
    const int lid1 = get_local_id(1);

    const int id2 = get_group_id(0) / groups_0;
    const int id3 = get_group_id(1) / groups_1;
    const int group_id_0 = get_group_id(0) - groups_0 * id2;
    const int group_id_1 = get_group_id(1) - groups_1 * id3;

    const int id0 = group_id_0 * get_local_size(0) + lid0;
    const int id1 = group_id_1 * get_local_size(1) + lid1;

    if (id0 < idims.dim[0] && id1 < idims.dim[1] && id2 < idims.dim[2] && id3 < idims.dim[3]) {
        in += offset + id3 * istrides.dim[3] + id2 * istrides.dim[2] + id1 * istrides.dim[1];
        out += id3 * ostrides.dim[3] + id2 * ostrides.dim[2] + id1 * ostrides.dim[1];
        out[id0] = in[id0 * istrides.dim[0]];
    }
}
