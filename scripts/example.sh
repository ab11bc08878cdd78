#!/bin/sh
# Sets up the machine, builds the two backend libraries and the example
# programs it runs (nothing else), and runs them on each library: the option
# pricer on its two smallest input sizes and the convolution benchmark, with
# their timings, then the backend primer.
#
#   scripts/example.sh [--build-only [BUILD_DIR]]
#
# --build-only builds the same, in BUILD_DIR (default build/host), and runs
# nothing: CI builds so in a folder of its own and installs that build as
# the README does after this script.
set -eu
cd "$(dirname "$0")/.."
run=1
build=build/host
if [ "${1:-}" = "--build-only" ]; then
  run=0
  build=${2:-build/host}
fi
./scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# As many compile jobs as there are cores, or fewer where the memory would
# not hold them (scripts/build_jobs.sh).
cmake --build "$build" -j "$(scripts/build_jobs.sh)" --target pricer_gpu pricer_gpu_qlopencl \
  filtering_host filtering_host_qlcuda primer_host primer_host_qlcuda
[ "$run" -eq 1 ] || exit 0
export OPENBLAS_NUM_THREADS=1
bin=$build/examples
echo "== qlcuda (CUDA stand-in) =="
"$bin/financial/pricer_gpu" 0 2
"$bin/getting_started/filtering_host_qlcuda" 0
"$bin/unified/primer_host_qlcuda"
echo "== qlopencl =="
"$bin/financial/pricer_gpu_qlopencl" 0 2
"$bin/getting_started/filtering_host" 0
"$bin/unified/primer_host"
