/* Connected-component labelling by union-find label equivalence, which both
   libraries share, written in the language CUDA C++ and OpenCL C share. The
   CUDA kernels include this file, the OpenCL program has it embedded in
   front of its own text. Each defines before it:
     QL_REGIONS_FN   the qualifiers of a function of these rules
     QL_REGIONS_PTR  the address space of the buffers

   A slice of d0 x d1 pixels (pixel (x, y) at n = y d0 + x, foreground where
   bin[n] != 0) is labelled in passes, each a launch of its own:
     1. every row, one work-item each, links each pixel to the first pixel of
        its run (ql_regions_runs);
     2. strips of rows are joined pairwise, twice as many rows at each level:
        the work-item of the seam at row y unites the runs of rows y - 1 and
        y that touch (ql_regions_join_rows). The trees of the two strips it
        walks and links belong to it alone, so no two work-items ever touch
        one entry of parent, and no atomics are needed;
     3. every row finds the root of each of its pixels into root, without
        writing parent, and counts its roots (ql_regions_roots);
     4. one work-item turns the counts into each row's first number
        (ql_regions_scan);
     5. every row numbers its roots in memory order into parent
        (ql_regions_number);
     6. every pixel takes its root's number.
   A root is always the smallest index of its tree: a run starts at its
   smallest pixel and a union links the larger root under the smaller. So a
   region is numbered by the position of its first pixel in memory order
   among the regions' first pixels: 1, 2, ... The background entries of
   parent and root are never read. */
#ifndef QL_REGIONS_RULES_H
#define QL_REGIONS_RULES_H

/* The root of n's tree, parent left as it is. */
QL_REGIONS_FN int ql_regions_find(QL_REGIONS_PTR const int *parent, int n) {
    while (parent[n] != n) n = parent[n];
    return n;
}

/* The root of n's tree; every entry on the way is pointed at its
   grandparent, which keeps the trees shallow. */
QL_REGIONS_FN int ql_regions_find_halving(QL_REGIONS_PTR int *parent, int n) {
    while (parent[n] != n) {
        const int up = parent[parent[n]];
        parent[n] = up;
        n = up;
    }
    return n;
}

/* Joins the trees of a and b: the larger root goes under the smaller, to
   which a and b then point straight. */
QL_REGIONS_FN void ql_regions_unite(QL_REGIONS_PTR int *parent, int a, int b) {
    const int ra = ql_regions_find_halving(parent, a);
    const int rb = ql_regions_find_halving(parent, b);
    const int root = ra < rb ? ra : rb;
    parent[ra] = root;
    parent[rb] = root;
    parent[a] = root;
    parent[b] = root;
}

/* Pass 1 for row y: each foreground pixel points at the first pixel of its
   run. */
QL_REGIONS_FN void ql_regions_runs(QL_REGIONS_PTR int *parent, QL_REGIONS_PTR const char *bin,
                                   int d0, int y) {
    const int base = y * d0;
    int start = -1;
    for (int n = base; n < base + d0; ++n) {
        if (bin[n] == 0) {
            start = -1;
            continue;
        }
        if (start < 0) start = n;
        parent[n] = start;
    }
}

/* Pass 2 for the seam above row y (y >= 1): unites each foreground pixel of
   row y with the foreground pixels of row y - 1 it touches (with full, the
   diagonal ones too). A pixel whose left neighbour is foreground shares its
   run, which has already been united with what the two touch in common. */
QL_REGIONS_FN void ql_regions_join_rows(QL_REGIONS_PTR int *parent, QL_REGIONS_PTR const char *bin,
                                        int d0, int y, int full) {
    const int base = y * d0;
    for (int x = 0; x < d0; ++x) {
        const int n = base + x, up = n - d0;
        if (bin[n] == 0) continue;
        const int left = x > 0 && bin[n - 1] != 0;
        const int above = bin[up] != 0;
        if (!full) {
            if (above && !(left && bin[up - 1] != 0)) ql_regions_unite(parent, n, up);
            continue;
        }
        const int aboveRight = x + 1 < d0 && bin[up + 1] != 0;
        if (left) {
            /* The left pixel touches (x - 1, y - 1) and (x, y - 1). */
            if (aboveRight && !above) ql_regions_unite(parent, n, up + 1);
        } else if (above) {
            /* The run above holds the two diagonal neighbours too. */
            ql_regions_unite(parent, n, up);
        } else {
            if (x > 0 && bin[up - 1] != 0) ql_regions_unite(parent, n, up - 1);
            if (aboveRight) ql_regions_unite(parent, n, up + 1);
        }
    }
}

/* Pass 3 for row y: the root of every foreground pixel into root, found
   once for each run; returns the number of roots in the row. */
QL_REGIONS_FN int ql_regions_roots(QL_REGIONS_PTR int *root, QL_REGIONS_PTR const int *parent,
                                   QL_REGIONS_PTR const char *bin, int d0, int y) {
    const int base = y * d0;
    int roots = 0;
    for (int n = base; n < base + d0; ++n) {
        if (bin[n] == 0) continue;
        root[n] = n > base && bin[n - 1] != 0 ? root[n - 1] : ql_regions_find(parent, n);
        if (root[n] == n) ++roots;
    }
    return roots;
}

/* Pass 4: the counts of roots per row become the number of roots in the
   rows before each. */
QL_REGIONS_FN void ql_regions_scan(QL_REGIONS_PTR int *counts, int rows) {
    int before = 0;
    for (int y = 0; y < rows; ++y) {
        const int here = counts[y];
        counts[y] = before;
        before += here;
    }
}

/* Pass 5 for row y: the roots of the row, in order, get the numbers from
   first + 1 on, stored in parent. */
QL_REGIONS_FN void ql_regions_number(QL_REGIONS_PTR int *parent, QL_REGIONS_PTR const int *root,
                                     QL_REGIONS_PTR const char *bin, int d0, int y, int first) {
    const int base = y * d0;
    for (int n = base; n < base + d0; ++n)
        if (bin[n] != 0 && root[n] == n) parent[n] = ++first;
}

#endif
