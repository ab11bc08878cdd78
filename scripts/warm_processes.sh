#!/bin/sh
# Starts several processes at once on warm caches, as a user's batch of short
# programs does once the machine has run them before: each makes a 64 x 64
# product, a 4096-point transform and a 512 x 512 complex 2-D transform
# through the C interface of qlopencl (scripts/warm_process.c). One process
# first fills the caches (the library's program store, PoCL's kernel cache
# and the lock folder, under one fresh directory per build); then each round
# starts all processes together and prints the seconds until the last one
# has ended. Warm processes find every program built, so they should run
# side by side rather than in turn.
#
#   scripts/warm_processes.sh [PROCESSES [ROUNDS [BUILD [REFERENCE_BUILD]]]]
#
# Defaults: 15 processes, 3 rounds, build/host. With REFERENCE_BUILD (another
# build folder, of another head) the rounds of both alternate, and the median
# of each and their ratio are printed at the end. Any failed process fails
# the script, and its output is shown.
set -eu
cd "$(dirname "$0")/.."
processes=${1:-15}
rounds=${2:-3}
build=${3:-build/host}
reference=${4:-}
export OPENBLAS_NUM_THREADS=1
work=$(mktemp -d "${TMPDIR:-/tmp}/ql_warm.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# library_folder BUILD: the folder of BUILD's libqlopencl: lib/, where the
# libraries are built, or src/backend/opencl/ in builds of heads from before
# they moved there (a REFERENCE_BUILD of an older head).
library_folder() {
  for d in "$1/lib" "$1/src/backend/opencl"; do
    if [ -e "$d/libqlopencl.so" ]; then
      (cd "$d" && pwd)
      return
    fi
  done
  echo "warm: no libqlopencl.so in $1/lib or $1/src/backend/opencl" >&2
  exit 1
}

# prepare NAME BUILD: the program linked against BUILD's library, and its
# caches filled by one process.
prepare() {
  lib=$(library_folder "$2")
  cc -O1 -Iinclude scripts/warm_process.c -L"$lib" -Wl,-rpath,"$lib" -lqlopencl -o "$work/$1"
  mkdir -p "$work/$1.cache"
  if ! run_one "$1" warmup; then
    echo "warm: the first process of $2 failed; its log ends:" >&2
    tail -n 20 "$work/$1.warmup.log" >&2
    exit 1
  fi
}

# run_one NAME LOG: one process of NAME on its caches.
run_one() {
  XDG_CACHE_HOME="$work/$1.cache/xdg" POCL_CACHE_DIR="$work/$1.cache/pocl" \
    "$work/$1" >"$work/$1.$2.log" 2>&1
}

# round NUMBER NAME BUILD: starts every process of NAME at once; prints the
# seconds and keeps them in NAME.times.
round() {
  start=$(date +%s%N)
  pids=""
  i=1
  while [ "$i" -le "$processes" ]; do
    run_one "$2" "$i" &
    pids="$pids $!"
    i=$((i + 1))
  done
  i=1
  for pid in $pids; do
    if ! wait "$pid"; then
      failed=$((failed + 1))
      echo "warm: $3 process $i failed; its log ends:" >&2
      tail -n 20 "$work/$2.$i.log" >&2
    fi
    i=$((i + 1))
  done
  end=$(date +%s%N)
  t=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", (e - s) / 1e9 }')
  echo "$t" >>"$work/$2.times"
  echo "warm: round $1: $processes processes of $3: $t s"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

prepare build "$build"
[ -z "$reference" ] || prepare reference "$reference"
r=1
while [ "$r" -le "$rounds" ]; do
  round "$r" build "$build"
  [ -z "$reference" ] || round "$r" reference "$reference"
  r=$((r + 1))
done
mine=$(median <"$work/build.times")
echo "warm: median of $build: $mine s"
if [ -n "$reference" ]; then
  theirs=$(median <"$work/reference.times")
  echo "warm: median of $reference: $theirs s"
  awk -v a="$mine" -v b="$theirs" 'BEGIN { printf "warm: ratio build / reference: %.2f\n", a / b }'
fi
[ "$failed" -eq 0 ]
