# Prints the reports of the race checker's log (oclgrind --log) that fail
# the race stage of scripts/test.sh: every report but two kinds the
# simulator gives for code that is ordered in a way it does not model.
#
# joins (a blank-separated list of kernels): the kernels whose places join
# their partial results in one launch, each place publishing its part
# before it counts itself in with an atomic (or sets a flag that the next
# place waits for) behind a global memory fence. The simulator orders no
# access of one work-group after another's, so it reports each read of a
# published part; a report of two work-items of one work-group in these
# kernels still fails.
#
# foreign: kernels of the FFT library, whose in-place transforms read
# their input from global memory, exchange it through local memory behind
# barriers that fence local memory only, and write the result over the
# input; the simulator reports the global reads and writes across those
# barriers. The library's kernels cannot be changed here.
BEGIN {
  RS = ""
  FS = "\n"
  n = split(joins, j, " ")
  for (i = 1; i <= n; i++) joined[j[i]] = 1
  n = split(foreign, f, " ")
  for (i = 1; i <= n; i++) library[f[i]] = 1
}
function group(line) {
  return match(line, /Group\([0-9,]*\)/) ? substr(line, RSTART, RLENGTH) : line
}
{
  kernel = ""
  first = ""
  second = ""
  for (i = 1; i <= NF; i++) {
    if ($i ~ /^[ \t]*Kernel: /) {
      kernel = $i
      sub(/^[ \t]*Kernel: */, "", kernel)
    }
    if ($i ~ /First entity/) first = group($i)
    if ($i ~ /Second entity/) second = group($i)
  }
  if ($1 ~ /data race/ && (kernel in library || (kernel in joined && first != second))) next
  print $0
  print ""
}
