// The array idiom of sub-array assignment: Jacobi sweeps on a 512 x 512 f32
// grid written as one assignment of an expression of shifted regions to the
// interior, next to the same sweeps in NumPy, timed in the same run. NumPy
// runs in a python3 process of its own (QL_BENCH_PYTHON names the
// interpreter, /usr/bin/python3 by default, whose numpy scripts/setup.sh
// --bench installs); its time is the best of its repeats of 200 sweeps,
// measured inside the process, so the interpreter's start is not counted.
// Prints the library's time for 200 sweeps, NumPy's and their ratio (1.5 is
// the goal). Built once per backend library.
#include <quelor.h>

#include <benchmark/benchmark.h>

#include "ratio_reporter.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kN = 512;
constexpr int kSweeps = 200;

void sweep(ql::array &u, const ql::array &f, float h2) {
    const ql::seq in(1, kN - 2), before(0, kN - 3), after(2, kN - 1);
    u(in, in) =
        0.25f * (u(before, in) + u(after, in) + u(in, before) + u(in, after) - h2 * f(in, in));
}

void Library(benchmark::State &state) {
    const float h2 = 1.0f / float((kN - 1) * (kN - 1));
    ql::array u = ql::constant(0.0f, kN, kN);
    const ql::array f = ql::randu(kN, kN);
    sweep(u, f, h2);
    u.eval();
    ql::sync();
    for (auto _ : state) {
        for (int i = 0; i < kSweeps; i++) sweep(u, f, h2);
        u.eval();
        ql::sync();
    }
}

// The same sweeps in NumPy: the best of 5 repeats of kSweeps sweeps on a
// kN x kN grid, printed in seconds.
std::string numpyScript() {
    return "import time\n"
           "import numpy as np\n"
           "n = " +
           std::to_string(kN) +
           "\n"
           "u = np.zeros((n, n), np.float32)\n"
           "f = np.random.rand(n, n).astype(np.float32)\n"
           "h2 = np.float32(1.0 / ((n - 1) * (n - 1)))\n"
           "def sweep():\n"
           "    u[1:n-1, 1:n-1] = np.float32(0.25) * (u[0:n-2, 1:n-1] + u[2:n, 1:n-1] +\n"
           "        u[1:n-1, 0:n-2] + u[1:n-1, 2:n] - h2 * f[1:n-1, 1:n-1])\n"
           "sweep()\n"
           "best = 1e9\n"
           "for r in range(5):\n"
           "    t = time.perf_counter()\n"
           "    for i in range(" +
           std::to_string(kSweeps) +
           "):\n"
           "        sweep()\n"
           "    best = min(best, time.perf_counter() - t)\n"
           "print(best)\n";
}

// The best time of kSweeps NumPy sweeps, or a negative value when the
// interpreter or numpy is missing.
double numpySeconds() {
    const char *python = std::getenv("QL_BENCH_PYTHON");
    const std::string command = std::string(python ? python : "/usr/bin/python3") + " -c '" +
                                numpyScript() + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
    return pclose(pipe) == 0 ? seconds : -1;
}

void NumPy(benchmark::State &state) {
    for (auto _ : state) {
        const double seconds = numpySeconds();
        if (seconds < 0) {
            state.SkipWithError("python3 with numpy is not available");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

BENCHMARK(Library)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(NumPy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseManualTime();

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    qlbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto lib = reporter.seconds.find("Library");
    const auto ref = reporter.seconds.find("NumPy");
    if (lib != reporter.seconds.end() && ref != reporter.seconds.end() && ref->second > 0)
        std::printf("%d Jacobi sweeps of %d x %d f32: library %.1f ms, NumPy %.1f ms, ratio %.2f\n",
                    kSweeps, kN, kN, lib->second * 1e3, ref->second * 1e3,
                    lib->second / ref->second);
    benchmark::Shutdown();
    return 0;
}
