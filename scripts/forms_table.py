#!/usr/bin/env python3
"""Checks, or writes, the table of the OpenCL programs' kernel forms in docs/architecture.md.

Run:  scripts/forms_table.py --launches DIR [--write] GROUP...

DIR holds the launch logs of the race stage of scripts/test.sh, one per
GROUP (a gtest filter of RACE_TESTS) and pass: DIR/<run>.kernels, <run> the
group with / and * made - and +, then .gpu or .cpu, one kernel a line
("name" and, after a blank, the length in bytes of the source file that
defines it; test/opencl/launch_log.cpp). A file that defines one name more
than once, under "#if NAME == VALUE" lines chosen by build options, has a
kernel for each such instance: its log lines end in the options that chose
it (" NAME=VALUE"), and the table names it with them. For every program of ours
(src/backend/opencl/kernel/**/*.cl) the table names the kernels launched in
both passes (one form), in the GPU pass only and in the CPU pass only, and
the groups that launched them in each pass. It fails when a kernel of ours
is launched by no group, and when the table between the two marker lines
differs from the one the logs give (--write rewrites it).
"""
import difflib
import os
import re
import sys

BEGIN = "<!-- kernel forms table: written by scripts/forms_table.py from the race stage -->"
END = "<!-- end of the kernel forms table -->"
KERNELS = "src/backend/opencl/kernel"
DEFINITION = re.compile(r"\b(?:__)?kernel\s+void\s+(\w+)\s*\(")
PREPROCESSOR = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|else|endif)\b(.*)")
GUARD = re.compile(r"^\s*(\w+)\s*==\s*(\w+)\s*$")
PASSES = ("gpu", "cpu")
SHORT = {"RaceInputs": "I", "RaceKernels": "K"}


def definitions(text):
    """[(kernel name, the "NAME=VALUE" guards of the #if lines around its definition)] in order."""
    found = []
    guards = []  # per open #if: its "NAME=VALUE", or None for another condition
    for line in text.splitlines():
        directive = PREPROCESSOR.match(line)
        if directive:
            word, rest = directive.groups()
            if word in ("if", "ifdef", "ifndef"):
                test = GUARD.match(rest) if word == "if" else None
                guards.append("%s=%s" % test.groups() if test else None)
            elif word in ("elif", "else") and guards:
                test = GUARD.match(rest) if word == "elif" else None
                guards[-1] = "%s=%s" % test.groups() if test else None
            elif word == "endif" and guards:
                guards.pop()
        for k in DEFINITION.findall(line):
            found.append((k, tuple(g for g in guards if g)))
    return found


def programs(root):
    """{path under KERNELS: (size in bytes, [kernels in order])} of the files defining kernels.

    A kernel is its name, or, for a name the file defines more than once, the
    name and the guards of one definition ("convolve [BASE_DIM=2]")."""
    found = {}
    base = os.path.join(root, KERNELS)
    for folder, _, files in os.walk(base):
        for name in files:
            if not name.endswith(".cl"):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            defined = definitions(data.decode("utf-8"))
            counts = {}
            for k, _ in defined:
                counts[k] = counts.get(k, 0) + 1
            kernels = []
            for k, guards in defined:
                kernel = instance(k, guards) if counts[k] > 1 else k
                if kernel not in kernels:
                    kernels.append(kernel)
            if kernels:
                found[os.path.relpath(path, base)] = (len(data), kernels)
    return found


def instance(name, guards):
    return "%s [%s]" % (name, " ".join(guards))


def named(kernel):
    """The table's text of a kernel: `name`, then the options of an instance."""
    name, _, guards = kernel.partition(" [")
    return "`%s`" % name + (" (%s)" % guards.rstrip("]") if guards else "")


def short(group):
    first = group.split(":")[0]
    suite, _, test = first.partition(".")
    return SHORT[suite] + "." + test if suite in SHORT and test else first


def launches(logs, groups, progs):
    """{(program, kernel): {pass: [groups]}}; a list of problems."""
    problems = []
    seen = {}
    by_name = {}
    for prog, (size, kernels) in progs.items():
        for k in kernels:
            name, _, guards = k.partition(" [")
            by_name.setdefault(name, []).append((prog, size, k, set(guards.rstrip("]").split())))
    for group in groups:
        for p in PASSES:
            run = group.replace("/", "-").replace("*", "+") + "." + p
            path = os.path.join(logs, run + ".kernels")
            if not os.path.exists(path):
                problems.append("no launch log %s for %s in the %s pass" % (path, group, p))
                continue
            with open(path) as f:
                lines = {line.strip() for line in f if line.strip()}
            for line in sorted(lines):
                name, _, rest = line.partition(" ")
                size, _, chosen = rest.partition(" ")
                options = set(chosen.split())
                places = [c for c in by_name.get(name, []) if not size or c[1] == int(size)]
                places = [c for c in places if c[3] <= options]
                if len(places) != 1:
                    continue  # not a kernel of our programs (or not told apart): left out
                groups_of = seen.setdefault((places[0][0], places[0][2]), {q: [] for q in PASSES})
                if short(group) not in groups_of[p]:
                    groups_of[p].append(short(group))
    return seen, problems


def table(progs, seen, groups):
    rank = {short(g): i for i, g in enumerate(groups)}
    rows = ["| program | one form | GPU form | CPU form | race groups, GPU pass | race groups, CPU pass |",
            "|---|---|---|---|---|---|"]
    for prog in sorted(progs):
        kinds = {"one": [], "gpu": [], "cpu": []}
        ran_in = {p: [] for p in PASSES}
        for k in progs[prog][1]:
            passes = seen.get((prog, k))
            if not passes:
                continue
            ran = [p for p in PASSES if passes[p]]
            kinds["one" if len(ran) == 2 else ran[0]].append(named(k))
            for p in ran:
                ran_in[p] += [g for g in passes[p] if g not in ran_in[p]]
        cells = [", ".join(kinds[x]) or "-" for x in ("one", "gpu", "cpu")]
        cells += [", ".join(sorted(ran_in[p], key=rank.get)) or "-" for p in PASSES]
        rows.append("| `%s` | %s |" % (prog, " | ".join(cells)))
    return rows


def main(argv):
    args = argv[1:]
    write = "--write" in args
    args = [a for a in args if a != "--write"]
    if len(args) < 3 or args[0] != "--launches":
        sys.exit(__doc__)
    logs, groups = args[1], args[2:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    progs = programs(root)
    seen, problems = launches(logs, groups, progs)
    for prog in sorted(progs):
        for k in progs[prog][1]:
            if (prog, k) not in seen:
                problems.append("no race group launches %s of %s" % (named(k), prog))
    rows = table(progs, seen, groups)
    doc = os.path.join(root, "docs", "architecture.md")
    with open(doc) as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        sys.exit("forms: the marker lines of the table are missing from docs/architecture.md")
    head, rest = text.split(BEGIN, 1)
    old, tail = rest.split(END, 1)
    new = "\n" + "\n".join(rows) + "\n"
    if write:
        with open(doc, "w") as f:
            f.write(head + BEGIN + new + END + tail)
    elif old != new:
        problems.append("the table of kernel forms in docs/architecture.md is not the one the "
                        "race stage's launches give (scripts/forms_table.py --launches %s --write "
                        "GROUPS... writes it):\n%s" % (logs, "\n".join(difflib.unified_diff(
                            old.splitlines(), new.splitlines(), "docs/architecture.md",
                            "launches", lineterm=""))))
    for p in problems:
        print("forms: " + p)
    if problems:
        return 1
    print("forms: the table of kernel forms follows the %d groups' launches in both passes"
          % len(groups))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
