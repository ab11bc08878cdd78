#!/bin/sh
# The race stage of scripts/test.sh (which runs it in the background beside
# the other stages), and the command that pins its let-through counts.
#
# Run alone, with build/host built (its logs in build/ci/races):
#   scripts/race_stage.sh [--write-counts] [GROUP...]
# GROUP...: only these groups of RACE_TESTS (the table of kernel forms is
# then not checked, as it needs every group's launches). --write-counts:
# the let-through counts of the groups run replace their lines of
# scripts/race_let_through.txt instead of being compared with them; after a
# change of the joining kernels (or of their tests) run, for example,
#   scripts/race_stage.sh --write-counts RaceKernels.Statistics
# and commit the table with the change.
#
# Every OpenCL kernel on small inputs (reductions, index reductions, scans,
# where, the sort's steps, convolutions, the histogram, the window,
# smoothing, derivative and volume filters, template matching, the corner
# detectors, the feature descriptors and matcher, the FFT's packing and the
# convolution through it, FIR and IIR filters, interpolation, LU, the shape
# and data kernels, random numbers, statistics, the homography fit, the
# colour and geometric transforms and the connected-component labelling),
# once more on a simulator that checks every access for data races
# (oclgrind --data-races): PoCL's compiler adds barriers around loops that
# hold one, so a missing barrier passes on it and shows here. Each group of
# tests runs twice, as a process of its own each time, all side by side in
# the background: once with the kernels' GPU forms (the simulator reports
# its device as every type, and GPU forms are then chosen) and once with
# their CPU forms (QL_OPENCL_KERNEL_FORMS=cpu). The library builds its
# programs for the simulator without the hints it cannot load (QL_NO_HINTS).
# The groups of RACE_UNOPTIMISED are built without the compiler's
# optimisations: the sort's device library tests for a power of two in a
# way that the optimiser turns into a population count the simulator lacks.
# A race (but those that scripts/race_reports.awk explains and lets pass) or
# any other error the simulator reports fails the run, as does a group that
# does not pass or whose process ends by a signal or a nonzero status (after
# its tests passed, at exit). A new family of kernels adds the gtest filter of its tests
# as one line of RACE_TESTS. The simulator builds every program from source
# (the store of built programs is off for it), and takes no turns with the
# other processes to build a program (a cache directory of its own): the
# simulator keeps no programs for them to share. Each simulator runs one
# thread; the processes side by side keep the cores busy. Two work-items
# storing the same value in one place are reported too (--uniform-writes):
# pieces of a row or runs of a column that overlap store the same values
# twice, and nothing else shows them. The test of the
# form switch runs with the reductions, so that a pass whose forms are not
# the ones it names fails. Each run keeps the names of the kernels it
# launched (QL_TEST_LAUNCH_LOG, test/opencl/launch_log.cpp), and the table
# of kernel forms in docs/architecture.md must be the one
# scripts/forms_table.py writes from them: every kernel of our programs
# reached by a group, in the pass of each of its forms.
RACE_TESTS="
  RaceInputs.Reduce:OpenCLEnvironment.KernelFormsChoice
  RaceInputs.IndexReduce
  RaceInputs.ScanAndWhere
  RaceInputs.Sort
  RaceInputs.Convolve
  RaceInputs.Image
  RaceInputs.Regions
  RaceInputs.WindowFilters
  RaceInputs.Smoothing
  RaceInputs.MatchTemplate
  RaceInputs.Corners
  RaceInputs.Features
  RaceInputs.Signal
  RaceInputs.Lu
  RaceInputs.Vision
  RaceInputs.FusedElementwise
  RaceKernels.Shapes
  RaceKernels.Random
  RaceKernels.Statistics
  RaceKernels.Derivatives
  RaceKernels.FftConvolve
  RaceKernels.HomographyRansac
  RaceKernels.HomographyLmeds
  HomographyMostInliers.*:HomographyLmedsInliers.*:HomographyBest/*.Ransac*
  RaceKernels.Factorisations
  RaceKernels.Samples
  MagmaLasetTyped/0.*
"
#
# Let-through counts. The reports that scripts/race_reports.awk lets pass
# (a publishing line against a joining one in the joining kernels, and the
# FFT library's) are counted per kernel in each group and pass, and the
# counts must be those of scripts/race_let_through.txt (a line "GROUP PASS
# KERNEL COUNT" for each kernel with any; none for the others): a join
# that reads the parts before it has counted itself in is reported as such
# pairs too, more of them, and passes the filter, but not the count.
set -eu
cd "$(dirname "$0")/.."
LOGS=${LOGS:-$(pwd)/build/ci}
WRITE_COUNTS=0
if [ "${1:-}" = --write-counts ]; then
  WRITE_COUNTS=1
  shift
fi
RACE_UNOPTIMISED="RaceInputs.Sort"
RACE_FORMS="gpu cpu"
# The kernels that join the partial results of their places in one launch,
# and the FFT library's kernels (see scripts/race_reports.awk).
RACE_JOINS="reduce_tile_kernel scan_chain_rows_kernel scan_chain_tiles_kernel var_rows_kernel
  var_tiles_kernel buildAndCountEach corners_tiles"
RACE_FOREIGN="fft_fwd fft_back"
RACE_ALL=1
# The simulator and the suite it runs (another pair for the stage's own test).
OCLGRIND=${OCLGRIND:-oclgrind}
# At most RACE_JOBS simulators at once (at least 2; more than the cores
# only share them): most hold 100 to 300 MB, those of RACE_LARGE about 2 GB.
RACE_JOBS=${RACE_JOBS:-$(nproc)}
[ "$RACE_JOBS" -le 8 ] || RACE_JOBS=8
[ "$RACE_JOBS" -ge 2 ] || RACE_JOBS=2
RACE_LARGE="RaceKernels.HomographyRansac RaceKernels.HomographyLmeds"
TEST_BINARY=${TEST_BINARY:-build/host/test/test_qlopencl}
if [ "$#" -gt 0 ]; then
  RACE_TESTS="$*"
  RACE_ALL=0
fi

# The filters hold gtest's wildcards; the logs are named after them.
set -f
dir=$LOGS/races
rm -rf "$dir" && mkdir -p "$dir"
# simulate TEST FORMS: one group in one form under the simulator, its log,
# races, launches, status and seconds in $dir.
simulate() {
  t=$1 forms=$2
  options=""
  case " $RACE_UNOPTIMISED " in *" $t "*) options="--build-options -cl-opt-disable" ;; esac
  run=$(echo "$t.$forms" | tr '/*' '-+')
  begun=$(date +%s)
  status=0
  XDG_CACHE_HOME="$dir/$run.cache" QL_OPENCL_KERNEL_FORMS=$forms QL_OPENCL_PROGRAM_CACHE=0 \
    QL_TEST_LAUNCH_LOG="$dir/$run.kernels" "$OCLGRIND" --data-races --uniform-writes \
    --num-threads 1 $options \
    --log "$dir/$run.races" "$TEST_BINARY" --gtest_filter="$t" \
    --gtest_brief=1 >"$dir/$run.log" 2>&1 || status=$?
  echo "$status" >"$dir/$run.status"
  echo "$(($(date +%s) - begun))" >"$dir/$run.seconds"
}
# The groups of RACE_LARGE, whose simulator holds about 2 GB, one after
# another in one of the RACE_JOBS places; the others in the rest, oldest
# waited for first.
(
  for t in $RACE_TESTS; do
    case " $RACE_LARGE " in *" $t "*) ;; *) continue ;; esac
    for forms in $RACE_FORMS; do simulate "$t" "$forms"; done
  done
) &
running=""
count=1
for t in $RACE_TESTS; do
  case " $RACE_LARGE " in *" $t "*) continue ;; esac
  for forms in $RACE_FORMS; do
    if [ "$count" -ge "$RACE_JOBS" ]; then
      set -- $running
      wait "$1" || true
      shift
      running="$*"
      count=$((count - 1))
    fi
    simulate "$t" "$forms" &
    running="$running $!"
    count=$((count + 1))
  done
done
wait
failed=0
for t in $RACE_TESTS; do
  for forms in $RACE_FORMS; do
    run=$(echo "$t.$forms" | tr '/*' '-+')
    touch "$dir/$run.races"
    awk -v joins="$RACE_JOINS" -v foreign="$RACE_FOREIGN" -v passed="$dir/$run.passed" \
      -f scripts/race_reports.awk "$dir/$run.races" >"$dir/$run.reports"
    if [ -s "$dir/$run.reports" ]; then
      failed=1
      echo "race: $t with the $forms forms: the simulator reports:"
      head -n 40 "$dir/$run.reports"
    fi
    status=$(cat "$dir/$run.status" 2>/dev/null || echo 1)
    if ! grep -q "PASSED  \] [1-9]" "$dir/$run.log" || grep -q "FAILED" "$dir/$run.log"; then
      failed=1
      echo "race: $t with the $forms forms did not pass under the simulator:"
      tail -n 40 "$dir/$run.log"
    elif [ "$status" -ne 0 ]; then
      # Its tests passed, and then the process failed (at exit, say).
      failed=1
      how="status $status"
      [ "$status" -gt 128 ] && how="signal $((status - 128))"
      echo "race: $t with the $forms forms passed its tests, but its process ended by $how:"
      tail -n 40 "$dir/$run.log"
    fi
    echo "race: $t with the $forms forms took $(cat "$dir/$run.seconds") s"
  done
done
counts="--check"
[ "$WRITE_COUNTS" -eq 1 ] && counts="--write"
# shellcheck disable=SC2086
python3 scripts/race_counts.py $counts --races "$dir" $RACE_TESTS || failed=1
if [ "$RACE_ALL" -eq 1 ]; then
  # shellcheck disable=SC2086
  python3 scripts/forms_table.py --launches "$dir" $RACE_TESTS || failed=1
fi
[ "$failed" -eq 0 ] || exit 1
# shellcheck disable=SC2086
echo "race: $(echo $RACE_TESTS | wc -w) test groups ran in both forms without a race report"
