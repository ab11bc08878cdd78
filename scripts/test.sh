#!/bin/sh
# Sets up the machine, builds everything and runs every test: the host build
# (both backends, the CUDA one on the stand-in), the sanitizer and fuzz
# configurations and, where nvcc is present, the toolkit build of the CUDA
# backend with its compile, link and offline checks.
#
# Each sanitizer configuration builds only the targets it runs. A test run of
# one process (which keeps a core or two busy) goes on in the background while
# the next configuration compiles; every background run is waited for and its
# log shown before the script ends, and any failure fails the script.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/check_format.sh

# One compile job per core, or fewer where the memory would not hold them.
JOBS=$(scripts/build_jobs.sh)
# memory_mb FIELD: a field of /proc/meminfo (MemTotal, MemAvailable) in MB.
memory_mb() { awk -v field="$1:" '$1 == field { print int($2 / 1024) }' /proc/meminfo; }
# The builds that run beside the background stages take one compile job per
# 2 GB of the machine's memory at most (a job of the sanitizer or toolkit
# builds holds up to about 700 MB), so that they and the stages together
# stay well under half of it.
MEMORY_JOBS=$(($(memory_mb MemTotal) / 2048))
SIDE_JOBS=$((MEMORY_JOBS < JOBS ? MEMORY_JOBS : JOBS))
[ "$SIDE_JOBS" -ge 1 ] || SIDE_JOBS=1
echo "test: $JOBS compile jobs on $(nproc) cores; the builds beside the background stages take $SIDE_JOBS compile jobs"
export OPENBLAS_NUM_THREADS=1
# The compiler cache takes paths below the tree as relative ones and leaves
# the build folder out of its key, so that a second build folder with the
# same flags (the examples' build below) reuses the host build's objects.
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
LOGS=$(pwd)/build/ci
rm -rf "$LOGS" && mkdir -p "$LOGS"
STARTED=$(date +%s)
PIDS=""
WAITING=""

stamp() { echo "test: $(($(date +%s) - STARTED)) s: $*"; }

# The machine's memory in use (its total less what /proc/meminfo says is
# available), sampled every 2 s while the script runs; the most seen, and
# when, is kept in build/ci/memory_peak and printed at the end, beside what
# was in use at the start (other work on the machine). The sampler ends
# with the script, however it ends.
memory_in_use() { echo $(($(memory_mb MemTotal) - $(memory_mb MemAvailable))); }
MEMORY_AT_START=$(memory_in_use)
watch_memory() {
  peak=0
  while kill -0 "$1" 2>/dev/null; do
    used=$(memory_in_use)
    if [ "$used" -gt "$peak" ]; then
      peak=$used
      echo "$peak MB at $(($(date +%s) - STARTED)) s" >"$LOGS/memory_peak"
    fi
    sleep 2
  done
}
watch_memory $$ >/dev/null 2>&1 &
WATCHER=$!
trap 'kill "$WATCHER" 2>/dev/null || true' EXIT
memory_report() {
  echo "test: the machine's memory in use peaked at $(cat "$LOGS/memory_peak") of" \
    "$(memory_mb MemTotal) MB" \
    "($MEMORY_AT_START MB in use at the start); the most one process of each stage held:"
  grep -rh "peak resident memory" "$LOGS" --include="*.log" | sort -u | sed 's/^/  /'
}

# background NAME COMMAND...: runs COMMAND with its output in build/ci/NAME.log.
background() {
  name=$1
  shift
  stamp "started $name in the background"
  (if "$@" >"$LOGS/$name.log" 2>&1; then echo 0; else echo $?; fi >"$LOGS/$name.rc") &
  PIDS="$PIDS $name"
  WAITING="$WAITING $!"
}

# Waits for every background run, prints the machine's peak of memory in
# use, each process's peak and the tail of each log, and fails if any run
# failed.
finish_background() {
  for pid in $WAITING; do wait "$pid" || true; done
  kill "$WATCHER" 2>/dev/null || true
  memory_report
  failed=""
  for name in $PIDS; do
    rc=$(cat "$LOGS/$name.rc" 2>/dev/null || echo 1)
    if [ "$rc" -ne 0 ]; then
      echo "---- $name failed (exit $rc); its log ends:"
      tail -n 120 "$LOGS/$name.log"
      failed="$failed $name"
    else
      echo "---- $name passed; its log ends:"
      tail -n 8 "$LOGS/$name.log"
    fi
  done
  PIDS=""
  if [ -n "$failed" ]; then
    echo "test: failed:$failed" >&2
    exit 1
  fi
}

# The host build: both libraries, every test, the examples and benchmarks.
# The CUDA backend, its stand-in and their tests are built under
# UndefinedBehaviorSanitizer's float-to-integer overflow, shift and integer
# division checks (QL_CUDA_UBSAN), so that a kernel relying on the host's
# result of a cast or a division fails its test here rather than giving host
# answers a device would not.
cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_CUDA_UBSAN=ON
cmake --build build/host -j "$JOBS"
stamp "host build done"
# The interface reference, written from the headers into
# build/host/docs/reference.md (the host tests check that every function of
# the C headers has its comment).
cmake --build build/host --target reference
ctest --test-dir build/host -j "$JOBS" --output-on-failure --timeout 600
stamp "host tests done"

# The README's first two commands in its order: ./scripts/example.sh's build
# (its targets alone, here in a folder of its own and without running the
# programs), then `cmake --install` of that build, checked as the host
# build's install is (test/install: the libraries, headers, package and
# documents installed, and programs built and run against them). The
# libraries' objects come from the compiler cache after the first run.
./scripts/example.sh --build-only build/example
ctest --test-dir build/example -R '^InstalledPackageBuildsTheReadmeProgramAndTheExamples$' --no-tests=error \
  --output-on-failure --timeout 600
stamp "the README's install of the examples' build done"

# suite_shards NAME LIBRARY SHARDS FILTER VARIABLE=VALUE...: the suite of
# LIBRARY (qlopencl or qlcuda; the tests of the gtest FILTER) in SHARDS gtest
# shards side by side (each test in the same shard on every run) with the
# variables set, the logs in build/ci/NAME/. Prints each shard's summary and
# time, and for a shard that fails its failures, or the end of its log when
# it stopped (a memory guard's report follows the test that was running),
# and each shard's peak resident memory (scripts/peak_rss.py). The tests of
# arrays past 2^31 elements take turns across processes and give their
# memory back when they end (test/common/large_arrays.hpp); the background
# stages run them apart from their shards (large_arrays_stages).
suite_shards() {
  name=$1 library=$2 shards=$3 filter=$4
  shift 4
  dir=$LOGS/$name
  rm -rf "$dir" && mkdir -p "$dir"
  begun=$(date +%s)
  shard=0
  pids=""
  while [ "$shard" -lt "$shards" ]; do
    env "$@" GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX=$shard \
      scripts/peak_rss.py "$name shard $shard" \
      "build/host/test/test_$library" --gtest_filter="$filter" >"$dir/shard$shard.log" 2>&1 &
    pids="$pids $!"
    shard=$((shard + 1))
  done
  failed=0
  shard=0
  for pid in $pids; do
    log=$dir/shard$shard.log
    if ! wait "$pid"; then
      failed=1
      echo "---- $name: shard $shard failed:"
      if grep -q "^\[  FAILED  \] .* ms)$" "$log"; then
        grep -B 12 "^\[  FAILED  \] .* ms)$" "$log" | grep -v "error generated" | head -n 100
      else
        grep -v "error generated" "$log" | tail -n 20
      fi
    fi
    shard=$((shard + 1))
  done
  grep -h -e "^\[==========\] .* ran" -e "^\[  PASSED  \]" -e "^\[  SKIPPED \] [0-9]" \
    -e "peak resident memory" "$dir"/shard*.log
  echo "$name: the $shards shards took $(($(date +%s) - begun)) s"
  return "$failed"
}

# The OpenCL suite once more (the CPU forms, as PoCL runs it) with the memory
# manager's guarded mode (QL_MEM_GUARD): every buffer has exactly the bytes
# asked for, with guard bytes after it that its free checks, so that a store
# past the end, which the ordinary rounding to 1024 bytes hides, aborts the
# shard with a report of the buffer. The tests of the memory manager's
# ordinary rounding, reuse and texts are left out. Four shards, after the
# CUDA suite's guarded run below and beside the GPU forms (about 40 s with
# the programs built, a few seconds more than the same tests take in the
# ordinary mode, 90 s on a loaded machine). Also left out: the launch held
# on the queue behind a user event while another process takes the task
# group's room, whose new buffers' guard writes wait for that queue before
# the test can set the event.
GUARD_SKIPS="Memory.*:OpenCLMemory*:DeviceArray.*:DevicePointer.*:*UserLock.*"
GUARD_SKIPS="$GUARD_SKIPS:OpenCLArray.StridedHostArrayHoldsItsWholeExtent"
GUARD_SKIPS="$GUARD_SKIPS:StartupFailure.ANewKernelWhileAnotherProcessTakesTheGroupsRoomComputesOrIsRefused"
# The tests of arrays past 2^31 elements (LARGE) hold gigabytes while they
# run: the shards side by side leave them out, and large_arrays_stages below
# runs them for each of these configurations, one after another, once the
# sanitizer builds are done.
LARGE="LargeArrays.*"

# The OpenCL suite once more with the GPU forms of the kernels that have a
# form for CPU devices (QL_OPENCL_KERNEL_FORMS=gpu): PoCL is a CPU device,
# so the host tests ran only the CPU forms, and this is where the forms that
# GPU users run meet the whole suite. Four shards run side by side, in the
# background while the sanitizer configurations build (about 2 minutes with
# the programs built, 13 with none, on a loaded machine); any failure fails
# the run. Then, with the programs of the GPU forms in PoCL's cache, the same
# guarded run as above with the GPU forms (memory_guards_gpu, about a
# minute): their stores past the end (a gather or a tile that guards one
# element too late) are where the CPU forms' are not.
gpu_forms_stages() {
  status=0
  suite_shards gpu_forms qlopencl 4 "-$LARGE" QL_OPENCL_KERNEL_FORMS=gpu || status=1
  suite_shards memory_guards_gpu qlopencl 4 "-$GUARD_SKIPS:$LARGE" QL_MEM_GUARD=1 \
    QL_OPENCL_KERNEL_FORMS=gpu || status=1
  return "$status"
}
background gpu_forms gpu_forms_stages

# The CUDA suite on the stand-in in the same guarded mode: the stand-in's
# device memory comes from the host heap, and the manager frames each
# buffer with its guards there, so that a kernel's store one past the end
# of an output (a rank, a column or a key one too far) aborts the shard
# with the buffer's report. Left out: the tests of the manager's ordinary
# rounding, caching and texts, and those that count the bytes it holds, fail
# the n-th runtime call or count the work still queued in the asynchronous
# mode (the guards are written and checked through the runtime's copies,
# which wait for the queued work).
CUDA_GUARD_SKIPS="Memory.*:MemoryArrays.*:MemoryEntry.*:MemoryPool.*:DeviceArray.*:DevicePointer.*"
CUDA_GUARD_SKIPS="$CUDA_GUARD_SKIPS:*UserLock.*:SortTemporaries.ComeFromTheMemoryManager"
CUDA_GUARD_SKIPS="$CUDA_GUARD_SKIPS:ReduceFused.OtherInputsAreEvaluatedFirst"
CUDA_GUARD_SKIPS="$CUDA_GUARD_SKIPS:ReduceFused.TheMeansOfAnExpressionReadNothingOnTheHost"
CUDA_GUARD_SKIPS="$CUDA_GUARD_SKIPS:ReduceFused.TheCorrelationWaitsForTheDeviceOnce"
CUDA_GUARD_SKIPS="$CUDA_GUARD_SKIPS:StatisticsQueued.TheVariancesOfAnExpressionReadNothingOnTheHost"
CUDA_GUARD_SKIPS="$CUDA_GUARD_SKIPS:ShapeLaunch.SynchronousModeReportsRefusedLaunchesAndFailedWaits"
# The two guarded runs of the CPU forms one after the other, so that no more
# than two sets of four shards run at once (each shard process holds 0.2 to
# 1 GB): both end well before the sanitizer build beside them.
guard_stages() {
  status=0
  suite_shards memory_guards_cuda qlcuda 4 "-$CUDA_GUARD_SKIPS:$LARGE" QL_MEM_GUARD=1 || status=1
  suite_shards memory_guards qlopencl 4 "-$GUARD_SKIPS:$LARGE" QL_MEM_GUARD=1 || status=1
  return "$status"
}
background memory_guards guard_stages

# The CUDA suite once more with work queued until the next synchronisation,
# as a device runs it, so a missing wait shows. The run keeps the text of
# every kernel the JIT compiles, for the toolkit stage to compile for real.
JIT_IR_DIR=$(pwd)/build/host/jit_ir
rm -rf "$JIT_IR_DIR" && mkdir -p "$JIT_IR_DIR"
async_suite() {
  QL_CUDAHOST_EXECUTION=async=1 QL_JIT_IR_DIR="$JIT_IR_DIR" scripts/peak_rss.py async_cuda \
    build/host/test/test_qlcuda --gtest_filter="-$LARGE" --gtest_brief=1
}
background async_cuda async_suite

# Every OpenCL kernel on small inputs once more on a simulator that checks
# every access for data races, in each form, with the let-through counts of
# the joining kernels pinned and the table of kernel forms checked
# (scripts/race_stage.sh, which says what it runs and how to run it alone).
background races env LOGS="$LOGS" scripts/race_stage.sh

# Several host threads at once under ThreadSanitizer: both libraries (the CUDA
# one with its stand-in) and the host-thread tests alone, 8 threads for 3 s on
# each library; any report fails the run.
TSAN="-fsanitize=thread"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_BUILD_EXAMPLES=OFF \
  -DQL_BUILD_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS=$TSAN" "-DCMAKE_C_FLAGS=$TSAN" \
  "-DCMAKE_EXE_LINKER_FLAGS=$TSAN" "-DCMAKE_SHARED_LINKER_FLAGS=$TSAN"
cmake --build build/tsan -j "$SIDE_JOBS" --target test_threads_qlcuda test_threads_qlopencl
stamp "TSan build done"
tsan_suites() {
  TSAN_OPTIONS="halt_on_error=1" scripts/peak_rss.py tsan_qlcuda \
    build/tsan/test/test_threads_qlcuda --gtest_brief=1 &&
    TSAN_OPTIONS="halt_on_error=1" scripts/peak_rss.py tsan_qlopencl \
      build/tsan/test/test_threads_qlopencl --gtest_brief=1
}
background tsan tsan_suites

# The fuzz target of the function interface: libFuzzer with AddressSanitizer
# and UndefinedBehaviorSanitizer (clang 15), only the two libraries, their
# fuzz targets, the file readers' tests and the handle tests, run side by
# side, each for about two minutes. The stage is the same on every run, so
# that it fails for a fault of the tree and not by the luck of the run: each
# target replays the corpus kept in test/fuzz/corpus, then explores a fixed
# number of inputs from a fixed seed (QL_FUZZ_SEED, QL_FUZZ_RUNS). QL_FUZZ_SECONDS stops a run
# that takes longer on a slow machine; it then ran the first part of the same
# inputs, which the log says. New inputs go to scratch
# directories, so the tree is not changed; a finding fails the run, and the
# log makes it again: the seed is printed, and the input in hexadecimal,
# kept in build/fuzz/findings. Each target prints the number of calls it
# made. thrust's own headers are left unchecked (test/fuzz/ubsan_ignore.txt),
# and the seeding of the CUDA generator states without coverage feedback
# (test/fuzz/coverage_ignore.txt).
FUZZ="-fsanitize=address,undefined -fno-sanitize=vptr,function -fno-sanitize-recover=all"
FUZZ="$FUZZ -fsanitize-ignorelist=$(pwd)/test/fuzz/ubsan_ignore.txt"
FUZZ="$FUZZ -fsanitize-coverage-ignorelist=$(pwd)/test/fuzz/coverage_ignore.txt"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-15 -DCMAKE_CXX_COMPILER=clang++-15 -DQL_BUILD_FUZZ=ON \
  -DQL_BUILD_EXAMPLES=OFF -DQL_BUILD_BENCHMARKS=OFF \
  "-DCMAKE_C_FLAGS=$FUZZ -fsanitize=fuzzer-no-link" "-DCMAKE_CXX_FLAGS=$FUZZ -fsanitize=fuzzer-no-link" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
  "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"
cmake --build build/fuzz -j "$SIDE_JOBS" --target fuzz_qlcuda fuzz_qlopencl test_files_qlcuda \
  test_handles_qlcuda test_handles_qlopencl
stamp "fuzz build done"

# The tests of arrays past 2^31 elements in each configuration of the
# stages above, one process at a time (each such test holds up to about
# 6 GB while it runs and gives it back at its end): the GPU forms, the
# guarded modes of both libraries and the CUDA suite's queued execution.
large_arrays_stages() {
  status=0
  suite_shards large_gpu_forms qlopencl 1 "$LARGE" QL_OPENCL_KERNEL_FORMS=gpu || status=1
  suite_shards large_guards qlopencl 1 "$LARGE" QL_MEM_GUARD=1 || status=1
  suite_shards large_guards_gpu qlopencl 1 "$LARGE" QL_MEM_GUARD=1 \
    QL_OPENCL_KERNEL_FORMS=gpu || status=1
  suite_shards large_guards_cuda qlcuda 1 "$LARGE" QL_MEM_GUARD=1 || status=1
  suite_shards large_async_cuda qlcuda 1 "$LARGE" QL_CUDAHOST_EXECUTION=async=1 || status=1
  return "$status"
}
background large_arrays large_arrays_stages

# The readers of array files and images under the same sanitizers: damaged
# files must be refused without a byte read or written out of bounds.
files_suite() {
  ASAN_OPTIONS=detect_leaks=0 scripts/peak_rss.py files build/fuzz/test/test_files_qlcuda \
    --gtest_brief=1
}
background files files_suite
# Every call on handles that are no live array or feature list (released,
# released twice, values no call of the library made), on both libraries:
# each is refused without a byte behind the handle read or freed.
handles_suite() {
  ASAN_OPTIONS=detect_leaks=0 scripts/peak_rss.py handles_qlcuda \
    build/fuzz/test/test_handles_qlcuda --gtest_brief=1 &&
    ASAN_OPTIONS=detect_leaks=0 scripts/peak_rss.py handles_qlopencl \
      build/fuzz/test/test_handles_qlopencl --gtest_brief=1
}
background handles handles_suite
fuzz_run() {
  lib=$1
  # The leak check stops every thread through a tracer, which crashes among
  # PoCL's worker threads (signal 11 inside the tracer, on an empty input):
  # the OpenCL target runs without it, after each input and at exit (its own
  # sanitizer options); the CUDA target keeps it.
  leaks=1
  [ "$lib" = qlopencl ] && leaks=0
  seed=${QL_FUZZ_SEED:-1}
  runs=${QL_FUZZ_RUNS:-2000}
  mkdir -p "build/fuzz/scratch/$lib" build/fuzz/findings
  echo "fuzz_$lib: the $(ls test/fuzz/corpus | wc -l) inputs of test/fuzz/corpus, then" \
    "$runs runs in all from seed $seed (again: QL_FUZZ_SEED=$seed QL_FUZZ_RUNS=$runs)"
  status=0
  # The first directory receives the new inputs; libFuzzer runs every input
  # of both before it explores. An input that runs for two minutes is taken
  # for a hang: the slowest ones take about 20 s here, and CI runs the
  # target beside other stages.
  build/fuzz/test/fuzz/fuzz_$lib -seed="$seed" -runs="$runs" \
    -max_total_time="${QL_FUZZ_SECONDS:-180}" -max_len=512 \
    -timeout=120 -rss_limit_mb=8192 -print_final_stats=1 -detect_leaks="$leaks" \
    -artifact_prefix="build/fuzz/findings/$lib-" "build/fuzz/scratch/$lib" test/fuzz/corpus \
    >"build/fuzz/$lib.log" 2>&1 || status=$?
  grep -E '^(fuzz:|Done|stat::)' "build/fuzz/$lib.log" || true
  ran=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "build/fuzz/$lib.log")
  if [ -n "$ran" ] && [ "$ran" -lt "$runs" ]; then
    echo "fuzz_$lib: the time limit stopped it after $ran of the $runs runs"
  fi
  [ "$status" -eq 0 ] || tail -n 80 "build/fuzz/$lib.log"
  if [ "$status" -ne 0 ]; then
    echo "test: the fuzz target found a fault with seed $seed; kept in build/fuzz/findings:"
    ls build/fuzz/findings
    echo "test: run it again with build/fuzz/test/fuzz/fuzz_$lib FILE (QL_FUZZ_TRACE=1 lists its steps)"
  fi
  return "$status"
}
rm -rf build/fuzz/findings build/fuzz/scratch
background fuzz_qlcuda fuzz_run qlcuda
background fuzz_qlopencl fuzz_run qlopencl

# The linear algebra of the OpenCL library with host offload on, under the
# same sanitizers: the host libraries then run on the mapped buffers and on
# the host copies of the decompositions, where a read or write past a matrix
# shows. The library's objects are the fuzz build's; only the tests compile.
cmake --build build/fuzz -j "$SIDE_JOBS" --target test_linalg_qlopencl
linalg_offload_suite() {
  ASAN_OPTIONS=detect_leaks=0 QL_OPENCL_CPU_OFFLOAD=1 scripts/peak_rss.py linalg_offload \
    build/fuzz/test/test_linalg_qlopencl --gtest_brief=1
}
background linalg_offload linalg_offload_suite

# The tests of calls under an address-space limit once more in a Release
# build (-O3 without debug information), whose code and memory layout differ
# from the host build's: a kernel compile that entered LLVM without room
# crashed in Release builds alone, and the OpenCL library's start is decided
# on the room its driver's start maps. Only the two libraries and their test
# executables are built; the tests take a few seconds.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQL_BUILD_EXAMPLES=OFF \
  -DQL_BUILD_BENCHMARKS=OFF
cmake --build build/release -j "$SIDE_JOBS" --target test_qlcuda test_qlopencl
stamp "Release build done"
release_limits_suite() {
  scripts/peak_rss.py release_limits build/release/test/test_qlcuda \
    --gtest_filter='AddressLimit*' --gtest_brief=1 &&
    scripts/peak_rss.py release_limits_opencl build/release/test/test_qlopencl \
      --gtest_filter='AddressLimit*' --gtest_brief=1
}
background release_limits release_limits_suite

NVCC=""
if command -v nvcc >/dev/null 2>&1; then
  NVCC=$(command -v nvcc)
elif [ -x /usr/local/cuda/bin/nvcc ]; then NVCC=/usr/local/cuda/bin/nvcc; fi
if [ -n "$NVCC" ]; then
  cmake -S . -B build/toolkit -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_CUDA_TOOLKIT=ON
  cmake --build build/toolkit -j "$SIDE_JOBS"
  stamp "toolkit build done"
  ctest --test-dir build/toolkit -j "$SIDE_JOBS" --output-on-failure --timeout 600 --no-tests=ignore
  # Every kernel text the host suite generated, through libNVVM and the
  # library's link with the fat-binary libraries for sm_75: the texts are
  # complete once the asynchronous run has ended.
  while [ ! -f "$LOGS/async_cuda.rc" ]; do sleep 5; done
  QL_JIT_IR_CHECK_DIR="$JIT_IR_DIR" build/toolkit/test/test_qlcuda_offline \
    --gtest_filter='KeptKernelTexts.*' --gtest_brief=1
else
  echo "test: nvcc not found; the toolkit build of the CUDA backend is skipped"
fi

finish_background
rm -rf build/fuzz/scratch
stamp "every stage passed"
