#!/bin/sh
# Installs the Debian packages Quelor builds and tests with. Safe to run again:
# only packages that are missing are installed. With --bench it also installs
# what only the benchmarks measure against (OpenCV, for
# bench/image_reference.cpp; NumPy, for bench/jacobi.cpp); the libraries, the
# tests and CI never need it.
set -eu

# libclang-common-15-dev holds clang 15's sanitizer and libFuzzer runtimes,
# which the fuzz stage links; oclgrind is the OpenCL simulator of the race
# stage; locales holds the locale sources and character maps from which the
# tests compile their locales with localedef.
PACKAGES="
  cmake ninja-build g++ make pkg-config ccache git python3 zstd clang-format
  clang-15 llvm-15-dev libclang-cpp15-dev libclang-common-15-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libboost-context-dev
  pocl-opencl-icd ocl-icd-opencl-dev opencl-headers opencl-clhpp-headers clinfo oclgrind
  libclblast-dev libclfft-dev
  libopenblas-dev liblapacke-dev libfftw3-dev
  libfreeimage-dev zlib1g-dev
  locales
"
if [ "${1:-}" = "--bench" ]; then
  PACKAGES="$PACKAGES libopencv-dev python3-numpy"
fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  echo "setup: all packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "setup: missing packages:$missing; run as root or install sudo" >&2
  exit 1
fi

echo "setup: installing$missing"
$SUDO apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
