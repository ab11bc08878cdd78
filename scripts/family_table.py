#!/usr/bin/env python3
"""Writes the table of families into docs/architecture.md of a Quelor tree.

Run:  scripts/family_table.py [--check] [REPO]   (REPO defaults to the cwd;
rewrites the text between the two marker lines, or fails if they are missing;
with --check it writes nothing and fails when the table differs from what it
would write)

A family is an entry-point file of the function interface in a domain folder
(src/api/c/<domain>/<F>.cpp). Its files are those of the domain's folder at
each layer whose name is F or starts with F and "_" (tests: F_test.cpp and
the class interface's cpp_F_test.cpp), and the backends' and the core's
tests of that name (their folders hold every domain's). Its kind:
- library-backed when its shared entries call a library seam (the linear
  algebra's blas::/lapack:: or the FFT's fft::plan/execute), or a backend
  keeps an adapter of that name beside the domain;
- kernel when a backend has a launcher or kernel of it;
- composite otherwise (written from other backend operations).
"""
import os
import re
import subprocess
import sys

DOMAINS = ["array", "linalg", "signal", "image", "vision"]
BEGIN = "<!-- family table: generated from the tree -->"
END = "<!-- end of the family table -->"
LAYERS = [
    ("entry", "src/api/c/{d}"),
    ("declaration", "src/backend/{d}"),
    ("shared entry", "src/backend/entries/{d}"),
    ("CUDA", "src/backend/cuda/kernel/{d}"),
    ("OpenCL", "src/backend/opencl/kernel/{d}"),
    ("CUDA library", "src/backend/cuda/{d}"),
    ("OpenCL library", "src/backend/opencl/{d}"),
    ("tests", "test/api/{d}"),
]
# Test folders of every domain at once: a family claims its own files there,
# and what no family claims is nobody's row.
FLAT_LAYERS = [
    ("core tests", "test/core"),
    ("CUDA tests", "test/cuda"),
    ("OpenCL tests", "test/opencl"),
]
# Files a family owns under other names than its own (the generators behind
# the constants' entry file, the shape tests, the index lookups).
ALSO = {
    "data": ["generators", "iota", "range", "identity", "ramps", "diagonal", "triangle",
             "random", "curand", "derived", "cpp_constant", "cpp_generators"],
    "index": ["lookup", "trim_index", "cpp_seq"],
    "binary": ["cpp_operators"],
    "join": ["shape_join"],
    "tile": ["shape_tile"],
    "select": ["shape_select"],
    "transpose": ["shape_transpose"],
    "moddims": ["shape_moddims", "reshape"],
    "statistics": ["variance", "deviations"],
    "filters": ["medfilt", "median_network_rules"],
    "convolve": ["convolve2d"],
    "filter": ["iir"],
    "color": ["hsv_rgb"],
    "morph": ["morph3d"],
    "transform": ["cpp_geometry", "geometry_util"],
    # the one-work-item ranking of the CPU forms, which both detectors run
    "fast": ["corner_order"],
    "orb": ["corner_order"],
}
# Families whose operations are nodes the JIT fuses (rows of the operation table).
ELEMENTWISE = {"binary", "unary", "complex", "elementwise", "cast"}
LIBRARY_CALL = re.compile(r"\b(blas|lapack)::\w+|\bfft::(plan|execute)\b|<linalg/library\.hpp>")


def belongs(name, family, tests):
    stem = name.split(".", 1)[0]
    names = [family] + ALSO.get(family, [])
    stems = [stem] + ([stem[4:]] if tests and stem.startswith("cpp_") else [])
    return any(s == f or s.startswith(f + "_") for s in stems for f in names)


def main():
    args = sys.argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    repo = os.path.abspath(args[0] if args else ".")
    os.chdir(repo)
    files = set(subprocess.run(["git", "ls-files"], check=True, text=True,
                               stdout=subprocess.PIPE).stdout.split())
    by_dir = {}
    for f in files:
        by_dir.setdefault(os.path.dirname(f), []).append(os.path.basename(f))

    rows = []
    for d in DOMAINS:
        entries = sorted(n[:-4] for n in by_dir.get(f"src/api/c/{d}", []) if n.endswith(".cpp"))
        claimed = set()
        for family in entries:
            places, kernel, library = [], False, False
            for label, pattern in LAYERS + FLAT_LAYERS:
                folder = pattern.format(d=d)
                names = sorted(n for n in by_dir.get(folder, [])
                               if belongs(n, family, label.endswith("tests")))
                if not names:
                    continue
                claimed.update(f"{folder}/{n}" for n in names)
                places.append(f"{label} " + ", ".join(f"`{n}`" for n in names))
                if label in ("CUDA", "OpenCL"):
                    kernel = True
                if label.endswith("library"):
                    library = True
                if label == "shared entry":
                    for n in names:
                        with open(os.path.join(folder, n), encoding="utf-8") as fh:
                            if LIBRARY_CALL.search(fh.read()):
                                library = True
            kind = ("library-backed" + (" with kernels" if kernel else "") if library
                    else "kernel" if kernel else
                    "element-wise (JIT)" if family in ELEMENTWISE else "composite")
            rows.append(f"| `{family}` | {kind} | `{d}` | {'; '.join(places)} |")
        # what the domain's families share (helpers, rules, plans, test utilities)
        places = []
        for label, pattern in LAYERS:
            folder = pattern.format(d=d)
            names = sorted(n for n in by_dir.get(folder, []) if f"{folder}/{n}" not in claimed)
            if label.endswith("library"):
                # routines built over the library, in folders of their own
                subs = sorted({k[len(folder) + 1:].split("/")[0] for k in by_dir
                               if k.startswith(folder + "/")})
                for sub in subs:
                    count = sum(len(v) for k, v in by_dir.items()
                                if k == f"{folder}/{sub}" or k.startswith(f"{folder}/{sub}/"))
                    names.append(f"{sub}/ ({count} files)")
            if names:
                places.append(f"{label} " + ", ".join(f"`{n}`" for n in names))
        if places:
            rows.append(f"| (shared in `{d}`) | | `{d}` | {'; '.join(places)} |")

    table = "\n".join([
        BEGIN,
        "",
        "| family | kind | domain | files (in the domain's folder of each layer) |",
        "|---|---|---|---|",
    ] + rows + ["", END])
    doc = "docs/architecture.md"
    with open(doc, encoding="utf-8") as fh:
        text = fh.read()
    if BEGIN not in text or END not in text:
        sys.exit(f"{doc}: the family table's marker lines are missing")
    start, stop = text.index(BEGIN), text.index(END) + len(END)
    new = text[:start] + table + text[stop:]
    if check:
        if new != text:
            old_rows = set(text[start:stop].splitlines())
            for row in rows:
                if row not in old_rows:
                    print(f"{doc}: the family table lacks or differs in: {row[:160]}")
            sys.exit(f"{doc}: the family table is not what scripts/family_table.py writes; "
                     "run it to write the table")
        print(f"{doc}: the family table is the tree's ({len(rows)} families)")
        return
    if new != text:
        with open(doc, "w", encoding="utf-8") as fh:
            fh.write(new)
    print(f"{doc}: {len(rows)} families")


if __name__ == "__main__":
    main()
