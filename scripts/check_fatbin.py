#!/usr/bin/env python3
"""Checks the device code that nvcc embedded in a library, without a GPU.

Reads the fat binaries of the `.nv_fatbin` section of a shared library (the
precompiled kernels of qlcuda) and requires of every kernel:
  - sm_75 machine code, and PTX of it in the same fat binary;
  - no local-memory frame (no register spills, no stack);
  - at most 48 KiB of static shared memory;
  - at most 64K registers per block at its largest launch: its
    __launch_bounds__, or the device's 1024 threads where it has none.

With --library FILE... it also checks that each stand-alone fat binary (the
JIT's device libraries) holds machine code for every architecture given with
--arch and the PTX of the first.

Exit status 0 when everything holds, 1 with one line per fault otherwise.
"""

import argparse
import struct
import subprocess
import sys

FATBIN_MAGIC = 0xBA55ED50
KIND_PTX = 1
KIND_ELF = 2
ZSTD_MAGIC = b"\x28\xb5\x2f\xfd"

# Attributes of the cubin's .nv.info sections.
ATTR_MAX_THREADS = 0x05  # per kernel: x, y, z of __launch_bounds__
ATTR_FRAME_SIZE = 0x11   # global: symbol, bytes of local-memory frame
ATTR_MIN_STACK = 0x12    # global: symbol, bytes of stack
ATTR_REGCOUNT = 0x2F     # global: symbol, registers per thread
FORMAT_SIZED = 0x04

SHARED_LIMIT = 48 * 1024
REGISTERS_PER_BLOCK = 64 * 1024
DEVICE_MAX_THREADS = 1024


class Elf:
    """The sections and symbols of a 64-bit little-endian ELF image."""

    def __init__(self, data):
        if data[:4] != b"\x7fELF":
            raise ValueError("not an ELF image")
        self.data = data
        shoff = struct.unpack_from("<Q", data, 0x28)[0]
        entsize, count, names = struct.unpack_from("<HHH", data, 0x3A)
        headers = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * entsize)
                   for i in range(count)]
        names_offset = headers[names][4]
        self.sections = {}
        self.by_index = []
        for name, kind, _, _, offset, size, link, info, _, _ in headers:
            section = {"name": self._string(names_offset, name), "type": kind,
                       "offset": offset, "size": size, "link": link, "info": info}
            self.sections[section["name"]] = section
            self.by_index.append(section)

    def _string(self, base, offset):
        start = base + offset
        return self.data[start:self.data.index(b"\0", start)].decode()

    def body(self, name):
        s = self.sections[name]
        return self.data[s["offset"]:s["offset"] + s["size"]]

    def symbols(self):
        table = self.sections.get(".symtab")
        if table is None:
            return []
        strings = self.by_index[table["link"]]["offset"]
        out = []
        for at in range(table["offset"], table["offset"] + table["size"], 24):
            out.append(self._string(strings, struct.unpack_from("<I", self.data, at)[0]))
        return out


def info_records(body):
    """(attribute, payload or value) of an .nv.info section."""
    at = 0
    while at + 4 <= len(body):
        fmt, attr = body[at], body[at + 1]
        if fmt == FORMAT_SIZED:
            size = struct.unpack_from("<H", body, at + 2)[0]
            yield attr, body[at + 4:at + 4 + size]
            at += 4 + size
        elif fmt in (0x02, 0x03):
            yield attr, struct.unpack_from("<H", body, at + 2)[0]
            at += 4
        else:
            yield attr, None
            at += 2


def fatbin_entries(data):
    """(kind, arch, payload) of every entry of the fat binaries in data."""
    at = 0
    while at + 16 <= len(data):
        magic, _, header, size = struct.unpack_from("<IHHQ", data, at)
        if magic != FATBIN_MAGIC:
            at += 8  # containers are 8-byte aligned
            continue
        entry, end = at + header, at + header + size
        while entry < end:
            kind, _, entry_header, payload_size = struct.unpack_from("<HHIQ", data, entry)
            packed_size = struct.unpack_from("<I", data, entry + 16)[0]
            arch = struct.unpack_from("<I", data, entry + 28)[0]
            payload = data[entry + entry_header:entry + entry_header + payload_size]
            if payload[:4] == ZSTD_MAGIC:
                payload = subprocess.run(["zstd", "-d", "-c", "-q"],
                                         input=payload[:packed_size or payload_size],
                                         stdout=subprocess.PIPE, check=True).stdout
            yield kind, arch, payload
            entry += entry_header + payload_size
        at = end


def containers(data):
    """The fat binaries of data, each as a list of its entries."""
    out, at = [], 0
    while at + 16 <= len(data):
        magic, _, header, size = struct.unpack_from("<IHHQ", data, at)
        if magic != FATBIN_MAGIC:
            at += 8
            continue
        out.append(list(fatbin_entries(data[at:at + header + size])))
        at += header + size
    return out


def kernel_facts(cubin):
    """name -> facts of every kernel (entry function) of a cubin."""
    elf = Elf(cubin)
    symbols = elf.symbols()
    per_symbol = {}
    if ".nv.info" in elf.sections:
        for attr, payload in info_records(elf.body(".nv.info")):
            if attr in (ATTR_REGCOUNT, ATTR_FRAME_SIZE, ATTR_MIN_STACK) and payload:
                symbol, value = struct.unpack_from("<II", payload)
                per_symbol.setdefault(symbols[symbol], {})[attr] = value
    kernels = {}
    for name in elf.sections:
        if not name.startswith(".nv.constant0."):
            continue
        kernel = name[len(".nv.constant0."):]
        threads = DEVICE_MAX_THREADS
        info = ".nv.info." + kernel
        if info in elf.sections:
            for attr, payload in info_records(elf.body(info)):
                if attr == ATTR_MAX_THREADS and payload:
                    x, y, z = struct.unpack_from("<III", payload)
                    threads = x * y * z
        shared = elf.sections.get(".nv.shared." + kernel, {"size": 0})["size"]
        facts = per_symbol.get(kernel, {})
        kernels[kernel] = {
            "registers": facts.get(ATTR_REGCOUNT, 0),
            "frame": facts.get(ATTR_FRAME_SIZE, 0),
            "stack": facts.get(ATTR_MIN_STACK, 0),
            "shared": shared,
            "threads": threads,
        }
    return kernels


def ptx_entries(ptx):
    names = set()
    for line in ptx.decode(errors="replace").splitlines():
        words = line.split()
        for i, word in enumerate(words[:-1]):
            if word == ".entry":
                names.add(words[i + 1].split("(")[0])
    return names


def check_kernels(path):
    elf = Elf(open(path, "rb").read())
    if ".nv_fatbin" not in elf.sections:
        return [f"{path}: no .nv_fatbin section"], 0
    faults, count = [], 0
    for number, entries in enumerate(containers(elf.body(".nv_fatbin"))):
        cubins = [p for k, a, p in entries if k == KIND_ELF and a == 75]
        ptx = [p for k, a, p in entries if k == KIND_PTX and a == 75]
        if not cubins:
            faults.append(f"fat binary {number}: no sm_75 machine code")
            continue
        declared = set().union(*(ptx_entries(p) for p in ptx)) if ptx else set()
        for cubin in cubins:
            for kernel, f in sorted(kernel_facts(cubin).items()):
                count += 1
                if kernel not in declared:
                    faults.append(f"{kernel}: no PTX beside its sm_75 code")
                if f["frame"] or f["stack"]:
                    faults.append(f"{kernel}: {f['frame']} bytes of local frame and "
                                  f"{f['stack']} bytes of stack (spills or local arrays)")
                if f["shared"] > SHARED_LIMIT:
                    faults.append(f"{kernel}: {f['shared']} bytes of static shared memory")
                if f["registers"] * f["threads"] > REGISTERS_PER_BLOCK:
                    faults.append(f"{kernel}: {f['registers']} registers x {f['threads']} "
                                  "threads exceed 64K registers per block")
    return faults, count


def check_library(path, archs):
    entries = list(fatbin_entries(open(path, "rb").read()))
    faults = []
    have = {a for k, a, _ in entries if k == KIND_ELF}
    for arch in archs:
        if arch not in have:
            faults.append(f"{path}: no sm_{arch} machine code")
    if archs and not any(k == KIND_PTX and a == archs[0] for k, a, _ in entries):
        faults.append(f"{path}: no compute_{archs[0]} PTX")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("shared_library")
    parser.add_argument("--library", nargs="*", default=[])
    parser.add_argument("--arch", nargs="*", type=int, default=[75])
    args = parser.parse_args()
    faults, count = check_kernels(args.shared_library)
    for lib in args.library:
        faults += check_library(lib, args.arch)
    for fault in faults:
        print(fault)
    print(f"{count} kernels checked, {len(args.library)} device libraries, "
          f"{len(faults)} faults")
    return 1 if faults or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
