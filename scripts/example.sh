#!/bin/sh
# Sets up the machine, builds the libraries and runs the main example against
# each backend library.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/host -j "$(nproc)" --target device_info_qlcuda device_info_qlopencl
echo "== qlcuda (CUDA stand-in) =="
./build/host/examples/device_info_qlcuda
echo "== qlopencl =="
./build/host/examples/device_info_qlopencl
