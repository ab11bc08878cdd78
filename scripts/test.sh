#!/bin/sh
# Sets up the machine, builds everything and runs every test: the host build
# (both backends, the CUDA one on the stand-in) and, where nvcc is present, the
# toolkit build of the CUDA backend with its compile, link and offline checks.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh

JOBS=$(nproc)
export OPENBLAS_NUM_THREADS=1

cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/host -j "$JOBS"
ctest --test-dir build/host -j "$JOBS" --output-on-failure --timeout 600
# The CUDA suite once more with work queued until the next synchronisation,
# as a device runs it, so a missing wait shows. The run keeps the text of
# every kernel the JIT compiles, for the toolkit stage to compile for real.
JIT_IR_DIR=$(pwd)/build/host/jit_ir
rm -rf "$JIT_IR_DIR" && mkdir -p "$JIT_IR_DIR"
QL_CUDAHOST_EXECUTION=async=1 QL_JIT_IR_DIR="$JIT_IR_DIR" build/host/test/test_qlcuda --gtest_brief=1

# The CUDA backend, its kernels and its tests once more under
# UndefinedBehaviorSanitizer (float-to-integer overflow, shifts, integer
# division), so that a kernel relying on the host's result of a cast or a
# division fails here rather than giving host answers a device would not.
UBSAN="-fsanitize=float-cast-overflow,shift,integer-divide-by-zero -fno-sanitize-recover=all"
cmake -S . -B build/ubsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_BUILD_OPENCL=OFF \
  -DQL_BUILD_EXAMPLES=OFF -DQL_BUILD_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS=$UBSAN" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=undefined" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=undefined"
cmake --build build/ubsan -j "$JOBS" --target test_qlcuda test_cudahost
build/ubsan/test/test_qlcuda --gtest_brief=1
build/ubsan/platform/cuda-host/test_cudahost --gtest_brief=1

NVCC=""
if command -v nvcc >/dev/null 2>&1; then NVCC=$(command -v nvcc);
elif [ -x /usr/local/cuda/bin/nvcc ]; then NVCC=/usr/local/cuda/bin/nvcc; fi
if [ -n "$NVCC" ]; then
  cmake -S . -B build/toolkit -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_CUDA_TOOLKIT=ON
  cmake --build build/toolkit -j "$JOBS"
  ctest --test-dir build/toolkit -j "$JOBS" --output-on-failure --timeout 600 --no-tests=ignore
  # Every kernel text the host suite generated, through libNVVM and the
  # library's link with the fat-binary libraries for sm_75.
  QL_JIT_IR_CHECK_DIR="$JIT_IR_DIR" build/toolkit/test/test_qlcuda_offline \
    --gtest_filter='KeptKernelTexts.*' --gtest_brief=1
else
  echo "test: nvcc not found; the toolkit build of the CUDA backend is skipped"
fi
