#!/usr/bin/env python3
"""The dynamic symbols of the backend libraries are their public interface
and nothing else, the same in both.

    public_exports.py --nm NM --include DIR --cuda LIB --opencl LIB

A defined dynamic symbol (nm -D --defined-only) is public when it is a C
function that include/ declares with QL_API (ql_* in both libraries, qlcu_*
in the CUDA one, qlcl_* in the OpenCL one), or a name of the class interface
(namespace ql, with its type information and virtual tables). Every declared
C function must be exported by its library, and the two libraries must export
the same ql_* functions and the same class interface. Each fault is printed
on a line of its own."""

import argparse
import pathlib
import re
import subprocess
import sys

# C functions of one library alone: its interop interface.
OWN_PREFIX = {"cuda": "qlcu_", "opencl": "qlcl_"}
# Members and functions of namespace ql (const ones too), and the type
# information and virtual tables of its classes, by their mangled names.
CPP_PUBLIC = re.compile(r"^_Z(T[ISV])?NK?2ql")
# What a program of the class interface needs that the compiler would not
# export by itself: the exception's type information, so it can be caught,
# and instances of the interface's templates.
REQUIRED_CPP = ["typeinfo for ql::exception", "float* ql::array::host<float>() const",
                "float ql::sum<float>(ql::array const&)"]
DECLARED = re.compile(r"\bQL_API\b[^;{}()]*?\b(ql[a-z]*_[A-Za-z0-9_]+)\s*\(")


def exports(nm, lib):
    """The defined dynamic symbols of lib: {raw name: demangled name}."""
    raw = subprocess.run([nm, "-D", "--defined-only", lib], check=True, capture_output=True,
                         text=True).stdout.splitlines()
    demangled = subprocess.run([nm, "-D", "--defined-only", "-C", lib], check=True,
                               capture_output=True, text=True).stdout.splitlines()
    out = {}
    for line, text in zip(raw, demangled):
        parts = line.split(maxsplit=2)
        if len(parts) < 3:
            continue
        name = parts[2]
        out[name] = text.split(maxsplit=2)[2]
    return out


def declared(include):
    names = set()
    for header in sorted(pathlib.Path(include).rglob("*.h")):
        text = re.sub(r"/\*.*?\*/|//[^\n]*", " ", header.read_text(), flags=re.S)
        names.update(DECLARED.findall(text))
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--nm", required=True)
    parser.add_argument("--include", required=True)
    parser.add_argument("--cuda", required=True)
    parser.add_argument("--opencl", required=True)
    args = parser.parse_args()

    c_declared = declared(args.include)
    libs = {"cuda": args.cuda, "opencl": args.opencl}
    faults = []
    shared = {}
    for backend, lib in libs.items():
        symbols = exports(args.nm, lib)
        own = OWN_PREFIX[backend]
        others = tuple(p for b, p in OWN_PREFIX.items() if b != backend)
        wanted = {n for n in c_declared if n.startswith(own) or
                  (n.startswith("ql_") and not n.startswith(others))}
        common = set()
        for name, text in sorted(symbols.items()):
            if name in wanted:
                if not name.startswith(own):
                    common.add(name)
            elif CPP_PUBLIC.match(name):
                common.add(text)
            elif name in c_declared:
                faults.append(f"{lib}: exports {name}, the other library's function")
            else:
                faults.append(f"{lib}: exports {text}, which is not in the public interface")
        for name in sorted(wanted - symbols.keys()):
            faults.append(f"{lib}: does not export {name}, which include/ declares")
        for text in REQUIRED_CPP:
            if text not in common:
                faults.append(f"{lib}: does not export {text}")
        shared[lib] = common
    first, second = libs.values()
    for name in sorted(shared[first] - shared[second]):
        faults.append(f"{name} is exported by {first} only")
    for name in sorted(shared[second] - shared[first]):
        faults.append(f"{name} is exported by {second} only")

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} faults in the exported interfaces")
        return 1
    cpp = sum(1 for n in shared[first] if not n.startswith("ql_"))
    print(f"both libraries export only the public interface: "
          f"{len(shared[first]) - cpp} ql_* functions and {cpp} class interface symbols")
    return 0


if __name__ == "__main__":
    sys.exit(main())
