#!/usr/bin/env python3
"""The race stage's checks on small logs: what scripts/race_reports.awk lets
through and counts, scripts/race_counts.py's comparison of the counts with a
pinned table (a join that lets more reports through fails it), the stage
failing a group whose process ends by a signal or a nonzero status, and the
kernel instances scripts/forms_table.py finds in a source that defines one
name under several #if lines.

Run:  race_check_test.py SCRIPTS_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = None


def report(kind, kernel, first, second):
    """A report of the simulator's log, its two accesses on the lines given."""
    return ("%s data race at global memory address 0x40\n\tKernel: %s\n\t\n"
            "\tFirst entity:  Global(2,0,0)\n\t  load\n\tAt line 9 (column 1) of input.cl:\n"
            "\t  %s\n\t\n\tSecond entity: Global(1,0,0)\n\t  store\n"
            "\tAt line 12 (column 1) of input.cl:\n\t  %s\n\t\n" % (kind, kernel, first, second))


PUBLISH = "q[b] = sq; /* publishes */"
JOIN = "sum += q[b]; /* joins */"
PLAIN = "q[b] = sq;"


class RaceChecks(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def awk(self, log):
        path = os.path.join(self.dir, "run.races")
        with open(path, "w") as f:
            f.write(log)
        passed = os.path.join(self.dir, "G.cpu.passed")
        out = subprocess.run(["awk", "-v", "joins=var_rows_kernel reduce_tile_kernel", "-v",
                              "foreign=fft_fwd", "-v", "passed=" + passed, "-f",
                              os.path.join(SCRIPTS, "race_reports.awk"), path],
                             capture_output=True, text=True, check=True).stdout
        with open(passed) as f:
            return out, f.read()

    def counts(self, mode, table, groups=("G",)):
        return subprocess.run([sys.executable, os.path.join(SCRIPTS, "race_counts.py"), mode,
                               "--table", table, "--races", self.dir] + list(groups),
                              capture_output=True, text=True)

    def test_reports_let_through_are_counted_per_kernel_and_the_rest_printed(self):
        cases = [
            ("a publish against a join, in either order", [
                report("Read-write", "var_rows_kernel", JOIN, PUBLISH),
                report("Write-read", "var_rows_kernel", PUBLISH, JOIN)
            ], "", "var_rows_kernel 2\n"),
            ("the FFT library's and a join's", [
                report("Read-write", "fft_fwd", PLAIN, PLAIN),
                report("Read-write", "reduce_tile_kernel", PUBLISH, JOIN)
            ], "", "fft_fwd 1\nreduce_tile_kernel 1\n"),
            ("an unmarked line in a joining kernel fails", [
                report("Read-write", "var_rows_kernel", PLAIN, JOIN)
            ], "var_rows_kernel", ""),
            ("marks in another kernel do not count", [
                report("Read-write", "lookupColumn", PUBLISH, JOIN)
            ], "lookupColumn", ""),
            ("two joins fail", [report("Read-write", "var_rows_kernel", JOIN, JOIN)],
             "var_rows_kernel", ""),
            ("no report", [], "", ""),
        ]
        for what, reports, printed, passed in cases:
            with self.subTest(what):
                out, counted = self.awk("\n".join(reports))
                self.assertEqual(passed, counted)
                if printed:
                    self.assertIn("Kernel: " + printed, out)
                else:
                    self.assertEqual("", out)

    def test_counts_other_than_the_pinned_ones_fail(self):
        table = os.path.join(self.dir, "pinned.txt")
        with open(table, "w") as f:
            f.write("# comment\nG cpu var_rows_kernel 26\nG cpu fft_fwd 4\nH gpu fft_fwd 7\n")
        cases = [
            ("the pinned counts", "var_rows_kernel 26\nfft_fwd 4\n", "", True),
            ("more let through", "var_rows_kernel 82\nfft_fwd 4\n", "82 reports of var_rows_kernel", False),
            ("fewer", "var_rows_kernel 26\nfft_fwd 3\n", "3 reports of fft_fwd", False),
            ("a kernel none are pinned for", "var_rows_kernel 26\nfft_fwd 4\nscan 1\n",
             "1 reports of scan let through, where 0", False),
            ("a pinned kernel without any", "fft_fwd 4\n", "0 reports of var_rows_kernel", False),
        ]
        with open(os.path.join(self.dir, "G.gpu.passed"), "w") as f:
            f.write("")
        for what, got, message, passes in cases:
            with self.subTest(what):
                with open(os.path.join(self.dir, "G.cpu.passed"), "w") as f:
                    f.write(got)
                r = self.counts("--check", table)
                self.assertEqual(0 if passes else 1, r.returncode, r.stdout)
                self.assertIn(message, r.stdout)
        # Writing replaces the lines of the groups run and keeps the others.
        r = self.counts("--write", table)
        self.assertEqual(0, r.returncode, r.stdout)
        with open(table) as f:
            lines = [line for line in f.read().splitlines() if not line.startswith("#")]
        self.assertEqual(["G cpu fft_fwd 4", "H gpu fft_fwd 7"], lines)
        self.assertEqual(0, self.counts("--check", table).returncode)

    def test_a_group_whose_process_fails_after_its_tests_passed_fails_the_stage(self):
        # A stand-in simulator that writes no reports, prints a passing
        # summary and then ends as the case says.
        fake = os.path.join(self.dir, "simulator")
        with open(fake, "w") as f:
            f.write('#!/bin/sh\nwhile [ "$1" != --log ]; do shift; done\n: >"$2"\n'
                    'echo "[  PASSED  ] 1 test."\neval "$RACE_END"\n')
        os.chmod(fake, 0o755)
        cases = [
            ("a clean end", "exit 0", 0, "without a race report"),
            ("an abort at exit", "kill -ABRT $$", 1, "its process ended by signal 6"),
            ("a segmentation fault", "kill -SEGV $$", 1, "its process ended by signal 11"),
            ("a nonzero status", "exit 3", 1, "its process ended by status 3"),
        ]
        for what, end, status, message in cases:
            with self.subTest(what):
                env = dict(os.environ, OCLGRIND=fake, TEST_BINARY="true", RACE_END=end,
                           LOGS=os.path.join(self.dir, "logs"))
                r = subprocess.run([os.path.join(SCRIPTS, "race_stage.sh"), "G"], env=env,
                                   capture_output=True, text=True)
                self.assertEqual(status, r.returncode, r.stdout + r.stderr)
                self.assertIn(message, r.stdout)

    def test_kernels_of_one_name_under_several_if_lines_are_told_apart(self):
        sys.path.insert(0, SCRIPTS)
        import forms_table
        source = "\n".join([
            "#if defined(INTEGER_OUT)", "#define X 1", "#endif", "#if BASE_DIM == 1",
            "__kernel void convolve(global float *o) {}", "#endif", "#if BASE_DIM == 2",
            "kernel void convolve(global float *o) {}", "#ifdef RUN",
            "kernel void lines(global float *o) {}", "#endif", "#elif BASE_DIM == 3",
            "kernel void convolve(global float *o) {}", "#else", "kernel void other() {}",
            "#endif", "kernel void once() {}"
        ])
        self.assertEqual([("convolve", ("BASE_DIM=1",)), ("convolve", ("BASE_DIM=2",)),
                          ("lines", ("BASE_DIM=2",)), ("convolve", ("BASE_DIM=3",)),
                          ("other", ()), ("once", ())], forms_table.definitions(source))
        self.assertEqual("`convolve` (BASE_DIM=2)", forms_table.named("convolve [BASE_DIM=2]"))
        self.assertEqual("`once`", forms_table.named("once"))


if __name__ == "__main__":
    SCRIPTS = sys.argv.pop(1)
    unittest.main()
