#!/usr/bin/env python3
"""Checks, or writes, the pinned let-through counts of the race stage.

Run:  scripts/race_counts.py --check|--write [--table FILE] --races DIR GROUP...

DIR holds the race stage's logs (scripts/race_stage.sh): for each GROUP (a
gtest filter of RACE_TESTS) and pass, DIR/<run>.passed, <run> the group with
/ and * made - and +, then .gpu or .cpu, a line "kernel count" for each
kernel whose reports scripts/race_reports.awk let through. The table
scripts/race_let_through.txt (or FILE) holds a line "GROUP PASS KERNEL COUNT" for each
such kernel of each group and pass (a kernel without a line: none let
through). --check fails when a count of the groups given differs from the
table's; --write replaces the table's lines of those groups by the counts
of DIR and keeps the others.
"""
import os
import sys

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "race_let_through.txt")
PASSES = ("gpu", "cpu")
HEADER = """\
# The reports of data races that the race stage lets through (see
# scripts/race_reports.awk), per group of RACE_TESTS, pass and kernel: a
# line "GROUP PASS KERNEL COUNT" for each kernel with any. The stage fails
# when a run's counts differ from these. After a change of the joining
# kernels or their tests, write the lines of the groups concerned anew with
#   scripts/race_stage.sh --write-counts GROUP...
# (build/host built; every group when none is named) and commit them.
"""


def read_table(table):
    counts = {}
    if not os.path.exists(table):
        return counts
    with open(table) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            group, forms, kernel, count = line.split()
            counts[(group, forms, kernel)] = int(count)
    return counts


def read_runs(races, groups):
    """{(group, pass, kernel): count} of the runs; a list of problems."""
    counts, problems = {}, []
    for group in groups:
        for forms in PASSES:
            run = group.replace("/", "-").replace("*", "+") + "." + forms
            path = os.path.join(races, run + ".passed")
            if not os.path.exists(path):
                problems.append("no let-through counts %s for %s in the %s pass" % (path, group, forms))
                continue
            with open(path) as f:
                for line in f:
                    if line.strip():
                        kernel, count = line.split()
                        counts[(group, forms, kernel)] = int(count)
    return counts, problems


def main(argv):
    args = argv[1:]
    table = TABLE
    if len(args) > 2 and args[1] == "--table":
        table = args[2]
        del args[1:3]
    if len(args) < 4 or args[0] not in ("--check", "--write") or args[1] != "--races":
        sys.exit(__doc__)
    write, races, groups = args[0] == "--write", args[2], args[3:]
    pinned = read_table(table)
    found, problems = read_runs(races, groups)
    if write and not problems:
        kept = {k: v for k, v in pinned.items() if k[0] not in groups}
        kept.update(found)
        with open(table, "w") as f:
            f.write(HEADER)
            for key in sorted(kept):
                f.write("%s %s %s %d\n" % (key + (kept[key],)))
        print("race counts: wrote the lines of %d groups to %s" % (len(groups), table))
        return 0
    for key in sorted(set(pinned) | set(found)):
        if key[0] not in groups:
            continue
        want, got = pinned.get(key, 0), found.get(key, 0)
        if want != got:
            problems.append("%s with the %s forms: %d reports of %s let through, where %d are "
                            "pinned" % (key[0], key[1], got, key[2], want))
    for p in problems:
        print("race counts: " + p)
    if problems:
        print("race counts: after a change of the joining kernels that is meant, write the counts "
              "anew: scripts/race_stage.sh --write-counts GROUP...")
        return 1
    print("race counts: the let-through counts of the %d groups are the pinned ones" % len(groups))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
