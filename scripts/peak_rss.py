#!/usr/bin/env python3
"""Runs a command and, when it ends, prints the most resident memory any of
its processes held, so that CI's logs say what each stage needs at once.

Run:  scripts/peak_rss.py NAME COMMAND [ARG...]
Prints "NAME: peak resident memory N MB" on standard error and exits with
the command's status (128 + the signal's number when a signal ended it).
"""
import resource
import subprocess
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: peak_rss.py NAME COMMAND [ARG...]")
    name, command = sys.argv[1], sys.argv[2:]
    status = subprocess.call(command)
    peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    print(f"{name}: peak resident memory {peak_kib // 1024} MB", file=sys.stderr)
    sys.exit(128 - status if status < 0 else status)


if __name__ == "__main__":
    main()
