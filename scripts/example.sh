#!/bin/sh
# Sets up the machine, builds the two backend libraries and the example
# programs it runs (nothing else), and runs them on each library: the option
# pricer on its two smallest input sizes and the convolution benchmark, with
# their timings, then the backend primer.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/host -j "$(nproc)" --target pricer_gpu pricer_gpu_qlopencl \
  filtering_host filtering_host_qlcuda primer_host primer_host_qlcuda
export OPENBLAS_NUM_THREADS=1
bin=build/host/examples
echo "== qlcuda (CUDA stand-in) =="
"$bin/financial/pricer_gpu" 0 2
"$bin/getting_started/filtering_host_qlcuda" 0
"$bin/unified/primer_host_qlcuda"
echo "== qlopencl =="
"$bin/financial/pricer_gpu_qlopencl" 0 2
"$bin/getting_started/filtering_host" 0
"$bin/unified/primer_host"
