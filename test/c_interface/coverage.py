#!/usr/bin/env python3
"""Every exported ql_* function has a probe case and a fuzz case.

    coverage.py --nm NM --library LIB --probe probe.c --fuzz c_interface_fuzz.cpp

The exports are the ql_* functions that nm -D --defined-only lists for LIB
(both libraries export the same ones: ExportedInterfaceMatches). A function
has a case in a source when the source names it outside comments and string
literals: a call, or an entry of a table of calls. For each export that lacks
one, a line says which, so that a new family knows what to add:

    ql_sum: no probe case (add one to test/c_interface/probe.c)
    ql_sum: no fuzz case (add one to test/fuzz/c_interface_fuzz.cpp)"""

import argparse
import re
import subprocess
import sys

CODE_NOISE = re.compile(r'/\*.*?\*/|//[^\n]*|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
NAME = re.compile(r"\bql_[A-Za-z0-9_]+\b")


def exported(nm, lib):
    listing = subprocess.run([nm, "-D", "--defined-only", lib], check=True, capture_output=True,
                             text=True).stdout
    names = set()
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "TW" and parts[2].startswith("ql_"):
            names.add(parts[2])
    return names


def named(path):
    with open(path, encoding="utf-8") as f:
        return set(NAME.findall(CODE_NOISE.sub(" ", f.read())))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--library", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--fuzz", required=True)
    parser.add_argument("--probe-name", default="test/c_interface/probe.c")
    parser.add_argument("--fuzz-name", default="test/fuzz/c_interface_fuzz.cpp")
    args = parser.parse_args()

    exports = exported(args.nm, args.library)
    if not exports:
        print(f"{args.library} exports no ql_* function")
        return 1
    probe, fuzz = named(args.probe), named(args.fuzz)
    missing = []
    for name in sorted(exports):
        if name not in probe:
            missing.append(f"{name}: no probe case (add one to {args.probe_name})")
        if name not in fuzz:
            missing.append(f"{name}: no fuzz case (add one to {args.fuzz_name})")
    for line in missing:
        print(line)
    if missing:
        print(f"{len(missing)} cases missing for {len(exports)} exported functions")
        return 1
    print(f"each of the {len(exports)} exported ql_* functions has a probe case and a fuzz case")
    return 0


if __name__ == "__main__":
    sys.exit(main())
