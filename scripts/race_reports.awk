# Prints the reports of the race checker's log (oclgrind --log) that fail
# the race stage of scripts/test.sh: every report but two kinds the
# simulator gives for code that is ordered in a way it does not model.
#
# joins (a blank-separated list of kernels): the kernels whose places join
# their partial results in one launch, each place publishing its part
# before it counts itself in with an atomic (or sets a state that the
# places after it poll) behind a global memory fence; the place that counts
# in last (or finds the state set) then reads the published parts. The
# simulator orders no access by an atomic or a fence, within a work-group
# or between work-groups, so it reports each read of a published part. The
# kernels mark the lines of those accesses (line_places.cl): a report
# passes when one of its two accesses is on a line marked "publishes" and
# the other on a line marked "joins". Still let through, for that reason,
# is the order of such a pair: a join that reads a part before its place
# has published it (a count or state set before the store, a fence left
# out) passes here as the correct join does; the tests' results on the
# devices, whose places run at once, are what check that order. Every
# other report of these kernels fails, between work-items of one
# work-group as between work-groups: two places storing one slot, a
# counter or state stored or counted without an atomic, another place's
# memory read or written on an unmarked line, or an access the simulator
# cannot place on a line. The tests of these kernels run them in work-groups
# of several work-items (LineGroups, test/opencl/race_test_util.hpp), which
# their small inputs would not take.
#
# foreign: kernels of the FFT library, whose in-place transforms read
# their input from global memory, exchange it through local memory behind
# barriers that fence local memory only, and write the result over the
# input; the simulator reports the global reads and writes across those
# barriers. The library's kernels cannot be changed here.
#
# passed (a file name): receives, a line per kernel, the kernel and the
# number of its reports let through ("kernel count", sorted by kernel). A
# wrong join lets more of them through than the correct one (its reads of
# parts not yet published are reported as pairs of marked lines too), so
# the race stage compares these counts with the ones pinned for its group
# and pass (scripts/race_let_through.txt).
BEGIN {
  RS = ""
  FS = "\n"
  n = split(joins, j, " ")
  for (i = 1; i <= n; i++) joined[j[i]] = 1
  n = split(foreign, f, " ")
  for (i = 1; i <= n; i++) library[f[i]] = 1
}
# Whether the source line of an access carries the mark in a comment.
function marked(line, mark) {
  return index(line, "/*") && index(substr(line, index(line, "/*")), mark)
}
function ordered(a, b) {
  return marked(a, "publishes") && marked(b, "joins")
}
{
  kernel = ""
  entity = 0
  split("", source)
  for (i = 1; i <= NF; i++) {
    if ($i ~ /^[ \t]*Kernel: /) {
      kernel = $i
      sub(/^[ \t]*Kernel: */, "", kernel)
    }
    if ($i ~ /First entity/) entity = 1
    if ($i ~ /Second entity/) entity = 2
    # The line after the access's place is its source text.
    if ($i ~ /^[ \t]*At line / && entity) source[entity] = $(i + 1)
  }
  if ($1 ~ /data race/ && kernel in library) {
    let[kernel]++
    next
  }
  if ($1 ~ /data race/ && kernel in joined &&
      (ordered(source[1], source[2]) || ordered(source[2], source[1]))) {
    let[kernel]++
    next
  }
  print $0
  print ""
}
END {
  if (passed == "") exit
  printf "" >passed
  for (k in let) print k " " let[k] | "sort >>\"" passed "\""
}
