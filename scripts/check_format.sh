#!/bin/sh
# Fails when a C, C++, CUDA or OpenCL C source of the tree differs from the
# layout .clang-format describes, and names the files. Run
# `clang-format -i --style=file FILE` to mend one.
set -eu
cd "$(dirname "$0")/.."
bad=$(git ls-files '*.c' '*.h' '*.cpp' '*.hpp' '*.cu' '*.cuh' '*.cl' '*.inc' | while read -r f; do
  clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"
done)
if [ -n "$bad" ]; then
  echo "format: these files differ from .clang-format:" >&2
  echo "$bad" | sed 's/^/  /' >&2
  exit 1
fi
echo "format: every source follows .clang-format"
