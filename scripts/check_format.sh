#!/bin/sh
# Fails when a C, C++, CUDA or OpenCL C source of the tree differs from the
# layout .clang-format describes, and names the files. Run
# `clang-format -i --style=file FILE` to mend one. Also fails when a file
# outside a backend's own folders includes a backend's launcher header
# (`kernel/...`) or a `backend_api.hpp`: shared code reaches a backend only
# through the backend contract (src/backend/contract.hpp) and the seams of
# the families' shared headers.
set -eu
cd "$(dirname "$0")/.."
leaks=$(git grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](kernel/[^>"]*|([^>"]*/)?backend_api\.hpp)[>"]' -- \
  ':!src/backend/cuda' ':!src/backend/opencl' ':!test/cuda' ':!test/opencl' || true)
if [ -n "$leaks" ]; then
  echo "includes: only a backend's own folders include its kernel/ headers or a backend_api.hpp:" >&2
  echo "$leaks" | sed 's/^/  /' >&2
  exit 1
fi
bad=$(git ls-files '*.c' '*.h' '*.cpp' '*.hpp' '*.cu' '*.cuh' '*.cl' '*.inc' | while read -r f; do
  clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"
done)
if [ -n "$bad" ]; then
  echo "format: these files differ from .clang-format:" >&2
  echo "$bad" | sed 's/^/  /' >&2
  exit 1
fi
echo "format: every source follows .clang-format"
