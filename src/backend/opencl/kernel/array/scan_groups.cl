/*
 * The place of a work-group of a scan-shaped launch: groups_x groups along
 * range x for each index of dimension 2 (zid) and groups_y along range y for
 * each index of dimension 3 (wid); gx and gy are the group's own indexes
 * within those blocks.
 */
typedef struct {
    int zid, wid, gx, gy;
} ScanGroup;

ScanGroup scanGroup(uint groups_x, uint groups_y) {
    ScanGroup g;
    g.zid = get_group_id(0) / groups_x;
    g.wid = get_group_id(1) / groups_y;
    g.gx = get_group_id(0) - groups_x * g.zid;
    g.gy = get_group_id(1) - groups_y * g.wid;
    return g;
}
