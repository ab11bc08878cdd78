#!/bin/sh
# Runs several test processes at once on empty caches, as ctest -j does on a
# fresh machine: every process builds its programs while the others build the
# same ones into the caches they share (the library's program store, PoCL's
# kernel cache and the CUDA stand-in's JIT cache, all under one fresh
# directory per round). Any failed process fails the script, and its output
# is shown.
#
#   scripts/cold_processes.sh [PROCESSES [ROUNDS [FILTER [TEST_BINARY]]]]
#
# Defaults: 6 processes, 3 rounds, the sort tests, build/host/test/test_qlopencl.
# QL_OPENCL_PROGRAM_CACHE=0 in the environment runs them with the store off.
set -eu
cd "$(dirname "$0")/.."
processes=${1:-6}
rounds=${2:-3}
filter=${3:-*Sort*:*sort*}
binary=${4:-build/host/test/test_qlopencl}
export OPENBLAS_NUM_THREADS=1
failed=0
round=1
while [ "$round" -le "$rounds" ]; do
  dir=$(mktemp -d "${TMPDIR:-/tmp}/ql_cold.XXXXXX")
  export XDG_CACHE_HOME="$dir/cache" POCL_CACHE_DIR="$dir/pocl" QL_CUDAHOST_JIT_CACHE="$dir/jit"
  pids=""
  i=1
  while [ "$i" -le "$processes" ]; do
    # Each process runs the tests in an order of its own.
    "$binary" --gtest_filter="$filter" --gtest_shuffle --gtest_random_seed="$((round * 100 + i))" \
      --gtest_brief=1 >"$dir/process$i.log" 2>&1 &
    pids="$pids $!"
    i=$((i + 1))
  done
  bad=0
  i=1
  for pid in $pids; do
    if ! wait "$pid"; then
      bad=$((bad + 1))
      echo "cold: round $round, process $i failed; its log ends:"
      tail -n 40 "$dir/process$i.log"
    fi
    i=$((i + 1))
  done
  echo "cold: round $round: $((processes - bad)) of $processes processes passed"
  failed=$((failed + bad))
  rm -rf "$dir"
  round=$((round + 1))
done
[ "$failed" -eq 0 ]
