#!/usr/bin/env python3
"""Checks that the README and the architecture notes tell what the CUDA
stand-in's FFT planning costs and how to steer it, with the figures the
stand-in's source uses: the planning time bound and the smallest measured
size, the folder of the kept plans and the two settings."""

import re
import sys

SOURCE, README, ARCHITECTURE = sys.argv[1:4]


def constant(text, name):
    m = re.search(r"constexpr \w+(?: \w+)? " + name + r" = ([^;]+);", text)
    if not m:
        sys.exit(f"{SOURCE}: no constant {name}")
    return m.group(1)


source = open(SOURCE).read()
seconds = float(constant(source, "kPlanningSeconds"))
points_text = constant(source, "kMeasuredPoints")
m = re.fullmatch(r"1 << (\d+)", points_text)
points = 1 << int(m.group(1)) if m else int(points_text)
if not 0 < seconds < 1:
    sys.exit(f"the planning bound {seconds} s is not well under a second")

failures = []
for path in (README, ARCHITECTURE):
    text = re.sub(r"\s+", " ", open(path).read())
    for piece in (f"{seconds:g} s", str(points), "quelor/cuda-host-fft", "wisdom-f32",
                  "QL_CUDAHOST_FFT_WISDOM", "QL_CUDAHOST_FFT_PLANNING", "estimate"):
        if piece not in text:
            failures.append(f"{path} does not say \"{piece}\"")
if failures:
    sys.exit("\n".join(failures))
