#!/usr/bin/env python3
"""Runs one example program and checks its exit status and the shape of what
it prints: headings, line order, row counts and numbers that parse.

usage: check_example.py KIND EXECUTABLE [ARGUMENT...]

KIND names the program (pricer, primer-cuda, primer-opencl, waves, window,
filtering, spectrum) or the failure every program with a device argument
shares (bad-device-rethrows, bad-device-reports).
"""
import re
import signal
import subprocess
import sys
import time

NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"
EXCEPTION_HEAD = re.compile(r"Quelor Exception \((.+):(\d+)\):\n")
NO_GRAPHICS = "Graphics functionality unavailable. Quelor compiled without Graphics support"


class Failure(Exception):
    pass


def quiet(err):
    """Standard error is empty: a program that succeeds writes nothing there,
    and the libraries keep the platform's own output off it (the OpenCL
    compiler's warning counts, the FFT library's note at exit)."""
    return err == ""


def expect(condition, message):
    if not condition:
        raise Failure(message)


def run(argv, timeout=600):
    started = time.monotonic()
    proc = subprocess.run(argv, capture_output=True, text=True, timeout=timeout)
    return proc.returncode, proc.stdout, proc.stderr, time.monotonic() - started


def split_info(out):
    """The device-information text that starts the output, and the rest."""
    m = re.match(r"Quelor v\d+\.\d+\.\d+ \((CUDA|OpenCL), [^\n]*\n(?:[^\n]*\n)*?(\[0\][^\n]*\n)"
                 r"(?:\[\d+\][^\n]*\n)*", out)
    expect(m, "the output does not begin with the device information:\n" + out[:400])
    return m.group(0), out[m.end():]


def aborted(rc):
    return rc == -signal.SIGABRT


def check_pricer(count):
    return lambda rc, out, err, _: check_pricer_run(count, rc, out, err)


def check_pricer_run(count, rc, out, err):
    expect(rc == 0, f"exit status {rc}")
    expect(quiet(err), "standard error: " + err)
    _, rest = split_info(out)
    banner = "** Quelor Black-Scholes Example **\n**          by Veltrane         **\n\nWarming up done\n"
    expect(rest.startswith(banner), "banner and warm-up line missing:\n" + rest[:300])
    rest = rest[len(banner):]
    block = re.compile(r"Input Data Size = (\d+) x (\d+)\nMean GPU Time = (" + NUMBER + r")ms\n\n\n")
    sizes = []
    while rest:
        m = block.match(rest)
        expect(m, "unexpected text where a size block belongs:\n" + rest[:300])
        expect(m.group(2) == "1" and float(m.group(3)) >= 0, "bad block: " + m.group(0))
        sizes.append(int(m.group(1)))
        rest = rest[m.end():]
    expect(sizes == [200000 * k for k in range(1, count + 1)], f"sizes {sizes}")


def print_block(text, name):
    """The values of a named 10 x 10 printout."""
    m = re.search(name + r"\n\[10 10 1 1\]\n((?:(?: +" + NUMBER + r")+ *\n){10})", text)
    expect(m, f"no 10 x 10 printout of {name}:\n" + text[:600])
    return [float(v) for v in m.group(1).split()]


def check_primer(own):
    def check(rc, out, err, _):
        expect(rc == 0, f"exit status {rc}")
        names = {"CPU": "CPU", "CUDA": "CUDA", "OpenCL": "OpenCL"}
        rest = out
        for backend in ("CPU", "CUDA", "OpenCL"):
            line = f"Trying {names[backend]} Backend\n"
            expect(rest.startswith(line), f"expected {line!r}:\n" + rest[:300])
            rest = rest[len(line):]
            if backend == own:
                info, rest = split_info(rest)
                expect(f"({own}," in info, "another library's information: " + info)
                a = print_block(rest, "A")
                b = print_block(rest, "B")
                expect(len(a) == 100 and all(0 <= v <= 1 for v in a), f"A: {a}")
                expect(len(set(a)) > 50, "A does not hold random values")
                expect(b == [0.5] * 100, f"B: {b}")
                cut = rest.find("Trying ")
                rest = rest[cut:] if cut >= 0 else ""
            else:
                line = f"Caught exception when trying {names[backend]} backend\n"
                expect(rest.startswith(line), f"expected {line!r}:\n" + rest[:300])
                rest = rest[len(line):]
        expect(rest == "", "trailing output: " + rest[:200])
        heads = EXCEPTION_HEAD.findall(err)
        expect(len(heads) == 2 and all(code == "202" for _, code in heads),
               "expected two exception texts with code 202 on standard error:\n" + err)
    return check


def check_window(rc, out, err, _):
    expect(aborted(rc), f"exit status {rc}: expected the abnormal end of a rethrow")
    info, rest = split_info(out)
    expect(rest in ("", "Simulation of shallow water equations\n"),
           "output beside the device information: " + rest[:300])
    m = EXCEPTION_HEAD.match(err)
    expect(m and m.group(1) == NO_GRAPHICS and m.group(2) == "402",
           "standard error does not begin with the graphics exception:\n" + err[:400])


def check_waves(budget):
    def check(rc, out, err, elapsed):
        expect(rc == 0, f"exit status {rc}\n{err}")
        _, rest = split_info(out)
        head = "Simulation of shallow water equations\n"
        expect(rest.startswith(head), "banner missing:\n" + rest[:200])
        lines = rest[len(head):].splitlines()
        expect(len(lines) >= 2, "no progress reported:\n" + rest)
        progress = re.compile(r"  iterations per second: (\d+)   \(progress (\d+)%\)$")
        values = []
        for line in lines[:-1]:
            m = progress.match(line)
            expect(m, "not a progress line: " + repr(line))
            values.append(int(m.group(2)))
        # The run ends at the first report at or after the budget, and
        # reports are at least a second apart. The progress is printed
        # rounded to a whole percent and never above 100, so the last
        # report reads 100 and so may one in the last half percent before
        # the budget.
        expect(values == sorted(values) and values[-1] == 100, f"progress values {values}")
        expect(all(v <= 100 for v in values), f"progress past 100%: {values}")
        expect(len(values) <= budget + 1, f"{len(values)} progress lines for {budget} s")
        expect(re.match(r" ### " + NUMBER + r" iterations per second \(max\)$", lines[-1]),
               "final line: " + repr(lines[-1]))
        expect(elapsed >= budget, f"ran {elapsed:.1f} s for a budget of {budget} s")
        expect(quiet(err), "standard error: " + err)
    return check


def check_filtering(rc, out, err, _):
    expect(rc == 0, f"exit status {rc}\n{err}")
    _, rest = split_info(out)
    m = re.fullmatch(r"full 2D convolution:         (\d+\.\d{5}) seconds\n"
                     r"separable, device pointers:  (\d+\.\d{5}) seconds\n", rest)
    expect(m, "timing lines:\n" + rest)
    expect(quiet(err), "standard error: " + err)


def check_spectrum(rc, out, err, _):
    expect(rc == 0, f"exit status {rc}\n{err}")
    _, rest = split_info(out)
    head = "Benchmark N-by-N 2D fft\n"
    expect(rest.startswith(head), "heading missing:\n" + rest[:200])
    lines = rest[len(head):].splitlines(keepends=True)
    sizes = [2 ** i for i in range(7, 13)]
    expect(len(lines) == len(sizes), f"{len(lines)} result lines:\n" + rest)
    for n, line in zip(sizes, lines):
        expect(re.fullmatch(r"%4d x %4d:  +\d+ Gflops\n" % (n, n), line), "line: " + repr(line))
    expect(quiet(err), "standard error: " + err)


def check_bad_device(rethrows):
    def check(rc, out, err, _):
        if rethrows:
            expect(aborted(rc), f"exit status {rc}: expected the abnormal end of a rethrow")
        else:
            expect(rc != 0, "a rejected device ended with status 0")
        expect(out == "", "standard output before the failure: " + out[:300])
        expect(EXCEPTION_HEAD.match(err), "no exception text on standard error:\n" + err[:300])
    return check


def main():
    kind, argv = sys.argv[1], sys.argv[2:]
    checks = {
        "primer-cuda": check_primer("CUDA"),
        "primer-opencl": check_primer("OpenCL"),
        "window": check_window,
        "filtering": check_filtering,
        "spectrum": check_spectrum,
        "bad-device-rethrows": check_bad_device(True),
        "bad-device-reports": check_bad_device(False),
    }
    if kind == "waves":
        check = check_waves(float(argv[3]))
    elif kind == "pricer":
        check = check_pricer(int(argv[2]) if len(argv) > 2 else 10)
    else:
        check = checks[kind]
    rc, out, err, elapsed = run(argv)
    try:
        check(rc, out, err, elapsed)
    except Failure as f:
        print(f"{kind}: {' '.join(argv)}: {f}", file=sys.stderr)
        print("---- standard output:\n" + out[-3000:] + "\n---- standard error:\n" + err[-3000:],
              file=sys.stderr)
        return 1
    print(f"{kind}: {' '.join(argv)}: passed in {elapsed:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
