#!/usr/bin/env python3
"""Runs scripts/reference.py on small headers and checks which declarations
it counts as commented: a comment on the line just above is a function's own;
the members of a group under one comment, a declaration below a blank line
and one whose comment sits at the end of the line above are not."""

import os
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]

HEADER = """/* The sample header. */
#ifndef SAMPLE_H
#define SAMPLE_H

#include <ql/defines.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Commented, over two lines
   of declaration. */
QL_API ql_err ql_alpha(ql_array *out,
                       const ql_array in);
QL_API ql_err ql_beta(ql_array *out, const ql_array in);

/* A group comment, a blank line, then a declaration. */

QL_API ql_err ql_gamma(ql_array *out);
// A line comment
// of two lines.
QL_API ql_err ql_delta(ql_array *out);
typedef enum { QL_SAMPLE_A = 0 } ql_sample; /* trailing */
QL_API ql_err ql_epsilon(ql_array *out);
/* An interop function. */
QL_API ql_err qlcl_zeta(int *out);
QL_API ql_err qlcu_eta(int *out);

#ifdef __cplusplus
}
#endif

#endif
"""

CPP = """// The sample class header.
#pragma once

namespace ql {

// An inline function.
inline int twice(int x) { return 2 * x; }

}  // namespace ql
"""


def run(include, out):
    return subprocess.run([sys.executable, SCRIPT, "--check", "--include", include, "--out", out],
                          capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as work:
        include = os.path.join(work, "include")
        os.makedirs(os.path.join(include, "ql"))
        header = os.path.join(include, "ql", "sample.h")
        with open(header, "w") as f:
            f.write(HEADER)
        with open(os.path.join(include, "ql", "sample.hpp"), "w") as f:
            f.write(CPP)
        out = os.path.join(work, "reference.md")

        result = run(include, out)
        named = sorted(l.split(": ")[-1] for l in result.stdout.splitlines()
                       if l.startswith("  include/"))
        expected = ["ql_beta", "ql_epsilon", "ql_gamma", "qlcu_eta"]
        if result.returncode != 1:
            failures.append("exit status %d without comments, want 1" % result.returncode)
        if named != expected:
            failures.append("named %s, want %s:\n%s" % (named, expected, result.stdout))
        if "include/ql/sample.h:15: ql_beta" not in result.stdout:
            failures.append("no file and line for ql_beta:\n" + result.stdout)
        if "--target reference" not in result.stdout:
            failures.append("the message does not say how to regenerate the reference")
        if os.path.exists(out):
            failures.append("a failed check wrote the reference")

        text = HEADER
        for name in expected:
            line = [l for l in text.split("\n") if "%s(" % name in l][0]
            text = text.replace(line, "/* Now commented: %s. */\n%s" % (name, line))
        with open(header, "w") as f:
            f.write(text)
        result = run(include, out)
        if result.returncode != 0:
            failures.append("exit status %d with every comment:\n%s" %
                            (result.returncode, result.stdout))
        else:
            reference = open(out).read()
            for want in ["### `ql_alpha`",
                         "QL_API ql_err ql_alpha(ql_array *out, const ql_array in);",
                         "Commented, over two lines of declaration.",
                         "A group comment, a blank line, then a declaration.",
                         "A line comment of two lines.", "Now commented: qlcu_eta.",
                         "inline int twice(int x) { ... }", "An inline function."]:
                if want not in reference:
                    failures.append("the reference lacks %r" % want)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
