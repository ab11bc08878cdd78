#!/bin/sh
# Compares the benchmarks of two revisions in one run: the per-node cost of
# the class interface (class_node), a fused kernel (cuda_jit_fused on qlcuda,
# jit_fused on qlopencl) and the reductions (reduce).
#
#   scripts/bench_compare.sh [BASE [NEW]]     (defaults: main and HEAD)
#
# Each revision is exported into build/bench_compare/<name>/ and its
# benchmarks are built there in build/host, as scripts/test.sh builds them, so
# the shared compiler cache serves objects other trees built. The benchmarks
# of the two revisions then run interleaved, ROUNDS times (default 3; the
# order within a round alternates), and the script prints, for every figure,
# the median real time of each revision over the rounds and the ratio
# NEW / BASE (above 1: the new revision is slower), and the same of each
# counter a benchmark reports.
#
# Environment: ROUNDS, JOBS (build jobs, default 4), BENCH_FILTER (a
# --benchmark_filter for every run), BENCHES (the benchmarks to run, as
# <name>_<library>, in place of the list above, e.g. "statistics_qlopencl
# matching_qlcuda") and BENCH_FROM_NEW (1: the base revision is built with
# the new revision's bench/ folder, so that benchmarks the new revision adds
# to a file measure the base as well; they call the C interface only). A
# benchmark source that one revision lacks (a benchmark added after BASE) is
# copied into its tree from the other revision, so that both run the same
# benchmark. The exported trees stay for the next run (a revision already
# exported is not exported again).
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BASE=${1:-main}
NEW=${2:-HEAD}
ROUNDS=${ROUNDS:-3}
JOBS=${JOBS:-4}
export OPENBLAS_NUM_THREADS=1
WORK=$ROOT/build/bench_compare
OUT=$WORK/results
BENCHES=${BENCHES:-"class_node_qlcuda class_node_qlopencl cuda_jit_fused_qlcuda jit_fused_qlopencl \
reduce_qlcuda reduce_qlopencl"}
BENCH_FROM_NEW=${BENCH_FROM_NEW:-0}

base_id=$(git rev-parse --short "$BASE^{commit}")
new_id=$(git rev-parse --short "$NEW^{commit}")
rm -rf "$OUT" && mkdir -p "$OUT"

# build NAME REV OTHER: exports REV into build/bench_compare/NAME, adds the
# benchmark sources it lacks from revision OTHER, and builds the benchmarks
# there.
build() {
    name=$1
    rev=$2
    other=$3
    src=$WORK/$name
    if [ "$(cat "$src/.revision" 2>/dev/null || true)" != "$(git rev-parse "$rev^{commit}")" ]; then
        rm -rf "$src" && mkdir -p "$src"
        git archive "$rev" | tar -x -C "$src"
        git rev-parse "$rev^{commit}" >"$src/.revision"
    fi
    if [ "$name" = base ] && [ "$BENCH_FROM_NEW" = 1 ]; then
        rm -rf "$src/bench" && mkdir -p "$src/bench"
        git archive "$NEW" bench | tar -x -C "$src"
        # The tree is no longer the base revision's alone.
        echo mixed >"$src/.revision"
    fi
    for b in $BENCHES; do
        file=bench/${b%_*}.cpp
        if [ ! -f "$src/$file" ]; then
            echo "bench_compare: $rev has no $file; it is taken from $other"
            git show "$other:$file" >"$src/$file.part"
            mv "$src/$file.part" "$src/$file"
        fi
    done
    cmake -S "$src" -B "$src/build/host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    targets=""
    for b in $BENCHES; do targets="$targets bench_$b"; done
    # shellcheck disable=SC2086
    cmake --build "$src/build/host" -j "$JOBS" --target $targets
}

echo "bench_compare: base $BASE ($base_id), new $NEW ($new_id), $ROUNDS rounds"
build base "$BASE" "$NEW"
build new "$NEW" "$BASE"

# run NAME BENCH ROUND: one run of a benchmark of one revision, its figures
# in JSON.
run() {
    exe=$WORK/$1/build/host/bench/bench_$2
    log=$OUT/$1.$2.$3
    if [ -n "${BENCH_FILTER:-}" ]; then
        filter=--benchmark_filter=$BENCH_FILTER
    else
        filter=--benchmark_filter=.
    fi
    "$exe" "$filter" --benchmark_out_format=json --benchmark_out="$log.json" >"$log.txt" \
        2>&1 || {
        echo "bench_compare: $exe failed:" >&2
        cat "$log.txt" >&2
        exit 1
    }
}

round=1
while [ "$round" -le "$ROUNDS" ]; do
    for b in $BENCHES; do
        if [ $((round % 2)) -eq 1 ]; then
            run base "$b" "$round"
            run new "$b" "$round"
        else
            run new "$b" "$round"
            run base "$b" "$round"
        fi
    done
    echo "bench_compare: round $round of $ROUNDS done"
    round=$((round + 1))
done

python3 - "$OUT" "$ROUNDS" "$BENCHES" "$base_id" "$new_id" <<'EOF'
import json, os, statistics, sys

out, rounds, benches, base_id, new_id = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4], sys.argv[5]


STANDARD = {"family_index", "per_family_instance_index", "repetitions", "repetition_index",
            "threads", "iterations", "real_time", "cpu_time"}


def figures(path):
    """The real time of each benchmark of one run, and of each of its user
    counters (as "name [counter]"): the median aggregate of a repeated
    benchmark, else the run itself."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    medians = {r["run_name"]: r for r in runs
               if r.get("run_type") == "aggregate" and r.get("aggregate_name") == "median"}
    result = {}
    for r in runs:
        name = r.get("run_name", r["name"])
        if r.get("run_type") == "aggregate":
            continue
        chosen = medians.get(name, r)
        result[name] = (chosen["real_time"], chosen["time_unit"])
        for key, value in chosen.items():
            if key not in STANDARD and isinstance(value, (int, float)) and not isinstance(value, bool):
                result["%s [%s]" % (name, key)] = (value, "")
    return result


print()
print("%-52s %14s %14s %8s" % ("benchmark", base_id, new_id, "new/base"))
worst = 0.0
for b in benches:
    per = {"base": {}, "new": {}}
    for side in per:
        for r in range(1, rounds + 1):
            for name, value in figures(os.path.join(out, "%s.%s.%d.json" % (side, b, r))).items():
                per[side].setdefault(name, []).append(value)
    for name in per["base"]:
        if name not in per["new"]:
            continue
        unit = per["base"][name][0][1]
        base = statistics.median(v for v, _ in per["base"][name])
        new = statistics.median(v for v, _ in per["new"][name])
        ratio = new / base if base > 0 else float("nan")
        if unit:
            worst = max(worst, ratio)
        if unit:
            print("%-52s %11.1f %-2s %11.1f %-2s %8.3f" % (b + " " + name, base, unit, new, unit, ratio))
        else:
            print("%-52s %14.4g %14.4g %8.3f" % (b + " " + name, base, new, ratio))
print()
print("largest ratio new/base: %.3f" % worst)
EOF

